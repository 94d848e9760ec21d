#pragma once

// What the scenes tell the HUD: the script signals of their entities and scripts ("hide-hud",
// "show-hud", ...) and the name of each scene entered. The HUD installs itself while it
// exists; until then the stand-in writes one line to the debug log per call. Main thread only.

#include <string>

class GameHud {
public:
    virtual ~GameHud() = default;
    virtual void HandleScriptEvent(const std::string& text) = 0;
    virtual void OnSceneEntered(const std::string& scene) = 0;
};

// Null puts the stand-in back. Not owned.
void SetGameHud(GameHud* hud);
// The installed HUD, else the stand-in: never null.
GameHud* GetGameHud();
