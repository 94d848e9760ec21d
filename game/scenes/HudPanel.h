#pragma once

// The bar at the bottom of the screen, a child of the HUD: it shows one content at a time,
// the one of the highest priority in its map (0 the inventory, which it makes when it joins
// the tree and keeps for good; 1 a find list or a puzzle's list, or the inventory again for a
// picture or minigame that asks for an item; 5 the inventory on a script's request). Any
// content but the inventory stands at ("hud-panel-x", "hud-panel-y") and turns the panel
// into the "UI_hudpanel_hog" bar with the localized "objective" label; the inventory brings
// back the height of "UI_hudpanel_inventory" and draws its own background. A content that
// gives way at its priority while it is shown is removed at the next switch, when it no
// longer shows. Main thread only.

#include "engine/DynamicWidget.h"

#include <map>
#include <vector>

class Image;
class Inventory;

class HudPanel : public DynamicWidget {
public:
    HudPanel();
    ~HudPanel() override;

    // While it exists and has not left the tree; else null.
    static HudPanel* GetCurrent();

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    // A content that leaves the panel by other hands leaves the map too.
    void RemoveWidget(Widget* widget) override;

    void PushContent(Widget* widget, int priority);
    void PushInventory(int priority);
    void PushWidget(Widget* widget, int priority) { PushContent(widget, priority); }
    // An absent priority is ignored.
    void RemoveContent(int priority);
    void ShowTopContent();
    bool IsInventoryShown() const;

    Widget* GetShownContent() const { return mShownContent; }
    Widget* GetTopContent() const { return mTopContent; }
    int GetTopPriority() const { return mTopPriority; }
    const std::map<int, Widget*>& GetContents() const { return mContents; }

private:
    void SetTop();
    // The contents are children of the panel while they are in the map (or pending removal);
    // the map, the shown and the top content never outlive their place in the tree.
    Widget* mShownContent = nullptr;
    Widget* mTopContent = nullptr;
    int mTopPriority = 0;
    std::map<int, Widget*> mContents;
    std::vector<Widget*> mPendingRemovals;
    int mContentX = 0;
    int mContentY = 0;
    Image* mHiddenObjectImage = nullptr; // not owned
};
