/*
 * Builds the board from the script and judges it after each placed stone. Setup turns the "rune"
 * commands into hidden runes, restores the saved ones and calls Evaluate once; from then on
 * UseItem changes the places and calls Evaluate again. Evaluate recounts the runes and either
 * solves the puzzle or offers the skip. mRunes holds weak references in script order and never
 * shrinks, so that an index means the same rune in the saved progress.
 */
#include "game/minigames/RunePuzzle.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"
#include "engine/GameApp.h"
#include "game/minigames/ProgressReader.h"
#include "game/minigames/PuzzleCels.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/SceneItem.h"
#include "game/scenes/SceneObject.h"

namespace {

constexpr float kLightUpSteps = 20.0f;

} // namespace

RunePuzzle::RunePuzzle(const MinigameSceneRecord& definition) : Minigame(definition) {}

void RunePuzzle::CollectResources(const std::vector<ScriptCommand>&, size_t, AssetTables& out) {
    out.mSounds.insert({"rune_grab", "rune_place", "rune_place_final"});
}

void RunePuzzle::Setup() {
    // The stones are dragged from the inventory; the base's finish takes it out again.
    GetGameHud()->PushInventory(1);
    while (StepScript()) {
        SceneObject* object = FindObject(GetAttribute("name"));
        if (CurrentCommand()->mWord == "rune") {
            const AnimationWidget* visual = object != nullptr ? object->GetObjectWidget() : nullptr;
            if (visual != nullptr && mRunes.size() >= kMaxRunes) {
                DebugLogLine(FormatString("rune puzzle \"%s\": more than %d runes, \"%s\" is left out",
                                          GetName().c_str(), static_cast<int>(kMaxRunes),
                                          object->GetName().c_str()));
            } else if (visual != nullptr) {
                // The place and picture are copied from the entity's widget here, as the entity
                // itself is removed at the end of this round.
                auto* rune = new Rune(SceneItem::TruncateToInt(visual->mX),
                                      SceneItem::TruncateToInt(visual->mY), visual->mImage);
                rune->mCorrect = GetAttributeBool("correct");
                rune->mItem = GetAttribute("item");
                if (rune->mCorrect) ++mRequired;
                rune->SetVisible(false);
                AddWidget(rune);
                // Known by its entity's name, as the content and a route name it.
                GenericScene::RegisterObject(*this, object->GetName(), rune);
                WeakWidget<Rune> held;
                held.Set(rune);
                mRunes.push_back(held);
            }
        }
        // Any entity a command names goes, also when the command is not "rune" or the rune was
        // left out by the limit.
        if (object != nullptr) object->Remove();
    }
    const ProgressReader saved(mProgress, mRunes.size(), true);
    if (saved.IsUsable()) {
        for (size_t i = 0; i < mRunes.size(); ++i) {
            Rune* rune = mRunes[i].Get();
            if (rune == nullptr) continue;
            rune->mPlaced = saved.Flag(i);
            rune->SetVisible(rune->mPlaced);
        }
    }
    // Runs after the restore, so that saved runes count; this is also where a board that needs no
    // rune is found solved.
    Evaluate();
}

// The list leaves out runes that are gone or have another parent, so its indices need not match
// those of mRunes or mProgress.
std::vector<Rune*> RunePuzzle::GetRunes() const {
    std::vector<Rune*> runes;
    for (const WeakWidget<Rune>& held : mRunes)
        if (Rune* rune = held.Get(); rune != nullptr && rune->mParent == this) runes.push_back(rune);
    return runes;
}

void RunePuzzle::SaveProgress() {
    // All words start at 0, so a rune that no longer exists is saved as hidden and the words after
    // it keep their index.
    mProgress.assign(mRunes.size(), 0);
    // A carried stone was used up when it was first dropped: it is kept on the place it was
    // lifted from, or it would be lost with the hand that held it.
    for (size_t i = 0; i < mRunes.size(); ++i)
        if (Rune* rune = mRunes[i].Get(); rune != nullptr && (rune->mPlaced || rune->mLifted))
            mProgress[i] = 1;
}

bool RunePuzzle::IsSkippable() {
    // Counts wrong runes too: with 3 required, 2 right and 1 wrong give 3 >= 3 and allow the skip,
    // while 2 == 3 leaves the board unsolved.
    return Minigame::IsSkippable() && mRequired > 0 && mPlaced >= mRequired;
}

// Goes through all runes under the point, since several stones may share one place. If B shows
// where A is dropped, A's rune appears and B's is lifted in the same call. The result tells only
// whether a rune was placed: it is false when the stone already lies there, and also when a stone
// was merely lifted.
bool RunePuzzle::UseItem(const std::string& item, int x, int y) {
    if (mState != kMinigamePlaying || mSolved) return false;
    bool changed = false;
    bool lifted = false;
    for (Rune* rune : GetRunes()) {
        const WidgetPoint local = rune->GlobalToLocal(static_cast<float>(x), static_cast<float>(y));
        if (!rune->IsPointVisible(local.x, local.y)) continue;
        PlaySoundByName("rune_place");
        if (rune->mItem == item) {
            if (!rune->mPlaced && !rune->mLifted) {
                rune->mPlaced = true;
                rune->SetVisible(true);
                changed = true;
            }
        } else if (rune->mPlaced && !lifted) {
            // The stone that lay here goes into the player's hand (one hand: one stone).
            rune->Lift();
            lifted = true;
        }
    }
    // The recount waits for the end of the loop, because Lift may clear mPlaced on a rune that
    // comes after the one just placed.
    if (changed) Evaluate();
    return changed;
}

void RunePuzzle::Evaluate() {
    mPlaced = 0;
    mCorrectPlaced = 0;
    const std::vector<Rune*> runes = GetRunes();
    for (const Rune* rune : runes) {
        if (!rune->mPlaced) continue;
        ++mPlaced;
        if (rune->mCorrect) ++mCorrectPlaced;
    }
    // Wrong runes that also show do not prevent this: with 3 required, 3 right and 1 wrong still
    // give 3 == 3. With none required, 0 == 0 holds on an empty board.
    if (mCorrectPlaced == mRequired) {
        mSolved = true;
        PlaySoundByName("rune_place_final");
        for (Rune* rune : runes) {
            if (!rune->mPlaced || !rune->mCorrect) continue;
            rune->CrossFadeToFrame(PuzzleCels::kRuneLit, kLightUpSteps);
            // A lit rune takes no more presses, so it cannot be lifted off the solved board.
            rune->mMouseVisible = false;
            rune->mHandCursor = false;
        }
        // A board that comes back solved is solved during Setup, when a report would be dropped.
        if (IsSetupDone())
            OnScriptFinished();
        else
            OnSolved();
        return;
    }
    // mSkipOffered is not cleared again, so the button is enabled from here once at most.
    if (IsSkippable() && !mSkipOffered) {
        GetGameHud()->EnableSkipButton(true);
        mSkipOffered = true;
    }
}
