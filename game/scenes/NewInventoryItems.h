#pragma once

// The overlay that flies received items into the inventory bar, one after the other (script
// "new_inventory_items"): "next-item" names the next item ("item", its picture "icon") and
// where it lands ("dest-x", "dest-y": its place in the bar, or on the construction panel when
// the construction under way wants it), "load-item-page" turns the bar to that place's page,
// "add-item" hands the item over when its flight ends, and "done" says the list is through.
// "check-construct" waits (state 12) through "constructed_item" when the items completed a
// construction, then (state 13) through the flight of the built item, and closes the panel
// before the script goes on. The script also reads "start-x", "start-y", "in-minigame",
// "from-hog", "icon-N" (one "icon_very_large_<item>" per distinct item) and "unique-items".
//
// Every item is handed over exactly once: an overlay that leaves the tree at any moment (a
// scene that goes, the game quit) hands over those not yet handed (into the saved inventory,
// and into the bar while it stays, which then shows its own page again), and one that leaves
// while a construction it completed is shown, or after its components completed one but before
// its check, puts the built item in the saved inventory once and ends the construction.
// Overlays begun and ended are counted (gNewInventoryItemsStarted, ...Finished), by items.
// Main thread only.

#include "engine/OverlayAnimation.h"
#include "game/scenes/WeakWidget.h"

#include <string>
#include <vector>

class ConstructPanel;

class NewInventoryItems : public OverlayAnimation {
public:
    enum : int {
        kWaitConstructed = kFirstHostWaitState, // 12: "constructed_item" plays
        kWaitBuiltItem,                         // 13: the built item flies in
    };

    // Empty names are no items.
    NewInventoryItems(const std::vector<std::string>& items, float x, float y, bool fromHiddenObjectScreen);
    // A flight of no items that completes the construction under way, whose components are
    // all collected already (a game saved so), from the point (x, y).
    static NewInventoryItems* CompletingConstruction(float x, float y);

    int HandleScriptCommand(const ScriptCommand& command) override;
    // A waited overlay gone without a word (removed by other hands) counts as ended.
    void Update() override;
    void OnAnimationDone(int ownerId) override;
    void RemovedFromManager(WidgetManager* manager) override;

    const std::vector<std::string>& GetItems() const { return mItems; }
    int GetIndex() const { return mIndex; }
    int GetPage() const { return mPage; }
    bool IsHandedOut(size_t index) const { return mHandedOut[index]; }
    AnimationWidget* GetPending() const { return mPending.Get(); }

private:
    void HandOut(size_t index);
    void PendingEnded();
    void AddToTop(AnimationWidget* overlay);
    static ConstructPanel* CurrentPanel();
    int Counted() const;

    std::vector<std::string> mItems;
    std::vector<bool> mHandedOut;
    int mIndex = -1;
    int mPage = 0;
    float mStartX = 0.0f;
    float mStartY = 0.0f;
    WeakWidget<AnimationWidget> mPending;
    bool mLeft = false; // out of the tree: nothing more starts
    // Components went onto the panel (or a saved construction waits) since the last
    // "check-construct": a construction they complete is this overlay's to complete.
    bool mOwesCheck = false;
};
