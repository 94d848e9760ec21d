/*
 * Ties two things to a popup's stay in the tree: a hold on the current scene and a reference to
 * the shared blur. Joining takes whatever the popup lacks, and leaving gives it back. OnClosed,
 * removal and the destructor can each reach CloseBlur, so it clears mBlurHeld first and the later
 * calls do nothing.
 */
#include "game/scenes/PopupScreen.h"

#include "engine/OverlayAnimation.h"
#include "framework/KivoAppBase.h"
#include "game/effects/BlurredBackground.h"
#include "game/scenes/Scene.h"

namespace {
WeakWidget<PopupScreen> gCurrent;
}

PopupScreen::PopupScreen(Blur blur, BlurredBackground* held) : mBlurHeld(blur == Blur::kHeld) {
    if (mBlurHeld) mBlur.Set(held);
}

PopupScreen::~PopupScreen() {
    if (gCurrent.Is(mId)) gCurrent.Reset();
    // Never in the tree: the reference the host opened for it goes back all the same.
    CloseBlur();
}

PopupScreen* PopupScreen::GetCurrent() {
    PopupScreen* current = gCurrent.Get();
    return current != nullptr && current->mParent != nullptr ? current : nullptr;
}

void PopupScreen::AddedToManager(WidgetManager* manager) {
    Screen::AddedToManager(manager);
    if (!mBlurHeld && !mClosed) {
        OpenBlurredBackground();
        mBlurHeld = true;
        mBlur.Set(BlurredBackground::GetOpen());
    }
    gCurrent.Set(this);
    if (Scene* scene = Scene::GetCurrentScene()) {
        scene->SetInteractive(false);
        mHeldScene.Set(scene);
    }
}

void PopupScreen::RemovedFromManager(WidgetManager* manager) {
    // The hold goes back to the scene it was taken from, even if another one is current by now.
    if (Scene* scene = mHeldScene.Get()) scene->SetInteractive(true);
    mHeldScene.Reset();
    if (gCurrent.Is(mId)) gCurrent.Reset();
    CloseBlur();
    Screen::RemovedFromManager(manager);
}

void PopupScreen::MouseDownCount(int x, int y, int clickCount) {
    DynamicWidget::MouseDownCount(x, y, clickCount);
    Close();
}

void PopupScreen::Close() {
    if (mParent == nullptr || IsClosing()) return;
    auto* overlay = new OverlayAnimation("popup_fade");
    if (DynamicWidget* old = CaptureLastFrame()) overlay->AddObject("old", old);
    overlay->mZOrder = mZOrder;
    overlay->mPriority = 0;
    mParent->AddWidget(overlay);
    // Looked at again, in case adding the overlay has already taken the popup out.
    if (mParent != nullptr) Remove();
}

void PopupScreen::OnClosed() {
    Screen::OnClosed();
    CloseBlur();
}

void PopupScreen::CloseBlur() {
    if (!mBlurHeld) return;
    mBlurHeld = false;
    BlurredBackground* blur = mBlur.Get();
    mBlur.Reset();
    if (blur != nullptr && blur == BlurredBackground::GetOpen()) blur->Release();
    // The cursor comes back even when the held reference was null.
    if (gKivoApp != nullptr) gKivoApp->ShowHiddenCursor();
}
