#include "game/shell/InGameHost.h"

#include "game/shell/SceneMenu.h"

namespace {
InGameHost* gInstalled = nullptr;
}

void SetInGameHost(InGameHost* host) {
    gInstalled = host;
}

InGameHost* GetInGameHost() {
    return gInstalled != nullptr ? gInstalled : &SceneMenu::Service();
}
