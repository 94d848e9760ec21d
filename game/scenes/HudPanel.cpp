/*
 * Keeps contents in a map by priority and shows the one with the highest key. PushContent and
 * RemoveContent change the map, SetTop picks the top from it, and ShowTopContent makes the shown
 * content follow the top, resizes the bar and then removes contents that were replaced.
 * RemoveWidget brings the same state up to date when a child leaves by another path. The inventory
 * may stand at several priorities at once and is never queued for removal here.
 */
#include "game/scenes/HudPanel.h"

#include "engine/Assets.h"
#include "engine/Constants.h"
#include "engine/Localization.h"
#include "engine/TextLabel.h"
#include "framework/KivoAppBase.h"
#include "game/scenes/Inventory.h"
#include "game/shell/GameTexts.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

#include <algorithm>

namespace {

HudPanel* gCurrent = nullptr;

int ScreenHeight() {
    return gKivoApp != nullptr ? gKivoApp->mHeight : 720;
}

int ImageHeight(Image* image) {
    return image != nullptr ? image->GetHeight() : 0;
}

} // namespace

HudPanel::HudPanel()
    : DynamicWidget(0, 0, GetImageByName("UI_hudpanel_inventory"), 1.0f),
      mContentX(GetConstantInt("hud-panel-x")), mContentY(GetConstantInt("hud-panel-y")),
      mHiddenObjectImage(GetImageByName("UI_hudpanel_hog")) {
    gCurrent = this;
    MoveTo(0.0f, static_cast<float>(ScreenHeight() - mHeight), kKeep, 0.0f, 0.0f, 0.0f, false, 0.0f);
    mMouseVisible = true;
}

HudPanel::~HudPanel() {
    // The comparison keeps an old panel from clearing the pointer of a newer one.
    if (gCurrent == this) gCurrent = nullptr;
}

HudPanel* HudPanel::GetCurrent() {
    return gCurrent;
}

void HudPanel::AddedToManager(WidgetManager* manager) {
    DynamicWidget::AddedToManager(manager);
    // The inventory is made once: a panel that joins the tree again keeps its own.
    if (mContents.count(0) != 0) return;
    auto* inventory = new Inventory();
    // The Inventory constructor has already made itself current, so PushContent recognizes it and
    // leaves its position alone.
    PushContent(inventory, 0);
}

void HudPanel::RemovedFromManager(WidgetManager* manager) {
    if (gCurrent == this) gCurrent = nullptr;
    DynamicWidget::RemovedFromManager(manager);
}

// Stores the widget at its priority and switches to it if nothing higher is there. With 1 on top,
// a push at 0 only waits in the map, while another push at 1 takes over at once.
void HudPanel::PushContent(Widget* widget, int priority) {
    if (widget == nullptr) return;
    Widget* inventory = Inventory::GetCurrent();
    // Only a widget without a parent is placed and added. It starts hidden, since it may have to
    // wait below a higher priority. The inventory, pushed again at a second priority, is already a
    // child and skips this.
    if (widget->mParent == nullptr) {
        widget->SetVisible(false);
        if (widget != inventory) widget->Move(static_cast<float>(mContentX), static_cast<float>(mContentY));
        AddWidget(widget);
    }
    const auto found = mContents.find(priority);
    // The replaced widget may still be on show, so it is queued here and ShowTopContent removes it
    // after the switch.
    if (found != mContents.end() && found->second != inventory && found->second != widget)
        mPendingRemovals.push_back(found->second);
    mContents[priority] = widget;
    if (priority >= mTopPriority) {
        mTopPriority = priority;
        mTopContent = widget;
        ShowTopContent();
    }
}

void HudPanel::PushInventory(int priority) {
    PushContent(Inventory::GetCurrent(), priority);
}

// The map is ordered by key, so its last entry has the highest priority: with 0, 1 and 5 present
// it is 5, and once 5 is erased it is 1.
void HudPanel::SetTop() {
    if (mContents.empty()) {
        mTopPriority = 0;
        mTopContent = nullptr;
        return;
    }
    mTopPriority = mContents.rbegin()->first;
    mTopContent = mContents.rbegin()->second;
}

void HudPanel::RemoveContent(int priority) {
    const auto found = mContents.find(priority);
    if (found == mContents.end()) return;
    Widget* widget = found->second;
    if (widget == mTopContent && priority == mTopPriority) {
        mContents.erase(found);
        SetTop();
        ShowTopContent();
        return;
    }
    mContents.erase(found);
    // The inventory loses only this map entry and stays a child of the panel.
    if (widget == Inventory::GetCurrent()) return;
    // The same widget may stand at another priority too: it stays for that one.
    for (const auto& [other, content] : mContents)
        if (content == widget) return;
    if (widget == mShownContent)
        mPendingRemovals.push_back(widget);
    else
        widget->Remove();
}

void HudPanel::ShowTopContent() {
    if (mShownContent != nullptr) mShownContent->SetVisible(false);
    mShownContent = mTopContent;
    if (mShownContent != nullptr) mShownContent->SetVisible(true);
    Image* image =
        mShownContent != nullptr && mShownContent == Inventory::GetCurrent() ? mImage : mHiddenObjectImage;
    const int height = ImageHeight(image);
    // The bottom edge stays on the bottom of the screen whatever the image's height: on a screen
    // of 720, an image of 150 puts the top at 570.
    Resize(mX, static_cast<float>(ScreenHeight() - height), mWidth, height);
    // Removing one may bring others here (RemoveWidget): the list is taken first.
    std::vector<Widget*> pending;
    pending.swap(mPendingRemovals);
    for (Widget* widget : pending) {
        // An earlier removal in this loop may have taken this widget out too, so it must still be
        // a child before it is touched.
        if (widget == mShownContent || !HasChild(widget)) continue;
        widget->Remove();
    }
}

bool HudPanel::IsInventoryShown() const {
    Widget* inventory = Inventory::GetCurrent();
    return inventory != nullptr && mShownContent == inventory && mTopContent == inventory;
}

void HudPanel::RemoveWidget(Widget* widget) {
    // This is asked before the base call, after which the widget is no longer a child. From there
    // on the pointer is only compared, not followed.
    const bool child = HasChild(widget);
    DynamicWidget::RemoveWidget(widget);
    if (!child) return;
    std::erase(mPendingRemovals, widget);
    bool wasTop = false;
    // The whole map is walked because one widget may stand at several priorities.
    for (auto it = mContents.begin(); it != mContents.end();) {
        if (it->second != widget) {
            ++it;
            continue;
        }
        wasTop = wasTop || it->second == mTopContent;
        it = mContents.erase(it);
    }
    // This must be cleared before ShowTopContent, which would otherwise call SetVisible on the
    // widget that has just left.
    if (mShownContent == widget) mShownContent = nullptr;
    if (wasTop) {
        SetTop();
        ShowTopContent();
    }
}

void HudPanel::Draw(Graphics* g) {
    Widget* inventory = Inventory::GetCurrent();
    // The inventory brings its own background, so nothing is drawn under it.
    if (mTopContent == nullptr || mTopContent == inventory) return;
    if (mHiddenObjectImage != nullptr) g->DrawImage(mHiddenObjectImage, 0, 0);
    if (!PrepareTextDraw(g, "header", 1.0f)) return;
    g->WriteString(GetLocalizedString(GameTexts::kObjective.mKey), GetConstantInt("objective-label-x"),
                   GetConstantInt("objective-label-y"), -1, 0);
}
