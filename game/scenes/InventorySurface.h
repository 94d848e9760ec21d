#pragma once

// The held item: a widget over the whole screen, just below the HUD's own controls, made
// when an inventory button is clicked. While it lives the HUD's buttons take no clicks but
// the HUD panel's do; it draws the held item's large icon at the mouse as an overlay, above
// everything. A click on it drops the item: on the scene entity under the point (its
// interaction for the item decides whether one is used up and whether the item stays in
// hand), else on the current minigame, else on the current hidden-object picture (each uses
// one up), else "random_error" plays and the item goes back. The second click that lands
// elsewhere (on the panel: a page arrow, another item, which is then picked up in its place)
// puts it back with "inventory_replace". Main thread only.

#include "engine/PassiveWidget.h"
#include "framework/ClickListener.h"

#include <string>

class InventoryButton;

class InventorySurface : public PassiveWidget, public ClickListener {
public:
    explicit InventorySurface(InventoryButton* button);
    ~InventorySurface() override;

    // The surface of the item held now; null while nothing is held.
    static InventorySurface* GetCurrent();

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    void DrawOverlay(Graphics* g) override;
    void UpdateSelf() override;
    void MouseDownCount(int x, int y, int clickCount) override;
    void AfterMouseDown(int clickCount) override;

    InventoryButton* GetButton() const { return mButton; }
    // The held item's name; empty once its button has gone.
    std::string GetItem() const;

private:
    friend class InventoryButton;
    // Drops the item at the screen point; false when nothing took it.
    bool Drop(int x, int y, bool* useUp, bool* keepHolding);

    InventoryButton* mButton; // not owned; cleared when the surface leaves the tree
    int mReleaseCount = 0;
    bool mMasksSet = false; // this surface took the HUD's and the panel's mouse masks
};
