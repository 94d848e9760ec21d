/*
 * Holds a checked flag and draws the image that fits it, the hover and the disabled state. A mouse
 * press and SetChecked both store the new flag before they call the listener, so a listener that
 * asks IsChecked gets the new value.
 */
#include "framework/Checkbox.h"

#include "framework/ButtonWidget.h"
#include "framework/CheckboxListener.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "graphics/Graphics.h"

namespace {

// Borrows the buttons' sound lookup, once at construction, so the tables must be installed by
// then; without a lookup the sound is 0.
int SoundNamed(const std::string& name) {
    const ButtonTables& tables = ButtonWidget::Tables();
    return tables.sound ? tables.sound(name) : 0;
}

} // namespace

Checkbox::Checkbox(Image* unchecked, Image* uncheckedOver, Image* checked, Image* checkedOver,
                   CheckboxListener* listener)
    : mListener(listener), mHighlightSound(SoundNamed("Highlight")), mClickSound(SoundNamed("Button")),
      mUncheckedImage(unchecked), mCheckedImage(checked), mUncheckedOverImage(uncheckedOver),
      mCheckedOverImage(checkedOver) {
    mHandCursor = true;
}

void Checkbox::SetChecked(bool checked, bool notify) {
    mChecked = checked;
    if (notify && mListener != nullptr) mListener->CheckboxChecked(mId, mChecked);
    MarkDirty();
}

bool Checkbox::IsChecked() {
    return mChecked;
}

void Checkbox::Draw(Graphics* g) {
    Image* plain = mChecked ? mCheckedImage : mUncheckedImage;
    Image* over = mChecked ? mCheckedOverImage : mUncheckedOverImage;
    Image* disabled = mChecked ? mCheckedDisabledImage : mUncheckedDisabledImage;
    // Disabled goes before hover, but only if it has an image: a disabled box without one still
    // shows its over image under the pointer.
    Image* image = mDisabled && disabled != nullptr ? disabled : mIsOver && over != nullptr ? over : plain;
    if (image != nullptr) g->DrawImage(image, 0, 0);
}

void Checkbox::MouseDown(int, int, int, int) {
    mChecked = !mChecked;
    // Unlike SetChecked, a press has no way to skip the listener.
    if (mListener != nullptr) mListener->CheckboxChecked(mId, mChecked);
    if (mSoundsOn && mManager != nullptr && mManager->mApp != nullptr)
        mManager->mApp->PlaySamplePan(mClickSound, 0);
    MarkDirty();
}

void Checkbox::MouseEnter() {
    MarkDirty();
    // A box outside a manager stays silent; there is no fallback to a global application.
    if (mSoundsOn && mManager != nullptr && mManager->mApp != nullptr)
        mManager->mApp->PlaySamplePan(mHighlightSound, 0);
}

void Checkbox::MouseLeave() {
    MarkDirty();
}
