#include "game/scenes/MinigameFactory.h"

#include "game/minigames/MinigameTypes.h"

namespace {
MinigameFactory* gInstalled = nullptr;
}

void SetMinigameFactory(MinigameFactory* factory) {
    gInstalled = factory;
}

MinigameFactory* GetMinigameFactory() {
    return gInstalled != nullptr ? gInstalled : &MinigameTypes::Instance();
}
