#pragma once

// One note of a wave of the note puzzle: the bell note it stands for, the wave it belongs to,
// and its two pictures on the staff, both children of the puzzle made when the wave is built:
// the dark one, and the lit one above it that shows once the note is played.

#include "engine/AnimationWidget.h"
#include "game/scenes/WeakWidget.h"

#include <string>

struct StaffNote {
    int mWave = 0;
    std::string mNote;
    WeakWidget<AnimationWidget> mStaff;
    WeakWidget<AnimationWidget> mPlay;
};
