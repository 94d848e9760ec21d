#pragma once

// One link of the network puzzle: the two nodes it joins (0-based, either way round), whether
// it has been walked, and the line drawn along it (a child of the puzzle; none when its entity
// is missing, and the link is still walked).

#include "engine/DynamicWidget.h"
#include "game/scenes/WeakWidget.h"

struct NetworkLink {
    bool mWalked = false;
    int mFirst = 0;
    int mSecond = 0;
    WeakWidget<DynamicWidget> mWidget;
};
