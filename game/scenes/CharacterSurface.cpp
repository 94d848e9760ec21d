/*
 * Passes a click from a held party member to whatever lies beneath it. The constructor claims the
 * slot gCurrent; joining the manager stretches the surface over the screen and takes the mouse
 * from the HUD through its flag mask, and leaving gives it back. In between, MouseDownCount hides
 * the surface, lets Use offer the name to the entity or minigame there, then removes the surface
 * or shows it again. mBusy spans that attempt, so further clicks are ignored and the cursor stays
 * as it is.
 */
#include "game/scenes/CharacterSurface.h"

#include "engine/AnimationWidget.h"
#include "engine/Assets.h"
#include "engine/Constants.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "game/scenes/CurrentMinigame.h"
#include "game/scenes/Hud.h"
#include "game/scenes/SceneItem.h"

namespace {

CharacterSurface* gCurrent = nullptr;

constexpr int kOverlayZOrder = 0x40000000;

} // namespace

CharacterSurface::CharacterSurface(const std::string& name)
    : PassiveWidget(0, 0, nullptr, true), mName(name) {
    gCurrent = this;
    mZOrder = kZOrder;
    mCursor = new PassiveWidget(GetConstantInt("character-cursor-x"), GetConstantInt("character-cursor-y"),
                                GetImageByName("cursor_" + name), false);
    AddWidget(mCursor);
    // Hidden in the tree, since the picture is shown through SetCursorWidget instead.
    mCursor->SetVisible(false);
}

CharacterSurface::~CharacterSurface() {
    if (gCurrent == this) gCurrent = nullptr;
}

CharacterSurface* CharacterSurface::GetCurrent() {
    return gCurrent;
}

void CharacterSurface::AddedToManager(WidgetManager* manager) {
    PassiveWidget::AddedToManager(manager);
    const WidgetPoint parent = mParent != nullptr ? mParent->GetAbsolutePosition() : WidgetPoint{};
    const int width = gKivoApp != nullptr ? gKivoApp->mWidth : 1280;
    const int height = gKivoApp != nullptr ? gKivoApp->mHeight : 720;
    // Cancels the parent's offset: under a parent at (0, 600) the surface goes to (0, -600), which
    // is the screen's corner.
    Resize(-parent.x, -parent.y, width, height);
    // mMaskSaved stops a second call from saving the already altered mask as the original.
    if (Hud* hud = Hud::GetCurrent(); hud != nullptr && gCurrent == this && !mMaskSaved) {
        mSavedHudMask = hud->mFlagsRemoveMask;
        mMaskSaved = true;
        hud->mFlagsRemoveMask |= kWidgetFlagMouse;
    }
    mFlagsAddMask |= kWidgetFlagMouse;
}

void CharacterSurface::RemovedFromManager(WidgetManager* manager) {
    if (gCurrent == this) {
        // Assigning the saved value, rather than setting the mouse bit, keeps the mouse off a HUD
        // that had it removed before.
        if (Hud* hud = Hud::GetCurrent(); hud != nullptr && mMaskSaved) hud->mFlagsRemoveMask = mSavedHudMask;
        gCurrent = nullptr;
    }
    mMaskSaved = false;
    if (gKivoApp != nullptr) {
        gKivoApp->SetCursorWidget(nullptr);
        gKivoApp->SetCursor(0);
    }
    WidgetManager* owner = manager != nullptr ? manager : mManager;
    PassiveWidget::RemovedFromManager(manager);
    // What lies under the mouse now is entered afresh, as the surface no longer covers it.
    if (owner != nullptr) {
        owner->MouseExit(-1, -1);
        owner->MouseMove(owner->mLastMouseX, owner->mLastMouseY);
    }
}

void CharacterSurface::MouseEnter() {
    PassiveWidget::MouseEnter();
    if (!mBusy && gKivoApp != nullptr) gKivoApp->SetCursorWidget(mCursor);
}

void CharacterSurface::MouseLeave() {
    PassiveWidget::MouseLeave();
    if (!mBusy && gKivoApp != nullptr) gKivoApp->SetCursorWidget(nullptr);
}

bool CharacterSurface::Use(int x, int y, bool* keepHolding) {
    if (mManager == nullptr) return false;
    // The caller must have hidden the surface, or this lookup could find the surface itself.
    Widget* under = mManager->GetWidgetAt(static_cast<float>(x), static_cast<float>(y), nullptr, nullptr);
    if (auto* entity = dynamic_cast<SceneItem*>(under)) {
        bool useUp = false;
        if (entity->UseInventoryItem(mName, &useUp, keepHolding)) return true;
    }
    // Looked up afresh: nothing above may have left it.
    Minigame* minigame = GetCurrentMinigame();
    if (minigame == nullptr || minigame->mManager == nullptr) return false;
    const WidgetPoint at = minigame->GetAbsolutePosition();
    if (at.x == -1.0f && at.y == -1.0f) return false;
    const WidgetPoint local = minigame->AbsoluteToLocal(static_cast<float>(x), static_cast<float>(y));
    const int localX = static_cast<int>(local.x);
    const int localY = static_cast<int>(local.y);
    // The minigame is not handed keepHolding, so only an entity can ask for the member to stay in
    // hand.
    return minigame->Contains(localX, localY) && minigame->UseItem(mName, localX, localY);
}

void CharacterSurface::MouseDownCount(int x, int y, int) {
    if (mBusy) return;
    mBusy = true;
    SetVisible(false);
    bool keepHolding = false;
    const WidgetPoint at = LocalToAbsolute(static_cast<float>(x), static_cast<float>(y));
    const bool handled = Use(static_cast<int>(at.x), static_cast<int>(at.y), &keepHolding);
    if (!handled && mParent != nullptr) {
        // The error goes on the parent because the surface itself is removed just below.
        auto* error = new AnimationWidget("random_error", 0, 0, 0);
        error->mRemoveWhenFinished = true;
        error->mZOrder = kOverlayZOrder;
        error->mPriority = 1;
        error->mMouseVisible = false;
        mParent->AddWidget(error);
    }
    // Cleared before the surface is shown again, so that a MouseEnter that follows can set the
    // cursor picture.
    mBusy = false;
    // The interaction may have put the member back already (the surface has left its parent).
    if (mParent == nullptr) return;
    // An unhandled click puts the member back even if an entity had set keepHolding.
    if (!handled || !keepHolding)
        Remove();
    else
        SetVisible(true);
}
