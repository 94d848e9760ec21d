#pragma once

// The hint button ("Help", images "IconHint..."). After each hint a hidden-object picture
// gives, it recharges: a child runs "vellumizer_reset", whose signal "refilling" marks the
// button as recharging and "refilled" as ready again. The animation is shown only while a
// find list is up (SetRechargeVisible). A debug code ends the recharge at once. Main thread
// only.

#include "game/scenes/HudButton.h"

class Vellumizer : public HudButton {
public:
    explicit Vellumizer(int x);

    void StartRecharge();
    void FinishRecharge();
    void SetRechargeVisible(bool shown);

    void OnAnimationDone(int id) override;
    void OnAnimationSignal(int id, const std::string& message) override;

    bool IsRecharging() const { return mRecharging; }
    // The recharge animation while it is in the tree.
    AnimationWidget* GetRechargeAnimation() const;

private:
    bool mRecharging = false;
    bool mRechargeShown = false;
    // Its script may end it first.
    WeakWidget<AnimationWidget> mRechargeAnimation;
};
