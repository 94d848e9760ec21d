/*
 * Carries out the script words by which an overlay acts on the game around it. HandleScriptCommand
 * either finishes a word at once or sets mWaitState and halts the script. Update then polls
 * WaitIsOver and, once it holds, lets ReleaseWait undo what the wait had set up and runs the
 * script on. Mouse switches are bits in other widgets' masks, so the overlay records those it sets
 * on the host, the HUD and the controls it forces, and RemovedFromManager takes them back.
 */
#include "game/scenes/ActionAnimation.h"

#include "base/Utilities.h"
#include "engine/Constants.h"
#include "engine/DebugLog.h"
#include "framework/WidgetManager.h"
#include "game/scenes/CurrentMinigame.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/GameInventory.h"
#include "game/scenes/GameParty.h"
#include "game/scenes/GameScreens.h"
#include "game/scenes/Scene.h"
#include "game/scenes/SceneObject.h"
#include "game/scenes/Trigger.h"
#include "game/shell/PlayerState.h"
#include "game/shell/Universe.h"

namespace {

const char* ScriptName(const Animator& animator) {
    return animator.mScript != nullptr ? animator.mScript->mName.c_str() : "";
}

// Looks the item up with find, so asking about an unknown one enters nothing into the inventory.
int InventoryCount(const std::string& item) {
    if (gCurrentUniverse == nullptr) return 0;
    const auto found = gCurrentUniverse->mInventory.find(item);
    return found != gCurrentUniverse->mInventory.end() ? found->second : 0;
}

template <typename Item>
void ForceNamed(const std::vector<Item*>& items, const std::string& name, bool force) {
    // Items sharing the name are all switched. Taking the bit out only ends the forcing; it does
    // not disable an item that takes mouse input by itself.
    for (Item* item : items) {
        if (item->GetName() != name) continue;
        if (force)
            item->mFlagsAddMask |= kWidgetFlagMouse;
        else
            item->mFlagsAddMask &= ~kWidgetFlagMouse;
    }
}

} // namespace

void ActionAnimation::Held::Set(Widget* widget) {
    mWidget = widget;
    mId = widget != nullptr ? widget->mId : 0;
}

// The id is read from the widget passed in, not through the stored pointer, which may be stale. It
// tells apart a new widget that was allocated at the address of a deleted one.
bool ActionAnimation::Held::Is(const Widget* widget) const {
    return widget != nullptr && widget == mWidget && widget->mId == mId;
}

ActionAnimation::ActionAnimation(const std::string& scriptName) : OverlayAnimation(scriptName) {}

void ActionAnimation::AddedToManager(WidgetManager* manager) {
    // Before the script starts: its first word may switch the host.
    auto* top = dynamic_cast<Widget*>(SceneItem::TopContainer(this));
    // An overlay that is its own top container has no host, so "disable-scene" cannot switch off
    // the overlay itself.
    mHost.Set(top != nullptr && top != this ? top : nullptr);
    OverlayAnimation::AddedToManager(manager);
}

// The flag behind "mine" changes only when there was a widget to switch. With a null widget it
// keeps its value, so it never claims a bit that was not set.
void ActionAnimation::SwitchMouse(Widget* widget, bool disabled, bool* mine) {
    if (widget == nullptr) return;
    if (disabled)
        widget->mFlagsRemoveMask |= kWidgetFlagMouse;
    else
        widget->mFlagsRemoveMask &= ~kWidgetFlagMouse;
    if (mine != nullptr) *mine = disabled;
}

// Overwrites the record without releasing what it held, so callers run ReleaseForced on the same
// record first.
void ActionAnimation::ForceButton(Widget* button, Held& held) {
    held.Set(button);
    if (button != nullptr) button->mFlagsAddMask |= kWidgetFlagMouse;
}

void ActionAnimation::ReleaseForced(Widget* current, Held& held) {
    // Only the very widget forced: one shown in its place since was never forced.
    if (held.Is(current)) current->mFlagsAddMask &= ~kWidgetFlagMouse;
    // Emptied whether or not the widget matched, so releasing twice does nothing the second time.
    held.Set(nullptr);
}

// The current scene and the current minigame are both searched, and either may be missing. No
// record is kept of these switches, so leaving the tree does not undo them.
void ActionAnimation::SetEntitiesForced(const std::string& name, bool triggers, bool force) {
    GenericScene* const scenes[] = {Scene::GetCurrentScene(), GetCurrentMinigame()};
    for (GenericScene* scene : scenes) {
        if (scene == nullptr) continue;
        if (triggers)
            ForceNamed(scene->GetTriggers(), name, force);
        else
            ForceNamed(scene->GetObjects(), name, force);
    }
}

int ActionAnimation::HandleScriptCommand(const ScriptCommand& command) {
    const std::string& word = command.mWord;
    GameHud* hud = GetGameHud();
    if (word == "effect") {
        const std::string name = GetAttribute("name");
        // An effect without an entity would enter one named "".
        if (gCurrentUniverse != nullptr && !name.empty())
            gCurrentUniverse->ApplyEffects({{name, GetAttribute("state")}}, true);
        return 2;
    }
    if (word == "put-behind-hud") {
        Widget* hudWidget = hud->GetHudWidget();
        // The HUD can only serve as the mark for PutBehind when both widgets have the same parent.
        if (hudWidget != nullptr && mParent != nullptr && hudWidget->mParent == mParent) {
            // Takes the HUD's z-order first, so the two differ only by their place among the
            // parent's children.
            mZOrder = hudWidget->mZOrder;
            mParent->PutBehind(this, hudWidget);
        } else {
            DebugLogLine("put-behind-hud: no HUD beside the overlay");
        }
        return 2;
    }
    if (word == "disable-hud" || word == "enable-hud") {
        SwitchMouse(hud->GetHudWidget(), word == "disable-hud", &mHudDisabled);
        return 2;
    }
    if (word == "disable-hudpanel" || word == "enable-hudpanel") {
        SwitchMouse(hud->GetPanelWidget(), word == "disable-hudpanel", &mPanelDisabled);
        return 2;
    }
    if (word == "wait-for-map-open") {
        // An open map satisfies the wait already, so the script goes straight on and no button is
        // forced.
        if (GetGameScreens()->IsMapOpen()) return 2;
        Widget* map = hud->GetMapButton();
        if (map == nullptr) {
            DebugLogLine(FormatString("\"%s\": no Map button to open the map with", ScriptName(*this)));
            return 2;
        }
        // A repeated wait may meet a record still filled. Releasing first keeps ForceButton from
        // overwriting it while the button still has its bit.
        ReleaseForced(map, mForcedMap);
        ForceButton(map, mForcedMap);
        mWaitState = kWaitMapOpen;
        return 1;
    }
    // There is no shortcut for a map that is closed already: the wait begins and the next unpaused
    // update ends it. A missing Back button is then harmless, as forcing null only empties the
    // record.
    if (word == "wait-for-map-close") {
        Widget* back = hud->GetBackButton();
        if (back == nullptr && GetGameScreens()->IsMapOpen()) {
            DebugLogLine(FormatString("\"%s\": no Back button to close the map with", ScriptName(*this)));
            return 2;
        }
        ReleaseForced(back, mForcedBack);
        ForceButton(back, mForcedBack);
        mWaitState = kWaitMapClose;
        return 1;
    }
    if (word == "disable-scene" || word == "enable-scene") {
        SwitchMouse(Host(), word == "disable-scene", &mHostDisabled);
        return 2;
    }
    if (word == "show-hudpanel") {
        hud->PushInventory(GameHud::kScriptInventoryPriority);
        return 2;
    }
    if (word == "unshow-hudpanel") {
        hud->RemovePanelContent(GameHud::kScriptInventoryPriority);
        return 2;
    }
    // Writes the top centre of the item's button into the two variables the script names.
    if (word == "get-inventory-position") {
        const std::string item = GetAttribute("inventory");
        GameInventory* inventory = GetGameInventory();
        const WidgetPoint point = inventory->GetItemPosition(item);
        // An item without a button lands where a new kind would, in a button of the usual width.
        const Widget* button = inventory->FindButton(item);
        const int width = button != nullptr ? button->mWidth : GetConstantInt("inventory-button-width");
        // The attributes "x" and "y" hold names of variables to write, hence the raw read. A
        // button at 200 with width 80 gives 200 + 40 = 240, while y is passed on unshifted.
        SetVariableFloat(GetRawAttribute("x"), point.x + static_cast<float>(width / 2));
        SetVariableFloat(GetRawAttribute("y"), point.y);
        return 2;
    }
    if (word == "add-inventory-start") {
        // Zeroed as the wait begins, so items counted before this word cannot end it.
        // "add-inventory-complete" does the same with its own counter.
        gNewInventoryItemsStarted = 0;
        mWaitState = kWaitItemsStarted;
        return 1;
    }
    if (word == "add-inventory-complete") {
        gNewInventoryItemsFinished = 0;
        mWaitState = kWaitItemsFinished;
        return 1;
    }
    if (word == "pick-up-inventory") {
        GameInventory* inventory = GetGameInventory();
        // Must come before mItemName changes: the button forced earlier is found by the old name.
        // "pick-up-character" keeps the same order with mCharacterName.
        ReleaseForced(inventory->FindButton(mItemName), mForcedButton);
        mItemName = GetAttribute("inventory");
        Widget* button = inventory->FindButton(mItemName);
        if (button == nullptr) {
            DebugLogLine(FormatString("\"%s\": no inventory button for \"%s\" to pick up", ScriptName(*this),
                                      mItemName.c_str()));
            return 2;
        }
        ForceButton(button, mForcedButton);
        mWaitState = kWaitItemPickedUp;
        return 1;
    }
    if (word == "pick-up-character") {
        GameParty* party = GetGameParty();
        ReleaseForced(party->GetPortrait(mCharacterName), mForcedPortrait);
        mCharacterName = GetAttribute("character");
        Widget* portrait = party->GetPortrait(mCharacterName);
        if (portrait == nullptr) {
            DebugLogLine(FormatString("\"%s\": no portrait of \"%s\" to pick up", ScriptName(*this),
                                      mCharacterName.c_str()));
            return 2;
        }
        ForceButton(portrait, mForcedPortrait);
        mWaitState = kWaitCharacterPickedUp;
        return 1;
    }
    if (word == "use-inventory") {
        mItemName = GetAttribute("inventory");
        // The wait compares against this count: with 3 held, it ends when 2 or fewer are left.
        // From 0 the count could not fall, which is why that case is turned away here.
        mCountSnapshot = InventoryCount(mItemName);
        if (mCountSnapshot <= 0) {
            DebugLogLine(FormatString("\"%s\": no \"%s\" held to use", ScriptName(*this), mItemName.c_str()));
            return 2;
        }
        mWaitState = kWaitItemUsed;
        return 1;
    }
    if (word == "enable-trigger" || word == "disable-trigger") {
        SetEntitiesForced(GetAttribute("name"), true, word == "enable-trigger");
        return 2;
    }
    if (word == "enable-scene-object" || word == "disable-scene-object") {
        SetEntitiesForced(GetAttribute("name"), false, word == "enable-scene-object");
        return 2;
    }
    // Opens nothing itself; the wait ends once a hidden-object screen exists.
    if (word == "open-hog") {
        mWaitState = kWaitHiddenObjectScene;
        return 1;
    }
    if (word == "finish-minigame") {
        mWaitState = kWaitMinigameDone;
        return 1;
    }
    if (word == "skip-if-beat-game") {
        if (gCurrentPlayerState == nullptr || !gCurrentPlayerState->mBeat) return 2;
        // The script ends here, and the 1 keeps the caller from reading further words of it.
        Finish();
        return 1;
    }
    if (word == "check-state") {
        const std::string item = GetAttribute("item");
        bool same = false;
        // An entity named "" would be entered into the save.
        if (item.empty())
            DebugLogLine(FormatString("\"%s\": check-state names no entity", ScriptName(*this)));
        else if (gCurrentUniverse != nullptr)
            same = gCurrentUniverse->mEntityStates[item].mState == GetAttribute("state");
        // Written on each path, 0 when there is no universe or no entity name, so the script can
        // test the variable without a check of its own.
        SetVariableInt(GetRawAttribute("name"), same ? 1 : 0);
        return 2;
    }
    return 0;
}

// Tests only and changes nothing; ReleaseWait does the cleaning up. A state that is not one of the
// host's waits is never over.
bool ActionAnimation::WaitIsOver() {
    switch (mWaitState) {
    case kWaitMapOpen:
        return GetGameScreens()->IsMapOpen();
    case kWaitMapClose:
        return !GetGameScreens()->IsMapOpen();
    case kWaitItemsStarted:
        return gNewInventoryItemsStarted > 0;
    case kWaitItemsFinished:
        return gNewInventoryItemsFinished > 0;
    case kWaitItemPickedUp:
        return GetGameInventory()->IsHoldingItem(mItemName);
    case kWaitItemUsed:
        return InventoryCount(mItemName) < mCountSnapshot;
    case kWaitHiddenObjectScene:
        return GetGameScreens()->HasHiddenObjectScene();
    case kWaitMinigameDone: {
        Minigame* minigame = GetCurrentMinigame();
        // With no minigame current there is nothing left to finish, so the wait counts as over.
        return minigame == nullptr || minigame->GetState() == kMinigameComplete;
    }
    case kWaitCharacterPickedUp:
        return GetGameParty()->IsHoldingCharacter(mCharacterName);
    default:
        return false;
    }
}

// Handles just the waits that left something behind, a forced control or a used-up item; the
// others need no release.
void ActionAnimation::ReleaseWait() {
    switch (mWaitState) {
    case kWaitMapOpen:
        ReleaseForced(GetGameHud()->GetMapButton(), mForcedMap);
        break;
    case kWaitMapClose:
        ReleaseForced(GetGameHud()->GetBackButton(), mForcedBack);
        break;
    case kWaitItemPickedUp:
        ReleaseForced(GetGameInventory()->FindButton(mItemName), mForcedButton);
        break;
    case kWaitItemUsed:
        // An item used up may still have an entry with count 0, which is dropped. Going from 3 to
        // 2 keeps the entry.
        if (gCurrentUniverse != nullptr && InventoryCount(mItemName) == 0)
            gCurrentUniverse->mInventory.erase(mItemName);
        break;
    case kWaitCharacterPickedUp:
        ReleaseForced(GetGameParty()->GetPortrait(mCharacterName), mForcedPortrait);
        break;
    default:
        break;
    }
}

void ActionAnimation::Update() {
    OverlayAnimation::Update();
    // Tested after the base update, which may have taken the overlay out of the tree.
    if (IsPaused() || mManager == nullptr) return;
    // Only the host's own states are polled here; any other wait belongs to the base class.
    if (mWaitState < kWaitMapOpen || mWaitState > kWaitCharacterPickedUp || !WaitIsOver()) return;
    // Release comes before Run: the next word may begin a new wait and force the same control, and
    // a later release would undo that.
    ReleaseWait();
    Run(true);
}

void ActionAnimation::RemovedFromManager(WidgetManager* manager) {
    OverlayAnimation::RemovedFromManager(manager);
    GameHud* hud = GetGameHud();
    // Records whose wait ended normally are empty by now, so these calls change nothing for them.
    ReleaseForced(GetGameInventory()->FindButton(mItemName), mForcedButton);
    ReleaseForced(GetGameParty()->GetPortrait(mCharacterName), mForcedPortrait);
    ReleaseForced(hud->GetMapButton(), mForcedMap);
    ReleaseForced(hud->GetBackButton(), mForcedBack);
    // Enabling clears the bit whoever set it. The flags limit this to the widgets this overlay
    // disabled itself.
    if (mHostDisabled) SwitchMouse(Host(), false, &mHostDisabled);
    if (mHudDisabled) SwitchMouse(hud->GetHudWidget(), false, &mHudDisabled);
    if (mPanelDisabled) SwitchMouse(hud->GetPanelWidget(), false, &mPanelDisabled);
}
