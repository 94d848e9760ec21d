/*
 * Builds a door puzzle from script commands and drives it through two pieces of state: mMissing,
 * the count of correct settings still empty, and the position of each ring. Setup copies the
 * entities' looks into widgets, then restores or deals the progress. UseItem and ButtonPress
 * change that state and call Evaluate, which compares it with what is on screen and starts the
 * glow, sound and closing scripts. Those turns and door scripts take time, so OnAnimationSignal
 * calls Evaluate again as they report. The script must name rings before the jewels they carry,
 * and jewels before their glows.
 */
#include "game/minigames/ThroneDoor.h"

#include "base/MTRand.h"
#include "base/Utilities.h"
#include "engine/AnimationWidget.h"
#include "engine/Assets.h"
#include "engine/GameApp.h"
#include "framework/WidgetManager.h"
#include "game/minigames/ProgressReader.h"
#include "game/minigames/PuzzleScripts.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/GameInventory.h"
#include "game/scenes/SceneObject.h"

namespace {

// Degrees in one step: 360 / 6 = 60.
constexpr float kSixth = 360.0f / ThroneDoor::kRingPositions;

// A widget of the entity's look, where its visual stands, with no script of its own.
AnimationWidget* CopyOf(const DynamicWidget& visual) {
    auto* widget = new AnimationWidget("", static_cast<int>(visual.mX), static_cast<int>(visual.mY), 0);
    widget->SetImage(visual.mImage);
    return widget;
}

// The point of the widget's own coordinates on the screen, through every parent's transform.
WidgetPoint ToScreen(Widget* widget, float x, float y) {
    WidgetPoint point{x, y};
    // Starts with the widget itself, so its own transform is applied before those of its parents.
    for (WidgetContainer* at = widget; at != nullptr; at = at->mParent)
        point = at->LocalToGlobal(point.x, point.y);
    return point;
}

void PlaySound(int id) {
    // A negative id means no sound, as with the -1 a jewel starts with.
    if (gGameApp != nullptr && id >= 0) gGameApp->PlaySoundById(id, 0);
}

} // namespace

ThroneDoor::ThroneDoor(const MinigameSceneRecord& definition) : Minigame(definition) {}

void ThroneDoor::Setup() {
    GameHud* hud = GetGameHud();
    hud->EnableSkipButton(false);
    hud->PushInventory(1);
    // Replaces the initial -1, so that AddJewel counts the correct settings up from zero.
    mMissing = 0;

    while (StepScript()) {
        const std::string& word = CurrentCommand()->mWord;
        SceneObject* entity = FindObject(GetAttribute("name"));
        AnimationWidget* visual = entity != nullptr ? entity->GetObjectWidget() : nullptr;
        if (word == "door") {
            if (visual == nullptr) continue;
            ThroneDoorPart door;
            door.mOpenScript = GetAttribute(PuzzleScripts::kDoorOpen.mAttribute);
            door.mCloseScript = GetAttribute(PuzzleScripts::kDoorClose.mAttribute);
            door.mVisual.Set(visual);
            // The door keeps its entity's widget instead of a copy added here, so its signals have
            // to be listened for explicitly.
            AnimationListener::Attach(visual);
            mDoors.push_back(door);
            // Passes over the Remove at the end of the loop, which would take the door's picture
            // away.
            continue;
        }
        if (visual != nullptr) {
            if (word == "ring") {
                AddRing(*visual, entity->GetName());
            } else if (word == "jewel") {
                AddJewel(*visual, entity->GetName());
            } else if (word == "glow") {
                AddGlow(*visual);
            } else if (word == "image") {
                auto* image = new DynamicWidget(static_cast<int>(visual->mX), static_cast<int>(visual->mY),
                                                visual->mImage, 1.0f);
                image->mMouseVisible = true;
                AddWidget(image);
            }
        }
        // The look has been copied by now; visual belongs to the entity and must not be used after
        // this.
        if (entity != nullptr) entity->Remove();
    }

    // The words a fitting save holds: 3 rings and 5 jewels make 8.
    const size_t length = mRings.size() + mJewels.size();
    if (mProgress.size() != length || length == 0) {
        // A new door: no ring starts at 0, so it never opens by itself.
        for (ThroneRing& ring : mRings) {
            ring.mPosition = RandomIntRange(1, kRingPositions);
            ShowRingPosition(ring);
        }
        // Writes the dealt positions and the empty settings as words, so a new door passes through
        // the same reading code below as a saved one.
        SaveProgress();
    }

    const ProgressReader saved(mProgress, length);
    if (saved.IsUsable()) {
        for (size_t i = 0; i < mRings.size(); ++i) {
            mRings[i].mPosition = saved.Wrapped(i, kRingPositions);
            ShowRingPosition(mRings[i]);
        }
        for (size_t j = 0; j < mJewels.size(); ++j) {
            ThroneJewel& jewel = mJewels[j];
            // A set word counts only for a correct setting. The others were not added to mMissing,
            // so letting them lower it would open the door too early.
            jewel.mPlaced = jewel.mCorrect && saved.Flag(mRings.size() + j);
            if (AnimationWidget* widget = jewel.mWidget.Get()) widget->mVisible = jewel.mPlaced;
            if (jewel.mPlaced) --mMissing;
        }
    }
    // Reached at once by a save with all gems set, and by a door that has no correct settings at
    // all.
    if (mMissing <= 0) AllJewelsIn();
    Evaluate();
}

void ThroneDoor::AddRing(DynamicWidget& visual, const std::string& name) {
    AnimationWidget* widget = CopyOf(visual);
    // Known by its entity's name, as the content and a route name it.
    GenericScene::RegisterObject(*this, name, widget);
    SetAnimatorVariable(widget, "sound", GetAttribute("sound"));
    widget->mMouseVisible = true;
    widget->mHandCursor = true;
    ThroneRing ring;
    ring.mTooltip = GetAttribute("tooltip");
    ring.mWidget.Set(widget);
    if (IsTrueValue(GetAttribute("jewels"), ScriptVariables())) {
        // Taken before the push, so it is the index this ring is about to get. An index stays
        // valid when mRings grows; if several rings carry jewels, the last one read wins.
        mJewelRing = static_cast<int>(mRings.size());
        ring.mCarriesJewels = true;
        // The jewels turn with it.
        widget->SetUseTransform(true);
    }
    mRings.push_back(ring);
    AddWidget(widget);
}

// Makes the hidden picture of a filled setting. It hangs on the jewel ring if the script has
// already named one, otherwise on the minigame itself.
void ThroneDoor::AddJewel(DynamicWidget& visual, const std::string& name) {
    AnimationWidget* widget = CopyOf(visual);
    GenericScene::RegisterObject(*this, name, widget);
    widget->mAngle = visual.mAngle;
    ThroneJewel jewel;
    jewel.mCorrect = IsTrueValue(GetAttribute("correct"), ScriptVariables());
    jewel.mColor = GetAttribute("color");
    if (jewel.mCorrect) {
        jewel.mSoundId = GetSoundId(GetAttribute("sound"));
        ++mMissing;
    }
    jewel.mWidget.Set(widget);
    widget->mVisible = false;
    AnimationWidget* ring = mJewelRing >= 0 ? mRings[static_cast<size_t>(mJewelRing)].mWidget.Get() : nullptr;
    if (ring == nullptr) {
        AddWidget(widget);
    } else {
        // A child's place is relative to its parent: a jewel at x 500 on a ring at x 420 goes to
        // 80. The rings are turned only after the script loop, so a plain difference is enough
        // here.
        widget->mX -= ring->mX;
        widget->mY -= ring->mY;
        ring->AddWidget(widget);
        // Its presses come here, which ignores every id that is no ring's.
        widget->mButtonListener = this;
    }
    mJewels.push_back(jewel);
}

// Ties the glow to the first correct jewel of its colour, which must already be in mJewels. A glow
// without a match is still added, but is not faded and has no jewel to switch it.
void ThroneDoor::AddGlow(DynamicWidget& visual) {
    AnimationWidget* glow = CopyOf(visual);
    const std::string color = GetAttribute("color");
    for (ThroneJewel& jewel : mJewels) {
        if (!jewel.mCorrect || jewel.mColor != color) continue;
        jewel.mGlow.Set(glow);
        glow->FadeTo(jewel.mGlowing ? 1.0f : 0.0f, 0.0f, false);
        break;
    }
    AddWidget(glow);
}

// Setup reads the words back in this same order. Rings at 2 and 5 with the first of two jewels set
// give 2, 5, 1, 0.
void ThroneDoor::SaveProgress() {
    mProgress.clear();
    for (const ThroneRing& ring : mRings)
        mProgress.push_back(static_cast<uint32_t>(ring.mPosition));
    for (const ThroneJewel& jewel : mJewels)
        mProgress.push_back(jewel.mPlaced ? 1u : 0u);
}

bool ThroneDoor::IsSkippable() {
    // Compared with 0 exactly, so the -1 that stands before Setup does not offer a skip.
    return mMissing == 0;
}

void ThroneDoor::ShowRingPosition(ThroneRing& ring) {
    AnimationWidget* widget = ring.mWidget.Get();
    if (widget == nullptr) return;
    // RotateBy adds to the present angle, so it has to start from zero; position 4 then gives 240
    // degrees.
    widget->mAngle = 0.0f;
    widget->RotateBy(static_cast<float>(ring.mPosition) * kSixth, 0.0f);
}

void ThroneDoor::ButtonPress(int id) {
    for (ThroneRing& ring : mRings) {
        if (!ring.mWidget.Is(id)) continue;
        AnimationWidget* widget = ring.mWidget.Get();
        if (widget == nullptr) return;
        if (!mRingsActive) {
            ShowDialog(ring.mTooltip);
            return;
        }
        // A ring clicked while it still turns stands at its position first, so that the new
        // sixth starts from there and the ring ends straight.
        if (widget->IsMoving()) {
            widget->StopAll();
            ShowRingPosition(ring);
        }
        // The ring turns against the sign of the button: button 1 gives -1. Without a manager the
        // direction is 0 and the position stays.
        const int direction = mManager != nullptr ? -mManager->mLastPressedButton : 0;
        // Adding 6 first keeps the remainder from going negative: from 0 one step back is (0 - 1 +
        // 6) % 6 = 5, and from 5 one step on is 0.
        ring.mPosition = (ring.mPosition + direction + kRingPositions) % kRingPositions;
        SetAnimatorVariable(widget, "direction", FormatString("%d", direction));
        widget->RunScriptNamed(PuzzleScripts::kRingRotate.mScript);
        // The position has already changed, so glows go out as soon as a ring leaves 0. A ring
        // arriving at 0 still counts as moving, and the win waits for its signal.
        Evaluate();
        return;
    }
}

// Tests the drop against all correct settings, filled or not, and reports whether the gem was used
// up. State is changed in the loop; the doors and glows are dealt with once after it.
bool ThroneDoor::UseItem(const std::string& item, int x, int y) {
    bool placed = false;
    bool changed = false;
    for (ThroneJewel& jewel : mJewels) {
        AnimationWidget* widget = jewel.mWidget.Get();
        if (!jewel.mCorrect || widget == nullptr || widget->mParent == nullptr) continue;
        WidgetPoint point{static_cast<float>(x), static_cast<float>(y)};
        // A jewel on the ring needs one step more: from the minigame's coordinates into the
        // ring's, which takes the ring's turn into account, then into its own.
        if (widget->mParent != this) point = widget->mParent->GlobalToLocal(point.x, point.y);
        point = widget->GlobalToLocal(point.x, point.y);
        if (!widget->IsPointVisible(point.x, point.y)) continue;
        if (item == "gem_" + jewel.mColor) {
            // The same gem on its own filled setting changes nothing and stays with the player.
            if (jewel.mPlaced) continue;
            jewel.mPlaced = true;
            --mMissing;
            PlaySound(jewel.mSoundId);
            widget->mVisible = true;
            placed = true;
            changed = true;
        } else if (jewel.mPlaced) {
            // The set gem goes back, but the dropped one is not taken: the inventory keeps it.
            GiveBack(jewel);
            changed = true;
        }
    }
    if (changed) {
        if (mMissing < 1) {
            AllJewelsIn();
        } else {
            // A gem handed back empties a setting again: no skip, and the rings hold until it
            // is filled (the eye stays as it is).
            GetGameHud()->EnableSkipButton(IsSkippable());
            mRingsActive = false;
        }
        Evaluate();
    }
    return placed;
}

// Empties a filled setting. The flag and the count change before the widget is checked, so they
// agree even when there is no picture to fly from.
void ThroneDoor::GiveBack(ThroneJewel& jewel) {
    AnimationWidget* widget = jewel.mWidget.Get();
    jewel.mPlaced = false;
    ++mMissing;
    if (widget == nullptr) return;
    widget->mVisible = false;
    // The gem starts from the middle of the setting: for a widget 80 by 60 that is its own point
    // (40, 30), converted to the screen.
    const WidgetPoint from =
        ToScreen(widget, static_cast<float>(widget->mWidth / 2), static_cast<float>(widget->mHeight / 2));
    GetGameInventory()->GiveItems({"gem_" + jewel.mColor}, from.x, from.y, false);
}

void ThroneDoor::AllJewelsIn() {
    GetGameHud()->EnableSkipButton(IsSkippable());
    mRingsActive = true;
    RunDoors(true);
}

// A door without a script for the asked direction is left as it stands.
void ThroneDoor::RunDoors(bool open) {
    for (ThroneDoorPart& door : mDoors) {
        const std::string& script = open ? door.mOpenScript : door.mCloseScript;
        AnimationWidget* visual = door.mVisual.Get();
        if (visual != nullptr && !script.empty()) visual->RunScriptNamed(script);
    }
}

// Works from the present state alone, so it may be called after any change. mGlowing,
// mDoorSoundPlayed and mRingsActive keep repeated calls from starting the same thing twice.
void ThroneDoor::Evaluate() {
    bool allZero = true;
    bool moving = false;
    for (const ThroneRing& ring : mRings) {
        if (ring.mPosition != 0) allZero = false;
        if (const AnimationWidget* widget = ring.mWidget.Get(); widget != nullptr && widget->IsMoving())
            moving = true;
    }
    const bool still = allZero && !moving;
    for (ThroneJewel& jewel : mJewels) {
        AnimationWidget* glow = jewel.mGlow.Get();
        if (glow == nullptr) continue;
        if (still && jewel.mCorrect && jewel.mPlaced) {
            if (!jewel.mGlowing) {
                glow->RunScriptNamed("mg_jewel_glow_show");
                jewel.mGlowing = true;
            }
        } else if (jewel.mGlowing) {
            glow->RunScriptNamed("mg_jewel_glow_hide");
            jewel.mGlowing = false;
        }
    }
    // Comes after the glows on purpose: with all rings at rest on 0, gems already set glow while
    // others are still missing.
    if (!still || mMissing > 0) return;
    if (!mDoorSoundPlayed) {
        mDoorSoundPlayed = true;
        PlaySoundByName("all_gems_lightup_door_open");
    }
    // Closing waits for the eye to be open; if it is not, the opening signal calls here again.
    // Clearing mRingsActive locks the rings and keeps the closing script from being started again.
    if (mEyeOpen && mRingsActive) {
        mRingsActive = false;
        RunDoors(false);
    }
}

void ThroneDoor::OnAnimationSignal(int id, const std::string& message) {
    Minigame::OnAnimationSignal(id, message);
    if (message == PuzzleScripts::kRingRotate.mSignal) {
        Evaluate();
    } else if (message == PuzzleScripts::kDoorOpen.mSignal) {
        mEyeOpen = true;
        // The rings may already rest at 0, as after a restored save, and then no ring signal would
        // come to close the door.
        Evaluate();
    } else if (message == PuzzleScripts::kDoorClose.mSignal) {
        OnScriptFinished();
    }
}

void ThroneDoor::CollectResources(const std::vector<ScriptCommand>&, size_t, AssetTables& out) {
    Assets::CollectAssetsByPath("mg_throne_door", out);
}
