#pragma once

// The silhouette of the item being built on the construction panel ("silhouette_<item>" at
// "construct-silhouette-x", "construct-silhouette-y"): it fades in as a construction starts and
// out when it completes, takes the mouse over its whole rectangle and shows a tooltip
// ("construct_icon_tooltip") while the mouse is over it. Main thread only.

#include "engine/DynamicWidget.h"
#include "game/scenes/WeakWidget.h"

#include <string>

class AnimationWidget;

class ConstructIcon : public DynamicWidget {
public:
    explicit ConstructIcon(const std::string& item);

    void MouseEnter() override;
    void MouseLeave() override;

    const std::string& GetItem() const { return mItem; }
    AnimationWidget* GetTooltip() const;

private:
    std::string mItem;
    // Its script may end it first.
    WeakWidget<AnimationWidget> mTooltip;
};
