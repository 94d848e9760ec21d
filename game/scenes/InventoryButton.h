#pragma once

// One kind of item in the inventory bar: its icon ("icon_<item>") in the middle of a button of
// "inventory-button-width" × "inventory-button-height", the count when the item has no
// definition (definitions count uses, which are not shown) and more than one is held, a
// tooltip ("inventory_tooltip") while the mouse is over it and nothing is held, and a glow
// ("inventory_item_glow") under the icon when it has just arrived. A left click picks the item
// up: an InventorySurface over the screen draws its large icon ("icon_large_<item>") at the
// mouse by its hot spot (the definition's x and y when either is set, else the icon's centre)
// while the button keeps a faint icon. A button that leaves the bar puts its held item back.
// Main thread only.

#include "framework/ButtonWidget.h"
#include "game/scenes/WeakWidget.h"

#include <string>

class AnimationWidget;
class Image;
class InventorySurface;

class InventoryButton : public ButtonWidget {
public:
    // x is the button's centre.
    InventoryButton(int x, int y, const std::string& item);
    ~InventoryButton() override;

    void Draw(Graphics* g) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDownCount(int x, int y, int clickCount) override;
    void RemovedFromManager(WidgetManager* manager) override;

    void CloseTooltip();
    void StartGlow();
    // The large icon at the mouse (screen coordinates), while held.
    void DrawHeld(Graphics* g);
    // The surface has gone: nothing is held.
    void Release();

    const std::string& GetItem() const { return mItem; }
    bool IsHeld() const { return mHeld; }
    bool ShowsCount() const { return mShowCount; }
    WidgetPoint GetHotSpot() const { return {static_cast<float>(mHotSpotX), static_cast<float>(mHotSpotY)}; }
    InventorySurface* GetSurface() const { return mSurface; }
    // The tooltip and the glow while they are in the tree.
    AnimationWidget* GetTooltip() const;
    AnimationWidget* GetGlow() const;

private:
    friend class InventorySurface;

    std::string mItem;
    Image* mIcon = nullptr;      // not owned
    Image* mLargeIcon = nullptr; // not owned
    bool mGrabbable = true;
    bool mHeld = false;
    bool mShowCount = true;
    int mHotSpotX = 0;
    int mHotSpotY = 0;
    int mIconX = 0;
    int mIconY = 0;
    // Their scripts may remove them first.
    WeakWidget<AnimationWidget> mTooltip;
    WeakWidget<AnimationWidget> mGlow;
    // Set by the surface's construction, cleared by its removal (Release).
    InventorySurface* mSurface = nullptr;
};
