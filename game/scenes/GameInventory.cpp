#include "game/scenes/GameInventory.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"
#include "game/scenes/Inventory.h"
#include "game/shell/Universe.h"

int gNewInventoryItemsStarted = 0;
int gNewInventoryItemsFinished = 0;

namespace {

class NoInventory : public GameInventory {
public:
    AnimationWidget* GiveItems(const std::vector<std::string>& items, float, float, bool) override {
        Universe* universe = gCurrentUniverse;
        if (universe == nullptr) {
            DebugLogLine("no inventory and no universe: a gift of items is lost");
            // Leaves before the counters are touched, so a lost gift counts as no flight at all.
            return nullptr;
        }
        // Each occurrence is added separately: "a", "", "b", "a" makes three calls, two of them
        // for "a".
        for (const std::string& item : items) {
            // An empty piece of a list ("a, ,b") names no item.
            if (item.empty()) continue;
            Inventory::AddToUniverse(*universe, item);
        }
        // A script waiting for the items to fly in must not wait for ever.
        ++gNewInventoryItemsStarted;
        ++gNewInventoryItemsFinished;
        return nullptr;
    }
    AnimationWidget* StartConstruct(const std::string& item, float, float) override {
        DebugLogLine(FormatString("no inventory: the construction of \"%s\" not started", item.c_str()));
        return nullptr;
    }
    void RemoveItem(const std::string& item) override {
        // Without a universe there is no count to take from, and the use is dropped.
        if (gCurrentUniverse != nullptr) gCurrentUniverse->TakeInventoryUse(item);
    }
    bool IsHoldingItem(const std::string&) override { return false; }
    void ReleaseHeldItem() override {}
    Widget* FindButton(const std::string&) override { return nullptr; }
    WidgetPoint GetItemPosition(const std::string& item) override {
        DebugLogLine(FormatString("no inventory: \"%s\" lands at (0, 0)", item.c_str()));
        return {};
    }
};

NoInventory gStandIn;
GameInventory* gInstalled = nullptr;

} // namespace

void SetGameInventory(GameInventory* inventory) {
    gInstalled = inventory;
}

GameInventory* GetGameInventory() {
    return gInstalled != nullptr ? gInstalled : &gStandIn;
}
