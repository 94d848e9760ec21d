/*
 * Draws one inventory item and lets the player pick it up. A press creates an InventorySurface
 * under the HUD and sets mHeld, which dims the icon in the bar; DrawHeld paints the large icon at
 * the mouse, and Release ends the hold. The button and the surface can each go first, so mSurface
 * is cleared or followed up on both paths. Tooltip and glow are children held through weak
 * references, because they remove themselves when they finish.
 */
#include "game/scenes/InventoryButton.h"

#include "base/Utilities.h"
#include "engine/AnimationWidget.h"
#include "engine/Assets.h"
#include "engine/Constants.h"
#include "engine/GameApp.h"
#include "engine/TextLabel.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "game/scenes/Hud.h"
#include "game/scenes/InventorySurface.h"
#include "game/shell/GameStats.h"
#include "game/shell/Universe.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace {

int Width(const Image* image) {
    return image != nullptr ? image->GetWidth() : 0;
}
int Height(const Image* image) {
    return image != nullptr ? image->GetHeight() : 0;
}

} // namespace

InventoryButton::InventoryButton(int x, int y, const std::string& item) : mItem(item) {
    // With no images the base has no size of its own to give, so Resize below sets the button's
    // area from the constants. The x passed in is the centre, y the top.
    SetLabelAndImages(nullptr, "", x, y, nullptr, nullptr, nullptr);
    mPressSound = -1;
    mPressedImageShift = 0;
    mIcon = GetImageByName("icon_" + item);
    mLargeIcon = GetImageByName("icon_large_" + item);
    // The large icon is held by its middle unless the definition says otherwise. A missing image
    // counts as 0 wide and high.
    mHotSpotX = Width(mLargeIcon) / 2;
    mHotSpotY = Height(mLargeIcon) / 2;
    const int width = GetConstantInt("inventory-button-width");
    const int height = GetConstantInt("inventory-button-height");
    Resize(static_cast<float>(x - width / 2), static_cast<float>(y), width, height);
    mIconX = (width - Width(mIcon)) / 2;
    mIconY = (height - Height(mIcon)) / 2;
    // An item with a definition shows no number, even when several uses are left.
    if (const ItemDefinition* definition = FindItemDefinition(item)) {
        mShowCount = false;
        // The pair -1, -1 keeps the middle; one coordinate other than -1 is enough for both to be
        // taken.
        if (definition->mX != -1 || definition->mY != -1) {
            mHotSpotX = definition->mX;
            mHotSpotY = definition->mY;
        }
    }
}

InventoryButton::~InventoryButton() {
    // Deleted without leaving the tree first: the surface must not keep this pointer.
    if (mSurface != nullptr) mSurface->mButton = nullptr;
}

AnimationWidget* InventoryButton::GetTooltip() const {
    AnimationWidget* tooltip = mTooltip.Get();
    // A tooltip can still exist after it has left the tree, so having a parent is checked as well.
    return tooltip != nullptr && tooltip->mParent != nullptr ? tooltip : nullptr;
}

AnimationWidget* InventoryButton::GetGlow() const {
    AnimationWidget* glow = mGlow.Get();
    return glow != nullptr && glow->mParent != nullptr ? glow : nullptr;
}

void InventoryButton::Draw(Graphics* g) {
    // The glow lies under the icon: the tree does not draw it (it is hidden there), this does.
    if (AnimationWidget* glow = GetGlow()) {
        // The saved state undoes the glow's translation, without which the icon would be drawn
        // shifted.
        const GraphicsState saved(*g);
        g->Translate(glow->mX, glow->mY);
        WidgetFlagsState flags;
        flags.mAboveModalFlags = kWidgetFlagsDefault;
        flags.mBelowModalFlags = kWidgetFlagsDefault;
        flags.mReachedModal = true;
        glow->DrawAll(&flags, g);
        g->CopyState(saved);
    }
    ButtonWidget::Draw(g);
    const GraphicsState saved(*g);
    if (mHeld) {
        // An alpha of 85 out of 255 leaves the icon one third opaque while the item is in hand.
        g->SetColor(Color(255, 255, 255, 85));
        g->SetColorizeImages(true);
    }
    if (mIcon != nullptr) g->DrawImage(mIcon, mIconX, mIconY);
    g->CopyState(saved);
    if (!mShowCount || gCurrentUniverse == nullptr) return;
    const auto found = gCurrentUniverse->mInventory.find(mItem);
    if (found == gCurrentUniverse->mInventory.end() || found->second <= 1) return;
    if (!PrepareTextDraw(g, "tiny", 1.0f)) return;
    g->WriteString(FormatString("%d", found->second), mWidth - 8, mHeight - 11, -1, 1);
}

// With an item in hand no tooltip opens, and a grabbable button then leaves the cursor alone too.
// With empty hands the tooltip opens even on a button that cannot be grabbed.
void InventoryButton::MouseEnter() {
    const bool holding = InventorySurface::GetCurrent() != nullptr;
    if (mGrabbable && holding) {
        ButtonWidget::MouseEnter();
        return;
    }
    if (mGrabbable && gKivoApp != nullptr) gKivoApp->SetCursor(2);
    if (!holding) {
        const WidgetPoint at = GetAbsolutePosition();
        // The negative position cancels the button's own, so the tooltip's origin falls on the
        // screen's and its variables can be absolute. A button 80 wide at (272, 640) puts it at
        // (-272, -640) with "center-x" 312 and "y" 640.
        auto* tooltip =
            new AnimationWidget("inventory_tooltip", static_cast<int>(-at.x), static_cast<int>(-at.y), 0);
        // Its scripts end it: the done script, or its own when it does not wait for the leave.
        tooltip->mRemoveWhenFinished = true;
        tooltip->mMouseVisible = false;
        tooltip->SetVariable("name", mItem);
        tooltip->SetVariable("center-x",
                             FormatString("%d", static_cast<int>(static_cast<float>(mWidth / 2) + at.x)));
        tooltip->SetVariable("y", FormatString("%d", static_cast<int>(at.y)));
        // Has to come before Set, or the new tooltip would be the one closed.
        CloseTooltip();
        mTooltip.Set(tooltip);
        AddWidget(tooltip);
    }
    ButtonWidget::MouseEnter();
}

void InventoryButton::MouseLeave() {
    CloseTooltip();
    ButtonWidget::MouseLeave();
    // During a press or with an item in hand the cursor is left as it is.
    if (mGrabbable && !mIsDown && InventorySurface::GetCurrent() == nullptr) ShowHandCursor(false);
}

void InventoryButton::CloseTooltip() {
    AnimationWidget* tooltip = GetTooltip();
    // The reference is dropped before the script starts, so a second call finds nothing and the
    // closing script is not run twice.
    mTooltip.Reset();
    if (tooltip != nullptr) tooltip->RunScriptNamed("inventory_tooltip_done");
}

void InventoryButton::StartGlow() {
    if (AnimationWidget* old = GetGlow()) old->Remove();
    auto* glow = new AnimationWidget("inventory_item_glow", mWidth / 2, mHeight / 2, 0);
    glow->mRemoveWhenFinished = true;
    glow->mMouseVisible = false;
    // Drawn by Draw, under the icon.
    glow->mVisible = false;
    mGlow.Set(glow);
    // Its position is relative to the button, which is why Draw can translate by the glow's mX and
    // mY.
    AddWidget(glow);
}

void InventoryButton::MouseDownCount(int x, int y, int clickCount) {
    ButtonWidget::MouseDownCount(x, y, clickCount);
    // The second press of a double click is ignored, and so is a press while this item is already
    // held.
    if (clickCount != 1 || !mGrabbable || mHeld) return;
    Widget* hud = Hud::GetCurrent();
    WidgetManager* manager = mManager;
    if (hud == nullptr || manager == nullptr) return;
    // Set only after the HUD and the manager are known to exist, so a failed grab leaves the icon
    // undimmed.
    mHeld = true;
    PlaySoundByName("inventory_grab");
    CloseTooltip();
    auto* surface = new InventorySurface(this);
    surface->mZOrder = -1;
    hud->AddWidget(surface);
    MarkDirty();
    // The press ends here, so the item stays in hand without the button held. The release
    // re-enters the manager: nothing of this button is touched after it.
    manager->MouseUp(manager->mLastMouseX, manager->mLastMouseY, 1);
}

void InventoryButton::RemovedFromManager(WidgetManager* manager) {
    // A button that leaves the bar puts its item back first.
    if (mSurface != nullptr) mSurface->Remove();
    ButtonWidget::RemovedFromManager(manager);
}

// Shifts the image so that its hot spot lies under the mouse: with the mouse at (400, 300) and a
// hot spot of (32, 32) it is drawn at (368, 268). These are the manager's mouse coordinates, so
// the graphics must not be translated to the button.
void InventoryButton::DrawHeld(Graphics* g) {
    if (!mHeld || mLargeIcon == nullptr || mManager == nullptr) return;
    g->DrawImage(mLargeIcon, mManager->mLastMouseX - mHotSpotX, mManager->mLastMouseY - mHotSpotY);
}

// Forgets the surface without removing it; after this neither the destructor nor
// RemovedFromManager touches it.
void InventoryButton::Release() {
    mHeld = false;
    mSurface = nullptr;
    MarkDirty();
}
