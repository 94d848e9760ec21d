#pragma once

// The find list of a hidden-object screen that is not list-based: the instance's "find-text"
// counting down the listed objects not found yet.
//
// Only the listed objects count: a candidate that another screen of the same picture listed
// first is not on this screen's list and cannot be found here, so counting it too would leave
// the screen with a number that never reaches 0.
//
// Main thread only.

#include "game/scenes/HudCountdownList.h"

struct HiddenObjectInstance;

class HiddenObjectTypeList : public HudCountdownList {
public:
    // Reads the instance's progress in the current universe (entered when absent).
    explicit HiddenObjectTypeList(const HiddenObjectInstance& instance);
};
