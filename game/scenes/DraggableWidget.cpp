/*
 * Turns mouse input into clamped moves of an icon. A press stores the negated grab point, each
 * drag adds it to the pointer and the current position, and a release goes to the listener. The
 * drag clamps against a rectangle that is filled in when the widget joins the tree, unless its
 * height was set before.
 */
#include "game/scenes/DraggableWidget.h"

#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "game/scenes/CurrentMinigame.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCursorDragging = 2;

// The last position a piece may take along one axis: one before left + width, never before left.
float Clamped(float candidate, int from, int size) {
    const double last = static_cast<double>(from) + std::max(size, 1) - 1;
    return static_cast<float>(
        std::max(static_cast<double>(from), std::min(last, static_cast<double>(candidate))));
}

} // namespace

DraggableWidget::DraggableWidget(float x, float y, Image* image, int cel) : Icon(x, y, image, cel) {
    // Provisional: joining the tree replaces this width while the clamp height is still below 0.
    mClampWidth = (gKivoApp != nullptr ? gKivoApp->mWidth : 0) - mWidth;
}

void DraggableWidget::AddedToManager(WidgetManager* manager) {
    Icon::AddedToManager(manager);
    // A clamp given beforehand, or kept from an earlier stay in the tree, is not overwritten.
    if (mClampHeight >= 0) return;
    // A piece outside any minigame (a test, a stray script) keeps to the screen.
    int areaWidth = 0, areaHeight = 0;
    if (Minigame* minigame = GetCurrentMinigame()) {
        areaWidth = minigame->mWidth;
        areaHeight = minigame->mHeight;
    } else if (manager != nullptr && manager->mApp != nullptr) {
        areaWidth = manager->mApp->mWidth;
        areaHeight = manager->mApp->mHeight;
    }
    mClampLeft = 0;
    mClampTop = 0;
    mClampWidth = areaWidth - mWidth;
    mClampHeight = areaHeight - mHeight;
}

void DraggableWidget::MouseDownCount(int x, int y, int clickCount) {
    Icon::MouseDownCount(x, y, clickCount);
    mGrabX = -x;
    mGrabY = -y;
}

void DraggableWidget::MouseDrag(int x, int y) {
    if (!mDraggable) return;
    // The pointer arrives in the piece's own coordinates, so adding mX brings it into the
    // parent's. A piece at 100 grabbed at local 8 with the pointer now at local 20 goes to 100 +
    // 20 - 8 = 112, before clamping.
    const float newX =
        Clamped(static_cast<float>(x) + mX + static_cast<float>(mGrabX), mClampLeft, mClampWidth);
    const float newY =
        Clamped(static_cast<float>(y) + mY + static_cast<float>(mGrabY), mClampTop, mClampHeight);
    Move(newX, newY);
    MarkDirty();
}

void DraggableWidget::MouseUp(int, int, int, int) {
    if (mDraggable && !mIsOver) ShowHandCursor(false);
    // A draggable piece reports its release even when the pointer has left it, since the clamp can
    // hold it back from the pointer. One that is not draggable needs the pointer over it and a
    // focused manager, like a plain button.
    if (mDraggable || (mIsOver && mManager != nullptr && mManager->mHasFocus)) {
        if (mListener != nullptr) mListener->ButtonDepress(mId);
    }
    MarkDirty();
}

void DraggableWidget::MouseUp(int, int) {}

void DraggableWidget::MouseEnter() {
    if (mDraggable && mManager != nullptr && mManager->mApp != nullptr)
        mManager->mApp->SetCursor(kCursorDragging);
    Icon::MouseEnter();
}

void DraggableWidget::MouseLeave() {
    Icon::MouseLeave();
    // While the button is held the cursor stays as it is; MouseUp then resets it if the pointer is
    // outside.
    if (mDraggable && !mIsDown) ShowHandCursor(false);
}
