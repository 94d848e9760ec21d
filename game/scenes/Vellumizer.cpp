/*
 * Shows a HUD button's recharge as a child animation. mRecharging follows the animation's
 * "refilling" and "refilled" signals, not its presence, while the weak reference is what
 * StartRecharge, FinishRecharge and SetRechargeVisible act on.
 */
#include "game/scenes/Vellumizer.h"

#include "engine/AnimationWidget.h"

Vellumizer::Vellumizer(int x) : HudButton(x, "Help", "IconHint") {}

AnimationWidget* Vellumizer::GetRechargeAnimation() const {
    AnimationWidget* animation = mRechargeAnimation.Get();
    return animation != nullptr && animation->mParent != nullptr ? animation : nullptr;
}

void Vellumizer::StartRecharge() {
    // One recharge at a time: the old one's signals must not speak for the new one.
    if (AnimationWidget* old = GetRechargeAnimation()) old->Remove();
    auto* animation = new AnimationWidget("vellumizer_reset", 0, 0, 0);
    // SetRechargeVisible may have been called with no animation there; its choice is applied here.
    animation->mVisible = mRechargeShown;
    // A finished recharge leaves nothing behind.
    animation->mRemoveWhenFinished = true;
    // Listener and reference are in place before the animation joins, so a signal or end sent on
    // joining is not missed.
    AnimationListener::Attach(animation);
    mRechargeAnimation.Set(animation);
    AddWidget(animation);
}

void Vellumizer::OnAnimationSignal(int id, const std::string& message) {
    HudButton::OnAnimationSignal(id, message);
    if (message == "refilling")
        mRecharging = true;
    else if (message == "refilled")
        mRecharging = false;
}

void Vellumizer::OnAnimationDone(int id) {
    HudButton::OnAnimationDone(id);
    // The id test keeps an older animation's end from dropping the reference to a newer one.
    if (mRechargeAnimation.Is(id)) mRechargeAnimation.Reset();
}

void Vellumizer::FinishRecharge() {
    if (!mRecharging) return;
    AnimationWidget* animation = GetRechargeAnimation();
    mRechargeAnimation.Reset();
    if (animation != nullptr) animation->Remove();
    // The removed animation can no longer signal "refilled", so the flag is cleared by hand.
    mRecharging = false;
}

void Vellumizer::SetRechargeVisible(bool shown) {
    mRechargeShown = shown;
    if (AnimationWidget* animation = GetRechargeAnimation()) animation->SetVisible(shown);
}
