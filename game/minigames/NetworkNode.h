#pragma once

// One node of the network puzzle: its widget (a child of the puzzle; none for a node whose
// entity is missing, which keeps the numbering of the links), the script it runs when the
// network resets, and whether a link not yet walked joins it to the current node.

#include "engine/AnimationWidget.h"
#include "game/scenes/WeakWidget.h"

#include <string>

struct NetworkNode {
    bool mReachable = false;
    std::string mResetScript;
    WeakWidget<AnimationWidget> mWidget;
};
