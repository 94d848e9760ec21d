#pragma once

// One valve of the pressure puzzle: while open it adds its pressure to the total the needle
// shows. Its widget (a child of the puzzle, with the valve's light inside it) runs the open
// and close scripts. Main thread only.

#include "engine/AnimationWidget.h"
#include "game/scenes/WeakWidget.h"

#include <string>

struct PressureValve {
    bool mOpen = false;
    int mPressure = 0;
    std::string mOnScript;  // run as the valve opens
    std::string mOffScript; // run as it closes
    WeakWidget<AnimationWidget> mWidget;
};
