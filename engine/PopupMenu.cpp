/*
 * Opens and closes pop-ups over several updates. Closing a plain pop-up takes two calls of Remove:
 * the first starts the outro, whose end sets a flag, and the next update calls Remove again, which
 * then goes through to the menu. A dialog with an owner steps through its states instead, and
 * Update ends each cross-fade once the layer it watches stops moving.
 */
#include "engine/PopupMenu.h"

#include "engine/Assets.h"
#include "engine/Constants.h"
#include "engine/DynamicWidget.h"
#include "engine/OverlayAnimation.h"
#include "framework/ButtonWidget.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"

namespace {

// The pop-up scripts know the pop-up as "menu"; it is named, not added, so it stays where it is.
OverlayAnimation* MakeOverlay(const char* script, PopupMenu* popup) {
    auto* overlay = new OverlayAnimation(script);
    overlay->mObjects["menu"] = popup;
    return overlay;
}

} // namespace

PopupMenu::PopupMenu(Image* image) : Menu(image, true, true) {}

void PopupMenu::Update() {
    Menu::Update();
    if (mOutroDone && !mRemoveRequested) Remove();
}

void PopupMenu::AddedToManager(WidgetManager* manager) {
    Menu::AddedToManager(manager);
    if (mAnimate && mManager) AddWidget(MakeOverlay("popup_intro", this));
}

void PopupMenu::Remove() {
    // A set mOutro marks the second call, so a Remove during a running outro also closes at once.
    if (!mAnimate || mOutro || !mVisible || (mFlagsRemoveMask & kWidgetFlagDraw) || !mManager) {
        Menu::Remove();
        return;
    }
    SetEnabledModal(false);
    mOutro = MakeOverlay("popup_outro", this);
    Attach(mOutro);
    AddWidget(mOutro);
}

void PopupMenu::OnAnimationDone(int id) {
    Menu::OnAnimationDone(id);
    // Other animations may report here too; only the outro's id counts.
    if (mOutro && mOutro->mId == id) mOutroDone = true;
}

DialogMenu::DialogMenu(Widget* owner) : PopupMenu(GetImageByName("Dialog")), mOwner(owner) {
    if (owner) {
        // The cross-fade stands in for both scripts, and Remove then skips the outro.
        mAnimate = false;
        mState = kOpen;
    }
}

void DialogMenu::Update() {
    PopupMenu::Update();
    if (mState == kOpening && mOwnerLayer && !mOwnerLayer->IsMoving()) {
        mOwnerLayer->mVisible = false;
        mFlagsRemoveMask &= ~(kWidgetFlagDraw | kWidgetFlagMouse);
        mState = kOpen;
        if (mManager) mManager->MarkDirty();
    } else if (mState == kClosing && mOwnLayer && !mOwnLayer->IsMoving()) {
        if (mOwner) mOwner->mFlagsRemoveMask &= ~kWidgetFlagDraw;
        Remove();
    }
}

void DialogMenu::AddedToManager(WidgetManager* manager) {
    PopupMenu::AddedToManager(manager);
    if (mState == kNoOwner || !mOwner || !mManager || mRemoveRequested) return;
    mFlagsRemoveMask |= kWidgetFlagMouse; // nothing is clicked during the fade
    mManager->RecomputeMouseOver();
    // Done before the owner is rendered, so that no half-faded button is frozen into its picture.
    for (Widget* child : mOwner->mChildren)
        if (auto* button = dynamic_cast<ButtonWidget*>(child)) button->mFade = 0;

    // A widget's picture in its place, shown in the widget's stead.
    auto fadeLayer = [this](Widget* widget, float x, float y) {
        // Rendered before the widget's draw flag is taken away below. The layer adds the flag for
        // itself, since the dialog it hangs under loses its own.
        auto* layer = new DynamicWidget(static_cast<int>(x), static_cast<int>(y),
                                        mManager->RenderToImage(widget), 1.0f);
        layer->mOwnsImage = true;
        layer->mFlagsAddMask |= kWidgetFlagDraw;
        widget->mFlagsRemoveMask |= kWidgetFlagDraw;
        return layer;
    };
    const WidgetPoint owner = mOwner->GetAbsolutePosition();
    const WidgetPoint self = GetAbsolutePosition();
    // With the owner at 100,50 and the dialog at 300,200, the layers get the offsets -200,-150 and
    // 200,150, which cancel out for the dialog's picture.
    mOwnerLayer = fadeLayer(mOwner, owner.x - self.x, owner.y - self.y);
    // Inside the owner's layer, so the dialog's picture lies where the dialog does.
    mOwnLayer = fadeLayer(this, self.x - owner.x, self.y - owner.y);
    mOwnerLayer->AddWidget(mOwnLayer);
    mOwnerLayer->mFlagsAddMask |= kWidgetFlagOffscreen;
    AddWidget(mOwnerLayer);

    const float speed = GetConstantReal("dialog_fade_speed");
    mOwnerLayer->FadeTo(0.0f, speed, false);
    // The zero-speed fade to 0 lets the next one start from nothing.
    mOwnLayer->FadeTo(0.0f, 0.0f, false);
    mOwnLayer->FadeTo(1.0f, speed, false);
    mState = kOpening;
}

void DialogMenu::HandleButtonAction(const std::string& action, const std::string&, int) {
    if (action == "close") FadeOutAndClose();
}

void DialogMenu::FadeOutAndClose() {
    // No layers means that no cross-fade was set up, so there is none to reverse.
    if (mState == kNoOwner || !mOwnerLayer || !mOwnLayer) {
        Remove();
        return;
    }
    if (mState == kClosing) return;
    const float speed = GetConstantReal("dialog_fade_speed");
    // Update hid this layer when the opening ended.
    mOwnerLayer->mVisible = true;
    mOwnerLayer->FadeTo(1.0f, speed, false);
    mOwnLayer->FadeTo(0.0f, speed, false);
    mFlagsRemoveMask |= kWidgetFlagDraw;
    if (mManager) mManager->MarkDirty();
    mState = kClosing;
}
