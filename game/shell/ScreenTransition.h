#pragma once

// The switch between front-end menus: the script "transition" plays a picture of the old
// screen away over the new menu.

#include "engine/Transition.h"

class ScreenTransition : public Transition {
public:
    explicit ScreenTransition(Menu* menu) : Transition("transition", menu, false) {}
};
