/*
 * Wraps an asset button in a widget that takes the mouse itself and passes enter, leave, hit tests
 * and the disabled state to the inner button. Entering adds a tooltip with the label, and leaving
 * starts its closing script and lets go of it. FadeIn and FadeOut change opacity and visibility
 * together.
 */
#include "game/scenes/HudButton.h"

#include "engine/AnimationWidget.h"
#include "engine/Constants.h"
#include "framework/ButtonWidget.h"
#include "framework/KivoAppBase.h"

HudButton::HudButton(int x, const std::string& label, const std::string& imageBase)
    : DynamicWidget(0, 0, nullptr, 1.0f), mFadeSpeed(GetConstantReal("dialog_fade_speed")), mLabel(label) {
    mButton = ButtonWidget::ButtonWidgetFromAssets(0, 0, imageBase, "", true);
    AddWidget(mButton);
    mButton->mX = 0;
    mButton->mMouseVisible = false;
    const int width = mButton->mWidth;
    const int y = GetConstantInt("hud-button-y");
    const int screenHeight = gKivoApp != nullptr ? gKivoApp->mHeight : 720;
    // x is the centre: at x 200 and width 60 the left edge is 170. The height reaches the screen's
    // bottom, so y 640 of 720 gives 80.
    Resize(static_cast<float>(x - width / 2), static_cast<float>(y), width, screenHeight - y);
    mMouseVisible = true;
    SetGroupOpacity(true);
}

void HudButton::SetDisabled(bool disabled) {
    mButton->SetDisabled(disabled);
    DynamicWidget::SetDisabled(disabled);
}

bool HudButton::IsPointVisible(float x, float y) {
    // The point is relative to this widget and is shifted into the inner button's own coordinates.
    return mButton->IsPointVisible(x - mButton->mX, y - mButton->mY);
}

AnimationWidget* HudButton::GetTooltip() const {
    AnimationWidget* tooltip = mTooltip.Get();
    // A tooltip that has left its parent counts as gone, even if the object still exists.
    return tooltip != nullptr && tooltip->mParent != nullptr ? tooltip : nullptr;
}

void HudButton::MouseEnter() {
    DynamicWidget::MouseEnter();
    mButton->mIsOver = true;
    mButton->MouseEnter();
    // A tooltip still closing goes on closing by itself.
    auto* tooltip = new AnimationWidget("hud_button_tooltip", mWidth / 2, 0, 0);
    // Its scripts end it: the done script, or its own when it does not wait for the leave.
    tooltip->mRemoveWhenFinished = true;
    tooltip->SetVariable("text", mLabel);
    mTooltip.Set(tooltip);
    AddWidget(tooltip);
}

void HudButton::MouseLeave() {
    if (AnimationWidget* tooltip = GetTooltip()) tooltip->RunScriptNamed("hud_button_tooltip_done");
    mTooltip.Reset();
    mButton->mIsOver = false;
    mButton->MouseLeave();
    DynamicWidget::MouseLeave();
}

// A fade replaces the one running: the two would fight over the opacity.
void HudButton::FadeIn() {
    StopAll();
    SetVisible(true);
    // Opacity drops to 0 first, so a repeated fade-in starts over, whereas FadeOut goes on from
    // the present value.
    FadeTo(0.0f, 0.0f, false);
    FadeTo(1.0f, mFadeSpeed, false);
    HideWhenDone(false);
}

void HudButton::FadeOut() {
    StopAll();
    SetVisible(true);
    FadeTo(0.0f, mFadeSpeed, false);
    HideWhenDone(true);
}
