/*
 * Gives widgets their default behaviour and passes their state changes on to the manager. Many
 * input hooks are empty, to be overridden; the counted mouse calls are decoded here into a button
 * and a number of clicks. AddWidget of the container brings a widget in through AddedToParent and
 * AddedToManager. Remove goes through the parent, which calls DetachFromManager and then
 * RemovedFromParent, where deletion is queued. mManager is null outside a tree, so it is checked
 * before use.
 */
#include "framework/Widget.h"

#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"

#include <atomic>
#include <vector>

namespace {
// Widgets are also made on loader threads, so the id counter is shared.
std::atomic<int> gNextWidgetId{1};

constexpr int kKeyTab = 9;
constexpr int kKeyShift = 16;
constexpr int kCursorArrow = 0;
constexpr int kCursorHand = 1;
} // namespace

Widget::Widget() : mId(gNextWidgetId.fetch_add(1)) {}

void Widget::OrderChanged() {}

void Widget::SetVisible(bool visible) {
    if (visible == mVisible) return;
    mVisible = visible;
    if (mManager != nullptr) {
        mManager->MarkDirty();
        // The widget under the mouse may have changed although the mouse has not moved.
        mManager->RecomputeMouseOver();
    }
}

void Widget::SetDisabled(bool disabled) {
    if (disabled == mDisabled) return;
    mDisabled = disabled;
    WidgetManager* manager = mManager;
    if (manager == nullptr) return;
    if (disabled) manager->ForgetWidget(this);
    manager->MarkDirty();
    if (!disabled) {
        // Replays the last mouse position when it lies inside, so the enabled widget need not wait
        // for the next move.
        const WidgetPoint p = AbsoluteToLocal(static_cast<float>(manager->mLastMouseX),
                                              static_cast<float>(manager->mLastMouseY));
        if (Contains(static_cast<int>(p.x), static_cast<int>(p.y)))
            manager->SetMousePos(manager->mLastMouseX, manager->mLastMouseY);
    }
}

void Widget::ShowHandCursor(bool show) {
    if (mManager != nullptr && mManager->mApp != nullptr)
        mManager->mApp->SetCursor(show ? kCursorHand : kCursorArrow);
}

bool Widget::WantsFocus() {
    return mWantsFocus;
}

void Widget::DrawOverlayAt(Graphics* g, int) {
    DrawOverlay(g);
}

void Widget::DrawOverlay(Graphics*) {}

void Widget::GotFocus() {
    mHasFocus = true;
}

void Widget::LostFocus() {
    mHasFocus = false;
}

void Widget::KeyChar(char) {}

void Widget::KeyDown(int key) {
    if (key != kKeyTab || mManager == nullptr) return;
    Widget* target = mManager->mKeyDown[kKeyShift] ? mTabPrev : mTabNext;
    if (target != nullptr) mManager->SetFocus(target);
}

void Widget::KeyUp(int) {}

void Widget::MouseEnter() {}

void Widget::MouseLeave() {}

void Widget::MouseMove(int, int) {}

void Widget::MouseDown(int, int, int, int) {}

void Widget::MouseDownCount(int x, int y, int clickCount) {
    // For example, -2 becomes two clicks of button 1, and 0 becomes one click of button 2.
    if (clickCount > 0)
        MouseDown(x, y, 0, clickCount);
    else if (clickCount < 0)
        MouseDown(x, y, 1, -clickCount);
    else
        MouseDown(x, y, 2, 1);
}

void Widget::MouseUp(int, int, int, int) {}

void Widget::MouseUpCount(int x, int y, int clickCount) {
    MouseUp(x, y);
    if (clickCount == 3)
        MouseUp(x, y, 2, 1);
    else if (clickCount >= 0)
        MouseUp(x, y, 0, clickCount);
    else
        MouseUp(x, y, 1, -clickCount);
}

void Widget::MouseUp(int, int) {}

void Widget::MouseDrag(int, int) {}

void Widget::MouseWheel(int) {}

bool Widget::IsPointVisible(float x, float y) {
    // HitTest asks this before it settles on a widget, so an override can give the widget a shape
    // other than its box.
    return x >= 0 && x < static_cast<float>(mWidth) && y >= 0 && y < static_cast<float>(mHeight);
}

Rect Widget::GetLocalRect() {
    return Rect{0, 0, mWidth, mHeight};
}

void Widget::AddedToManager(WidgetManager* manager) {
    const std::vector<Widget*> children(mChildren.begin(), mChildren.end());
    for (Widget* child : children) {
        // A sibling removed by an earlier child's notification is no longer ours to attach.
        if (child->mParent != this) continue;
        child->mManager = manager;
        child->AddedToManager(manager);
    }
    manager->MarkDirty();
    // Only marks the hover as stale; the outermost AddWidget recomputes it once, after the whole
    // subtree is in.
    if (mMouseVisible) manager->mMouseOverStale = true;
}

void Widget::RemovedFromManager(WidgetManager* manager) {
    const std::vector<Widget*> children(mChildren.begin(), mChildren.end());
    for (Widget* child : children) {
        // Children already detached by DetachFromManager have no manager and are skipped, so they
        // are not told twice.
        if (child->mManager == nullptr) continue;
        manager->ForgetWidget(child);
        child->RemovedFromManager(manager);
        child->mManager = nullptr;
    }
}

void Widget::AddedToParent(WidgetContainer*) {}

void Widget::RemovedFromParent(WidgetContainer*) {
    if (!mDeleteOnRemove) return;
    // Without an application nothing deletes it; it is left to whoever made it.
    if (gKivoApp != nullptr) gKivoApp->DeferDeleteWidget(this);
}

void Widget::Remove() {
    // Without a parent the request stays set, and the next AddWidget takes the widget out again at
    // its end.
    mRemoveRequested = true;
    if (mParent != nullptr) mParent->RemoveWidget(this);
}

void Widget::RemoveKeepAlive() {
    const bool deleteOnRemove = mDeleteOnRemove;
    // RemovedFromParent reads this flag during Remove, so clearing it for that long prevents the
    // deletion from being queued.
    mDeleteOnRemove = false;
    Remove();
    mDeleteOnRemove = deleteOnRemove;
}

bool Widget::Contains(int x, int y) {
    return x >= 0 && x < mWidth && y >= 0 && y < mHeight;
}

void Widget::Resize(float x, float y, int width, int height) {
    if (x == mX && y == mY && width == mWidth && height == mHeight) return;
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    if (mManager != nullptr) {
        mManager->MarkDirty();
        if (mMouseVisible) mManager->RecomputeMouseOver();
    }
}

void Widget::MarkDirty() {
    if (mManager != nullptr) mManager->MarkDirty();
}

void Widget::RequestOverlay(int priority) {
    if (mManager != nullptr) mManager->DeferOverlay(this, priority);
}

void Widget::DetachFromManager() {
    WidgetManager* manager = mManager;
    if (manager == nullptr) return;
    // Works on a copy, since notifications can change mChildren during the loop.
    const std::vector<Widget*> children(mChildren.begin(), mChildren.end());
    for (Widget* child : children)
        child->DetachFromManager();
    manager->ForgetWidget(this);
    manager->ForgetSavedFocus(this);
    manager->ForgetModalLayers(this);
    // mManager is cleared only at the end, so an override of RemovedFromManager can still use it.
    RemovedFromManager(manager);
    manager->MarkDirty();
    mManager = nullptr;
}
