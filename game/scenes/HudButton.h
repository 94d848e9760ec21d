#pragma once

// One of the HUD's round buttons (hint, Map, Back, Menu): an image button of four states
// (base + "Up", "Over", "Down", "Disabled") inside a fading frame whose x is the button's
// centre and which reaches from "hud-button-y" to the bottom of the screen. The frame takes
// the mouse; the inner button only draws and hit-tests. While the mouse is over it a tooltip
// runs "hud_button_tooltip" (the variable "text" the label); leaving runs
// "hud_button_tooltip_done" on it, whose end removes it. Presses go to the HUD, the frame's
// parent, with the frame's id. Main thread only.

#include "engine/DynamicWidget.h"
#include "game/scenes/WeakWidget.h"

#include <string>

class AnimationWidget;
class ButtonWidget;

class HudButton : public DynamicWidget {
public:
    HudButton(int x, const std::string& label, const std::string& imageBase);

    void SetDisabled(bool disabled) override;
    bool IsPointVisible(float x, float y) override;
    void MouseEnter() override;
    void MouseLeave() override;

    void FadeIn();
    void FadeOut();

    ButtonWidget* GetInnerButton() const { return mButton; }
    const std::string& GetLabel() const { return mLabel; }
    // The tooltip while it is in the tree.
    AnimationWidget* GetTooltip() const;

private:
    ButtonWidget* mButton = nullptr; // a child
    float mFadeSpeed = 0.0f;
    std::string mLabel;
    // The tooltip's script may remove it first.
    WeakWidget<AnimationWidget> mTooltip;
};
