#include "game/scenes/NewInventoryItems.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"
#include "framework/KivoAppBase.h"
#include "game/scenes/ConstructPanel.h"
#include "game/scenes/CurrentMinigame.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/GameInventory.h"
#include "game/scenes/Inventory.h"
#include "game/scenes/SceneItem.h"
#include "game/shell/Universe.h"

#include <algorithm>
#include <set>

namespace {

bool ShuttingDown() {
    return gKivoApp != nullptr && gKivoApp->mShuttingDown;
}

} // namespace

NewInventoryItems::NewInventoryItems(const std::vector<std::string>& items, float x, float y,
                                     bool fromHiddenObjectScreen)
    : OverlayAnimation("new_inventory_items") {
    for (const std::string& item : items)
        if (!item.empty()) mItems.push_back(item);
    mHandedOut.assign(mItems.size(), false);
    mStartX = x;
    mStartY = y;
    SetVariableFloat("start-x", x);
    SetVariableFloat("start-y", y);
    SetVariableInt("in-minigame", GetCurrentMinigame() != nullptr ? 1 : 0);
    SetVariableInt("from-hog", fromHiddenObjectScreen ? 1 : 0);
    SetVariableInt("done", 0);
    std::set<std::string> seen;
    for (const std::string& item : mItems) {
        if (!seen.insert(item).second) continue;
        SetVariable(FormatString("icon-%d", static_cast<int>(seen.size()) - 1), "icon_very_large_" + item);
    }
    SetVariableInt("unique-items", static_cast<int>(seen.size()));
    gNewInventoryItemsStarted += Counted();
}

NewInventoryItems* NewInventoryItems::CompletingConstruction(float x, float y) {
    auto* flight = new NewInventoryItems({}, x, y, false);
    flight->mOwesCheck = true;
    return flight;
}

int NewInventoryItems::Counted() const {
    // An empty gift still begins and ends once: a script waiting for it must not wait for ever.
    return std::max(1, static_cast<int>(mItems.size()));
}

ConstructPanel* NewInventoryItems::CurrentPanel() {
    Inventory* inventory = Inventory::GetCurrent();
    return inventory != nullptr ? inventory->GetConstructPanel() : nullptr;
}

void NewInventoryItems::HandOut(size_t index) {
    if (index >= mItems.size() || mHandedOut[index]) return;
    mHandedOut[index] = true;
    const std::string& item = mItems[index];
    Inventory* inventory = Inventory::GetCurrent();
    if (mPage < 0 && !mLeft) {
        if (ConstructPanel* panel = CurrentPanel()) {
            panel->AddPart(item);
            mOwesCheck = true;
            return;
        }
    }
    if (inventory != nullptr && !ShuttingDown())
        inventory->GiveItem(item, !mLeft);
    else if (gCurrentUniverse != nullptr)
        Inventory::AddToUniverse(*gCurrentUniverse, item);
    else
        DebugLogLine(FormatString("no universe: \"%s\" is lost", item.c_str()));
}

void NewInventoryItems::AddToTop(AnimationWidget* overlay) {
    mPending.Set(overlay);
    Attach(overlay);
    WidgetContainer* top = SceneItem::TopContainer(this);
    if (top == nullptr) top = mParent;
    if (top != nullptr)
        top->AddWidget(overlay);
    else
        delete overlay;
}

int NewInventoryItems::HandleScriptCommand(const ScriptCommand& command) {
    const std::string& word = command.mWord;
    if (word == "next-item") {
        ++mIndex;
        if (mIndex >= static_cast<int>(mItems.size())) {
            mIndex = static_cast<int>(mItems.size());
            SetVariableInt("done", 1);
            return 2;
        }
        const std::string& item = mItems[static_cast<size_t>(mIndex)];
        SetVariable("item", item);
        SetVariable("icon", "icon_" + item);
        WidgetPoint dest{mStartX, mStartY};
        mPage = 0;
        if (Inventory* inventory = Inventory::GetCurrent()) dest = inventory->GetItemPosition(item, &mPage);
        SetVariableFloat("dest-x", dest.x);
        SetVariableFloat("dest-y", dest.y);
        return 2;
    }
    if (word == "load-item-page") {
        Inventory* inventory = Inventory::GetCurrent();
        if (mPage >= 0 && inventory != nullptr) inventory->ShowPage(mPage);
        return 2;
    }
    if (word == "add-item") {
        if (mIndex >= 0) HandOut(static_cast<size_t>(mIndex));
        return 2;
    }
    if (GetGameHud()->HandleInventoryWord(word)) return 2;
    if (word == "check-construct") {
        mOwesCheck = false;
        ConstructPanel* panel = CurrentPanel();
        OverlayAnimation* constructed = panel != nullptr ? panel->TryConstruct() : nullptr;
        if (constructed == nullptr) return 2;
        mWaitState = kWaitConstructed;
        AddToTop(constructed);
        return 1;
    }
    return 0;
}

void NewInventoryItems::PendingEnded() {
    if (mLeft) return;
    if (mWaitState == kWaitConstructed) {
        ConstructPanel* panel = CurrentPanel();
        if (NewInventoryItems* flight = panel != nullptr ? panel->MakeItemFlight() : nullptr) {
            mWaitState = kWaitBuiltItem;
            AddToTop(flight);
            return;
        }
        // No panel to fly from: the built item goes in as it is.
        if (gCurrentUniverse != nullptr && !gCurrentUniverse->mConstructing.empty()) {
            const std::string built = gCurrentUniverse->mConstructing;
            if (Inventory* inventory = Inventory::GetCurrent())
                inventory->GiveItem(built, true);
            else
                Inventory::AddToUniverse(*gCurrentUniverse, built);
            ConstructPanel::EndConstruction(*gCurrentUniverse);
        }
    } else if (mWaitState == kWaitBuiltItem) {
        if (ConstructPanel* panel = CurrentPanel())
            panel->HidePanel();
        else if (gCurrentUniverse != nullptr)
            ConstructPanel::EndConstruction(*gCurrentUniverse);
    } else {
        return;
    }
    mPending.Reset();
    Run(true);
}

void NewInventoryItems::OnAnimationDone(int ownerId) {
    OverlayAnimation::OnAnimationDone(ownerId);
    if ((mWaitState == kWaitConstructed || mWaitState == kWaitBuiltItem) && mPending.Is(ownerId))
        PendingEnded();
}

void NewInventoryItems::Update() {
    OverlayAnimation::Update();
    if (mManager == nullptr || (mWaitState != kWaitConstructed && mWaitState != kWaitBuiltItem)) return;
    AnimationWidget* pending = mPending.Get();
    if (pending == nullptr || pending->mParent == nullptr) PendingEnded();
}

void NewInventoryItems::RemovedFromManager(WidgetManager* manager) {
    const int wait = mWaitState;
    mLeft = true;
    mPending.Reset();
    // Everything not handed over yet, whatever the script had reached.
    for (size_t i = 0; i < mItems.size(); ++i)
        HandOut(i);
    Universe* universe = gCurrentUniverse;
    ConstructPanel* panel = CurrentPanel();
    const bool shown = wait == kWaitConstructed || wait == kWaitBuiltItem;
    // Complete but not checked yet: no other overlay will build it, and a game saved so would
    // wait for ever.
    const bool unchecked =
        !shown && mOwesCheck && universe != nullptr &&
        (panel != nullptr ? panel->IsAwaitingCompletion() : ConstructPanel::HasAllComponents(*universe));
    if ((shown || unchecked) && universe != nullptr && !universe->mConstructing.empty()) {
        // The built item's own flight hands it over in state 13; before it nothing else will.
        if (wait != kWaitBuiltItem) {
            const std::string built = universe->mConstructing;
            Inventory* inventory = Inventory::GetCurrent();
            if (inventory != nullptr && !ShuttingDown())
                inventory->GiveItem(built, false);
            else
                Inventory::AddToUniverse(*universe, built);
        }
        if (panel != nullptr && !ShuttingDown())
            panel->HidePanel();
        else
            ConstructPanel::EndConstruction(*universe);
    }
    // New kinds handed over here were never shown by a page turn: they stand in their slots
    // on whatever page is shown.
    if (Inventory* inventory = Inventory::GetCurrent(); inventory != nullptr && !ShuttingDown())
        inventory->ShowPage(inventory->GetPage());
    gNewInventoryItemsFinished += Counted();
    OverlayAnimation::RemovedFromManager(manager);
}
