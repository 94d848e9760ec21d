#include "game/scenes/InventorySurface.h"

#include "engine/AnimationWidget.h"
#include "engine/GameApp.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "game/scenes/CurrentMinigame.h"
#include "game/scenes/HiddenObjectScene.h"
#include "game/scenes/Hud.h"
#include "game/scenes/HudPanel.h"
#include "game/scenes/Inventory.h"
#include "game/scenes/InventoryButton.h"
#include "game/scenes/SceneItem.h"

namespace {

InventorySurface* gCurrent = nullptr;

constexpr int kOverlayZOrder = 0x40000000;

// The point in the widget's own coordinates when it contains it.
bool PointIn(Widget* widget, int x, int y, int* localX, int* localY) {
    const WidgetPoint at = widget->GetAbsolutePosition();
    if (at.x == -1.0f && at.y == -1.0f) return false;
    const WidgetPoint local = widget->AbsoluteToLocal(static_cast<float>(x), static_cast<float>(y));
    *localX = static_cast<int>(local.x);
    *localY = static_cast<int>(local.y);
    return widget->Contains(*localX, *localY);
}

} // namespace

InventorySurface::InventorySurface(InventoryButton* button)
    : PassiveWidget(0, 0, nullptr, true), mButton(button) {
    gCurrent = this;
    if (button != nullptr) button->mSurface = this;
}

InventorySurface::~InventorySurface() {
    if (gCurrent == this) gCurrent = nullptr;
    if (mButton != nullptr && mButton->mSurface == this) mButton->mSurface = nullptr;
}

InventorySurface* InventorySurface::GetCurrent() {
    return gCurrent;
}

std::string InventorySurface::GetItem() const {
    return mButton != nullptr ? mButton->GetItem() : std::string();
}

void InventorySurface::AddedToManager(WidgetManager* manager) {
    PassiveWidget::AddedToManager(manager);
    const WidgetPoint parent = mParent != nullptr ? mParent->GetAbsolutePosition() : WidgetPoint{};
    const int width = gKivoApp != nullptr ? gKivoApp->mWidth : 1280;
    const int height = gKivoApp != nullptr ? gKivoApp->mHeight : 720;
    Resize(-parent.x, -parent.y, width, height);
    if (gCurrent == this) {
        if (Hud* hud = Hud::GetCurrent()) hud->mFlagsRemoveMask |= kWidgetFlagMouse;
        if (HudPanel* panel = HudPanel::GetCurrent()) panel->mFlagsAddMask |= kWidgetFlagMouse;
        mMasksSet = true;
    }
    mFlagsAddMask |= kWidgetFlagMouse;
    if (manager != nullptr) manager->AddMouseListener(this);
}

void InventorySurface::RemovedFromManager(WidgetManager* manager) {
    if (InventoryButton* button = mButton) {
        mButton = nullptr;
        button->Release();
    }
    if (gCurrent == this) {
        gCurrent = nullptr;
        if (mMasksSet) {
            if (Hud* hud = Hud::GetCurrent()) hud->mFlagsRemoveMask &= ~kWidgetFlagMouse;
            if (HudPanel* panel = HudPanel::GetCurrent()) panel->mFlagsAddMask &= ~kWidgetFlagMouse;
        }
    }
    mMasksSet = false;
    if (gKivoApp != nullptr) gKivoApp->SetCursor(0);
    WidgetManager* owner = manager != nullptr ? manager : mManager;
    if (owner != nullptr) owner->RemoveMouseListener(this);
    PassiveWidget::RemovedFromManager(manager);
    // What lies under the mouse now is entered afresh, as the surface no longer covers it.
    if (owner != nullptr) {
        owner->MouseExit(-1, -1);
        owner->MouseMove(owner->mLastMouseX, owner->mLastMouseY);
    }
}

void InventorySurface::UpdateSelf() {
    PassiveWidget::UpdateSelf();
    MarkDirty();
}

void InventorySurface::Draw(Graphics*) {
    if (gKivoApp != nullptr) gKivoApp->SetCursor(0);
    RequestOverlay(0);
}

void InventorySurface::DrawOverlay(Graphics* g) {
    if (mButton != nullptr) mButton->DrawHeld(g);
}

bool InventorySurface::Drop(int x, int y, bool* useUp, bool* keepHolding) {
    const std::string item = GetItem();
    if (item.empty() || mManager == nullptr) return false;
    Widget* under = mManager->GetWidgetAt(static_cast<float>(x), static_cast<float>(y), nullptr, nullptr);
    if (auto* entity = dynamic_cast<SceneItem*>(under)) {
        if (entity->UseInventoryItem(item, useUp, keepHolding)) return true;
    }
    int localX = 0;
    int localY = 0;
    if (Minigame* minigame = GetCurrentMinigame()) {
        if (PointIn(minigame, x, y, &localX, &localY) && minigame->UseItem(item, localX, localY)) return true;
    }
    if (HiddenObjectScene* picture = HiddenObjectScene::GetCurrent()) {
        if (PointIn(picture, x, y, &localX, &localY) && picture->TryActivationItem(item, localX, localY))
            return true;
    }
    return false;
}

void InventorySurface::MouseDownCount(int x, int y, int) {
    SetVisible(false);
    bool useUp = true;
    bool keepHolding = false;
    const WidgetPoint at = LocalToAbsolute(static_cast<float>(x), static_cast<float>(y));
    const std::string item = GetItem();
    const bool handled = Drop(static_cast<int>(at.x), static_cast<int>(at.y), &useUp, &keepHolding);
    if (!handled && mParent != nullptr) {
        auto* error = new AnimationWidget("random_error", 0, 0, 0);
        error->mRemoveWhenFinished = true;
        error->mZOrder = kOverlayZOrder;
        error->mPriority = 1;
        error->mMouseVisible = false;
        mParent->AddWidget(error);
    }
    // Using it up may take its button away, and with it this surface (nothing is deleted
    // before the update ends).
    if (handled && useUp) {
        if (Inventory* inventory = Inventory::GetCurrent()) inventory->RemoveItem(item);
    }
    Inventory* inventory = Inventory::GetCurrent();
    if (handled && keepHolding && mParent != nullptr && mButton != nullptr && inventory != nullptr &&
        mButton->mParent == inventory) {
        mReleaseCount = 0;
        SetVisible(true);
        return;
    }
    if (mParent != nullptr) Remove();
}

void InventorySurface::AfterMouseDown(int clickCount) {
    if (clickCount != 1) return;
    const int before = mReleaseCount++;
    if (before < 1) return;
    PlaySoundByName("inventory_replace");
    Remove();
}
