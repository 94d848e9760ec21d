#pragma once

// A gate of the network puzzle: the look of a scene object of the puzzle (not owned; the
// object replaces it when its state changes) and the script it plays when the network is
// complete.

#include "engine/AnimationWidget.h"
#include "game/scenes/WeakWidget.h"

#include <string>

struct NetworkDoor {
    std::string mAnimation;
    WeakWidget<AnimationWidget> mWidget;
};
