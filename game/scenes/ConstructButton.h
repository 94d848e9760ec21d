#pragma once

// One component of the item being built, on the construction panel: its icon in the middle of
// a button the size of an inventory button, the number still missing when more than one is,
// and the tick ("itemFound") over a faded icon once all have arrived. For a casual player a
// missing component is drawn grey unless the current scene can still give it, in which case a
// highlight ("construct_icon_highlight") plays under its icon in colour, while no popup or full
// screen is open; a tooltip ("construct_button_tooltip") tells which. An expert sees neither
// grey, highlight nor tooltip. Main thread only.

#include "engine/PassiveWidget.h"
#include "game/scenes/WeakWidget.h"

#include <memory>
#include <string>

class AnimationWidget;

class ConstructButton : public PassiveWidget {
public:
    ConstructButton(int x, int y, const std::string& component, int needed);
    ~ConstructButton() override;

    void Draw(Graphics* g) override;
    void UpdateSelf() override;
    void MouseEnter() override;
    void MouseLeave() override;

    const std::string& GetComponent() const { return mComponent; }
    int GetNeeded() const { return mNeeded; }
    // The needed count less what the universe has collected (never below 0).
    int Remaining() const;
    Image* GetGreyIcon() const { return mGreyIcon.get(); }
    // While they are in the tree.
    AnimationWidget* GetHighlight() const;
    AnimationWidget* GetTooltip() const;

private:
    std::string mComponent;
    int mNeeded = 1;
    Image* mIcon = nullptr; // not owned
    std::unique_ptr<Image> mGreyIcon;
    Image* mTick = nullptr; // not owned
    int mIconX = 0;
    int mIconY = 0;
    int mTickX = 0;
    int mTickY = 0;
    // Their scripts may end them first.
    WeakWidget<AnimationWidget> mHighlight;
    WeakWidget<AnimationWidget> mTooltip;
};
