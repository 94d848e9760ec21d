/*
 * Takes a window-sized layer through joining, closing and leaving the tree. A live mCloseOverlay
 * means the closing animation still runs, while mClosed means the HUD and the scene have been
 * given back; CloseTo and CloseWithOverlay test both. The animated close ends in OnAnimationDone,
 * and a screen without a parent closes on the spot.
 */
#include "game/scenes/Screen.h"

#include "engine/OverlayAnimation.h"
#include "framework/KivoAppBase.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/Scene.h"
#include "game/shell/Universe.h"
#include "graphics/D3DInterface.h"
#include "graphics/Image.h"

DynamicWidget* CaptureLastFrame() {
    if (gKivoApp == nullptr || gKivoApp->mRenderer == nullptr) return nullptr;
    Image* picture = gKivoApp->mRenderer->CaptureScreen();
    if (picture == nullptr) return nullptr;
    auto* widget = new DynamicWidget(0, 0, picture, 1.0f);
    widget->mOwnsImage = true;
    return widget;
}

Screen::Screen() : DynamicWidget(0, 0, nullptr, 1.0f) {
    const int width = gKivoApp != nullptr ? gKivoApp->mWidth : 1280;
    const int height = gKivoApp != nullptr ? gKivoApp->mHeight : 720;
    Resize(0, 0, width, height);
    mZOrder = kZOrder;
    mMouseVisible = true;
}

Screen::~Screen() = default;

void Screen::SetContent(Widget* content) {
    mContent = content;
    AddWidget(content);
}

void Screen::AddedToManager(WidgetManager* manager) {
    DynamicWidget::AddedToManager(manager);
    GetGameHud()->PushScreen();
    if (Scene* scene = Scene::GetCurrentScene()) scene->SetVisible(false);
}

void Screen::RemovedFromManager(WidgetManager* manager) {
    // After an animated close this does nothing, as mClosed is set; for a screen removed directly
    // it is what lowers the HUD's count and shows the scene.
    OnClosed();
    DynamicWidget::RemovedFromManager(manager);
}

void Screen::Close() {
    CloseWithOverlay();
}

void Screen::CloseTo(const std::vector<EntityEffect>* effects) {
    if (mClosed || IsClosing()) {
        // Closing already: the effects may not be lost.
        if (effects != nullptr && gCurrentUniverse != nullptr) gCurrentUniverse->ApplyEffects(*effects, true);
        return;
    }
    // Stored before the close starts: an overlay that ends on joining reaches OnAnimationDone
    // inside AddWidget, which reads this list.
    mCloseEffects = effects;
    CloseWithOverlay();
}

void Screen::CloseWithOverlay() {
    if (mClosed || IsClosing()) return;
    if (mParent == nullptr) {
        // Not shown: nothing to animate, and nothing may be lost.
        const std::vector<EntityEffect>* effects = mCloseEffects;
        // Cleared first, so a close called from within the effects cannot apply the same list
        // twice.
        mCloseEffects = nullptr;
        if (effects != nullptr && gCurrentUniverse != nullptr) gCurrentUniverse->ApplyEffects(*effects, true);
        OnClosed();
        return;
    }
    auto* overlay = new OverlayAnimation("screen_complete");
    // Set before the overlay joins, since OnAnimationDone knows the overlay by this reference.
    mCloseOverlay.Set(overlay);
    // Without a picture the overlay simply lacks its "screenshot" object and the close goes on.
    if (DynamicWidget* screenshot = CaptureLastFrame()) overlay->AddObject("screenshot", screenshot);
    AnimationListener::Attach(overlay);
    WidgetContainer* host = mParent;
    // An overlay without a script ends as it joins, which removes this screen at once.
    host->AddWidget(overlay);
    SetVisible(false);
    GetGameHud()->DefaultLayout();
    OnClosed();
}

void Screen::OnClosed() {
    if (mClosed) return;
    // Set before the HUD and scene calls, so that re-entry through them returns above.
    mClosed = true;
    GameHud* hud = GetGameHud();
    hud->PopScreen();
    hud->RemovePanelContent(1);
    if (Scene* scene = Scene::GetCurrentScene()) scene->SetVisible(true);
}

void Screen::OnAnimationDone(int id) {
    if (!mCloseOverlay.Is(id)) return;
    mCloseOverlay.Reset();
    const std::vector<EntityEffect>* effects = mCloseEffects;
    mCloseEffects = nullptr;
    if (effects != nullptr && gCurrentUniverse != nullptr) gCurrentUniverse->ApplyEffects(*effects, true);
    // The effects may have taken the screen out of the tree already, hence the test after them.
    if (mParent != nullptr) Remove();
}
