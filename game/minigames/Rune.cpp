/*
 * Takes one place of the board from hidden to placed to lifted. A press on a placed rune ends in
 * Lift, which swaps mPlaced for mLifted, notes the home position and gives the mouse to a new
 * RuneSurface. That surface clears mLifted at the next click. The rune holds it only weakly, as
 * the widget manager has it.
 */
#include "game/minigames/Rune.h"

#include "engine/GameApp.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "game/minigames/RuneSurface.h"

namespace {

constexpr int kPointerCursor = 0;
constexpr int kDraggingCursor = 2;

void SetCursorNumber(int number) {
    if (gKivoApp != nullptr) gKivoApp->SetCursor(number);
}

} // namespace

Rune::Rune(int x, int y, Image* image) : DynamicWidget(x, y, image, 1.0f) {
    mMouseVisible = true;
    mHandCursor = true;
}

void Rune::MouseEnter() {
    DynamicWidget::MouseEnter();
    SetCursorNumber(kDraggingCursor);
}

void Rune::MouseLeave() {
    if (!mLifted) SetCursorNumber(kPointerCursor);
    DynamicWidget::MouseLeave();
}

void Rune::MouseDownCount(int x, int y, int clickCount) {
    DynamicWidget::MouseDownCount(x, y, clickCount);
    if (!mPlaced || mLifted || !mVisible || mManager == nullptr) return;
    PlaySoundByName("rune_grab");
    Lift();
}

void Rune::Lift() {
    if (mManager == nullptr || mLifted) return;
    mPlaced = false;
    mLifted = true;
    // The surface sets the rune back here before it tests the drop, so the home must be noted
    // before the first mouse move shifts the rune.
    mHomeX = mX;
    mHomeY = mY;
    if (mParent != nullptr) mParent->BringToFront(this);
    WidgetManager* manager = mManager;
    auto* surface = new RuneSurface(this);
    mSurface.Set(surface);
    manager->AddWidget(surface);
    // The press that picked it up ends here, so that the next click is the surface's.
    manager->MouseUp(manager->mLastMouseX, manager->mLastMouseY, 1);
}

void Rune::RemovedFromManager(WidgetManager* manager) {
    // A surface without a parent has already been taken out, so it is not removed a second time.
    if (RuneSurface* surface = mSurface.Get(); surface != nullptr && surface->mParent != nullptr)
        surface->Remove();
    mSurface.Reset();
    DynamicWidget::RemovedFromManager(manager);
}

RuneSurface* Rune::GetSurface() const {
    return mSurface.Get();
}
