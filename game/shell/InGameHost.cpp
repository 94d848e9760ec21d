/*
 * Keeps one unowned pointer that decides, at each lookup, whether an installed host or the scene
 * menu's service answers the game's requests.
 */
#include "game/shell/InGameHost.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"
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

void InGameHost::RestoreMinigamePopup(const std::string& minigame) {
    DebugLogLine(FormatString("no in-game host: minigame \"%s\" not brought back", minigame.c_str()));
}
