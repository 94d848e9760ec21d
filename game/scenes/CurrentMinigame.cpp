#include "game/scenes/CurrentMinigame.h"

namespace {
GenericScene* gCurrentMinigame = nullptr;
}

void SetCurrentMinigame(GenericScene* minigame) {
    gCurrentMinigame = minigame;
}

GenericScene* GetCurrentMinigame() {
    return gCurrentMinigame;
}
