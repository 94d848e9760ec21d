#pragma once

// The bar of items the player carries, the usual content of the HUD panel: one
// InventoryButton per kind in the current universe's inventory order, six to a page, with
// page arrows that wrap. Buttons stand at ("inventory-center-x" + button width ×
// (slot − 3)) and "inventory-button-y"; six image-less anchors stand in the slots of a page
// that no button fills (where a new kind will land). It gives items (counting a receipt in
// the universe: the uses of the item's definition, else 1) and uses them up (buttons after a
// kind that runs out move one place left, across pages), and answers where an item's icon
// lies in the bar.
//
// Its first child is the construction panel, drawn behind the bar. Gifts fly in
// (NewInventoryItems, in the HUD panel), or go in at once while the bar is not in a panel; a
// construction starts with StartConstructItem; a component the construction under way wants
// lands on the panel (page -1). It installs itself as the game's inventory (GameInventory)
// while it exists. Main thread only.

#include "engine/PassiveWidget.h"
#include "game/scenes/GameInventory.h"

#include <string>
#include <vector>

class ButtonWidget;
class ConstructPanel;
class InventoryButton;
class Universe;

class Inventory : public PassiveWidget, public GameInventory {
public:
    static constexpr int kSlots = 6;

    Inventory();
    ~Inventory() override;

    // While it exists and has not left the tree; else null.
    static Inventory* GetCurrent();
    // One receipt of the item counted in the universe: true when the kind is new there (its
    // name is then appended to the order). The one way items enter a universe.
    static bool AddToUniverse(Universe& universe, const std::string& item);

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void ButtonPress(int id) override;

    void UpdatePageCount();
    void ShowPage(int page);
    void AddButton(const std::string& item, bool glow);
    bool AddToUniverse(const std::string& item);
    void GiveItem(const std::string& item, bool glow);
    // Where the item's icon lands: on the construction panel (page -1), its button, or the
    // place of a new kind.
    WidgetPoint GetItemPosition(const std::string& item, int* page);

    // GameInventory.
    AnimationWidget* GiveItems(const std::vector<std::string>& items, float x, float y,
                               bool fromHiddenObjectScreen) override;
    AnimationWidget* StartConstruct(const std::string& item, float x, float y) override;
    void RemoveItem(const std::string& item) override;
    bool IsHoldingItem(const std::string& item) override;
    void ReleaseHeldItem() override;
    Widget* FindButton(const std::string& item) override;
    WidgetPoint GetItemPosition(const std::string& item) override;

    const std::vector<InventoryButton*>& GetButtons() const { return mButtons; }
    const std::vector<Widget*>& GetSlotAnchors() const { return mSlotAnchors; }
    ButtonWidget* GetLeftArrow() const { return mLeftArrow; }
    ButtonWidget* GetRightArrow() const { return mRightArrow; }
    int GetPage() const { return mPage; }
    ConstructPanel* GetConstructPanel() const { return mConstructPanel; }
    int GetPageCount() const { return mPageCount; }

private:
    ConstructPanel* mConstructPanel = nullptr; // the first child, for the inventory's whole life
    std::vector<InventoryButton*> mButtons;    // children
    std::vector<Widget*> mSlotAnchors;         // children
    ButtonWidget* mLeftArrow = nullptr;        // a child
    ButtonWidget* mRightArrow = nullptr;       // a child
    int mPage = 0;
    int mPageCount = 1;
    int mCenterX = 0;
    int mButtonWidth = 0;
    int mButtonY = 0;
    bool mBuilt = false;
};
