/*
 * Holds one unowned pointer, which the setter overwrites without any check.
 */
#include "game/scenes/CurrentMinigame.h"

namespace {
Minigame* gCurrentMinigame = nullptr;
}

void SetCurrentMinigame(Minigame* minigame) {
    gCurrentMinigame = minigame;
}

Minigame* GetCurrentMinigame() {
    return gCurrentMinigame;
}
