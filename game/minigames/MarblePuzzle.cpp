/*
 * Keeps the board as a model of fixed slots between which marbles change places, with the widgets
 * following. Setup reads the script into slots, rings and the list of goals, then lays any saved
 * board over it. A press passes through ButtonPress to TurnRing, which updates the model before it
 * starts any animation, and the spinner's signal later frees the board and tests for the win.
 * mSpinning spans that interval, so one turn runs at a time. SaveProgress and Restore depend on
 * the same order of goals.
 */
#include "game/minigames/MarblePuzzle.h"

#include "base/Utilities.h"
#include "engine/Assets.h"
#include "engine/DebugLog.h"
#include "engine/GameApp.h"
#include "framework/WidgetManager.h"
#include "game/minigames/ProgressReader.h"
#include "game/minigames/PuzzleCels.h"
#include "game/minigames/PuzzleScripts.h"
#include "game/scenes/SceneObject.h"

#include <algorithm>

namespace {

const char* const kTurnSound = "throne_rotate_ring";

// A picture of the object's in its place, taking its object's place in the minigame.
AnimationWidget* TakeOver(Minigame& minigame, SceneObject& object, std::string* image) {
    float x = 0, y = 0;
    Image* picture = nullptr;
    // The state supplies the image name and a fallback position; a live widget's position wins
    // over it. Without a state the caller's image string is left untouched.
    if (const ObjectState* state = object.GetObjectState()) {
        x = static_cast<float>(state->mX);
        y = static_cast<float>(state->mY);
        if (image != nullptr) *image = state->mImage;
    }
    if (AnimationWidget* widget = object.GetObjectWidget()) {
        x = widget->mX;
        y = widget->mY;
        picture = widget->mImage;
    }
    auto* widget = new AnimationWidget("", 0, 0, 0);
    widget->SetPos(x, y);
    if (picture != nullptr) widget->SetImage(picture);
    minigame.AddWidget(widget);
    object.Remove();
    return widget;
}

} // namespace

MarblePuzzle::MarblePuzzle(const MinigameSceneRecord& definition) : Minigame(definition) {}

void MarblePuzzle::Setup() {
    while (StepScript()) {
        const std::string& word = CurrentCommand()->mWord;
        if (word == "marble") {
            SceneObject* object = FindObject(GetAttribute("name"));
            if (object == nullptr) continue;
            Slot slot;
            AnimationWidget* widget = TakeOver(*this, *object, &slot.marble.image);
            widget->mMouseVisible = false;
            slot.x = widget->mX;
            slot.y = widget->mY;
            slot.goal = GetAttribute("goal");
            slot.marble.widget.Set(widget);
            // Each goal is kept once, in order of first appearance, because its index is what gets
            // saved: goals red, blue, red give red 0 and blue 1.
            if (std::find(mGoals.begin(), mGoals.end(), slot.goal) == mGoals.end())
                mGoals.push_back(slot.goal);
            mSlots.push_back(slot);
        } else if (word == "ring") {
            SceneObject* spinner = FindObject(GetAttribute("spinner"));
            SceneObject* button = FindObject(GetAttribute("button"));
            if (spinner == nullptr || button == nullptr || spinner == button) {
                DebugLogLine(FormatString("minigame \"%s\": the ring \"%s\" lacks its spinner or its button",
                                          GetName().c_str(), GetAttribute("name").c_str()));
                continue;
            }
            Ring ring;
            AnimationWidget* spinnerWidget = TakeOver(*this, *spinner, nullptr);
            spinnerWidget->mMouseVisible = false;
            ring.spinner.Set(spinnerWidget);
            AnimationWidget* buttonWidget = TakeOver(*this, *button, nullptr);
            buttonWidget->mMouseVisible = true;
            buttonWidget->mHandCursor = true;
            ring.button.Set(buttonWidget);
            mRings[GetAttribute("name")] = ring;
        } else if (word == "slot") {
            mRings[GetAttribute("ring")].slots.push_back(GetAttributeInt("marble") - 1);
        }
    }
    // Slot numbers are checked only now because a ring may name marbles that the script declares
    // after it. The removal keeps the remaining slots in order, which a turn relies on.
    const int slots = static_cast<int>(mSlots.size());
    for (auto& [name, ring] : mRings) {
        const auto outside = std::remove_if(ring.slots.begin(), ring.slots.end(),
                                            [slots](int slot) { return slot < 0 || slot >= slots; });
        if (outside != ring.slots.end())
            DebugLogLine(FormatString("minigame \"%s\": the ring \"%s\" names slots outside its %d",
                                      GetName().c_str(), name.c_str(), slots));
        ring.slots.erase(outside, ring.slots.end());
    }
    // Restoring needs the complete goal list, and the frames must be chosen after it to suit the
    // restored board.
    if (!mProgress.empty()) Restore();
    UpdateFrames();
    // Left during the pause after its solve: it would wait for a turn that never comes.
    if (!mSlots.empty() && AllCorrect()) OnSolved();
}

// Rearranges the existing marbles by swapping and creates none. With red and blue in slots 0 and 1
// and blue saved for slot 0, the search finds blue at 1 and swaps the two. Image and widget travel
// together, while position and goal stay with the slot.
void MarblePuzzle::Restore() {
    const ProgressReader saved(mProgress, mSlots.size());
    if (!saved.IsUsable()) return;
    for (size_t i = 0; i < mSlots.size(); ++i) {
        const int goal = saved.Signed(i);
        if (goal < 0 || goal >= static_cast<int>(mGoals.size())) continue;
        const std::string& wanted = mGoals[static_cast<size_t>(goal)];
        // Searching from i onwards leaves the slots already handled alone, so marbles with equal
        // images are each used once.
        for (size_t j = i; j < mSlots.size(); ++j) {
            if (mSlots[j].marble.image != wanted) continue;
            std::swap(mSlots[i].marble, mSlots[j].marble);
            for (size_t k : {i, j})
                if (AnimationWidget* widget = mSlots[k].marble.widget.Get())
                    widget->MoveTo(mSlots[k].x, mSlots[k].y, kKeep, 0, 0, 0, false, 0);
            break;
        }
    }
}

// A turn changes the model at once, so leaving in the middle of one saves the board as it will be
// when the turn ends.
void MarblePuzzle::SaveProgress() {
    mProgress.clear();
    for (const Slot& slot : mSlots) {
        const auto goal = std::find(mGoals.begin(), mGoals.end(), slot.marble.image);
        mProgress.push_back(
            ProgressReader::FromSigned(goal == mGoals.end() ? -1 : static_cast<int>(goal - mGoals.begin())));
    }
}

// True for an empty board, which is why Setup checks for slots first.
bool MarblePuzzle::AllCorrect() const {
    return std::all_of(mSlots.begin(), mSlots.end(),
                       [](const Slot& slot) { return slot.marble.image == slot.goal; });
}

void MarblePuzzle::UpdateFrames() {
    for (const Slot& slot : mSlots)
        if (AnimationWidget* marble = slot.marble.widget.Get())
            marble->CrossFadeToFrame(
                slot.marble.image == slot.goal ? PuzzleCels::kMarbleHome : PuzzleCels::kMarbleAway, 20.0f);
}

void MarblePuzzle::ButtonPress(int id) {
    if (mSpinning || mState != kMinigamePlaying) return;
    for (auto& [name, ring] : mRings) {
        if (!ring.button.Is(id)) continue;
        if (ring.slots.empty()) return;
        const int button = mManager != nullptr ? mManager->mLastPressedButton : 1;
        // Set before the turn because TurnRing may clear it again before returning; set
        // afterwards, it could stay on and block every later press.
        mSpinning = true;
        TurnRing(ring, -button);
        UpdateFrames();
        return;
    }
}

void MarblePuzzle::TurnRing(Ring& ring, int n) {
    const int s = static_cast<int>(ring.slots.size());
    // A copy of the ring's marbles, since the loop below overwrites slots it has yet to read from.
    std::vector<Marble> marbles;
    for (int slot : ring.slots)
        marbles.push_back(mSlots[static_cast<size_t>(slot)].marble);
    for (int k = 0; k < s; ++k) {
        // The second modulo is needed because % keeps a negative sign in C++. With 6 slots and n =
        // -1, k = 0 gives -1, then 5, so the first marble wraps to the end, while k = 1 gives 0.
        const int to = ((k + n) % s + s) % s;
        mSlots[static_cast<size_t>(ring.slots[static_cast<size_t>(to)])].marble =
            marbles[static_cast<size_t>(k)];
    }
    PlaySound(kTurnSound);
    for (int slot : ring.slots) {
        const Slot& target = mSlots[static_cast<size_t>(slot)];
        if (AnimationWidget* marble = target.marble.widget.Get()) {
            marble->SetVariable("new-x", FormatString("%f", target.x));
            marble->SetVariable("new-y", FormatString("%f", target.y));
            marble->RunScriptNamed("mg_marble_slide");
        }
    }
    AnimationWidget* spinner = ring.spinner.Get();
    if (spinner == nullptr) {
        // Nothing would tell the turn's end.
        mSpinning = false;
        if (AllCorrect()) OnScriptFinished();
        return;
    }
    // One place is a full circle divided by the ring's slots: 6 slots and n = -1 give -60 degrees.
    spinner->SetVariable("degrees", FormatString("%f", static_cast<double>(n) * 360.0 / s));
    spinner->RunScriptNamed(PuzzleScripts::kSpinnerRotate.mScript);
}

void MarblePuzzle::OnAnimationSignal(int id, const std::string& message) {
    Minigame::OnAnimationSignal(id, message);
    // The message alone decides, whichever widget sent it.
    if (message != PuzzleScripts::kSpinnerRotate.mSignal) return;
    mSpinning = false;
    if (AllCorrect()) OnScriptFinished();
}

void MarblePuzzle::PlaySound(const std::string& name) {
    PlaySoundByName(name);
}

void MarblePuzzle::CollectResources(const std::vector<ScriptCommand>&, size_t, AssetTables& out) {
    out.mSounds.insert(kTurnSound);
}
