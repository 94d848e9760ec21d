#pragma once

// What the scenes tell the HUD: the script signals of their entities and scripts ("hide-hud",
// "show-hud", ...) and the name of each scene entered; and what a hidden-object picture asks of
// it: whether the hint button recharges, its recharge started by a hint, and the inventory
// shown in the HUD panel while the picture waits for its activation item. The HUD installs
// itself while it exists; until then the stand-in writes one line to the debug log per call
// and answers that nothing recharges. Main thread only.

#include <string>

class GameHud {
public:
    virtual ~GameHud() = default;
    virtual void HandleScriptEvent(const std::string& text) = 0;
    virtual void OnSceneEntered(const std::string& scene) = 0;

    // The hint button. A HUD that does not override these behaves as the stand-in.
    virtual bool IsHintRecharging();
    virtual void StartHintRecharge();
    // The HUD panel shows the inventory at that priority (1: pushed for a screen).
    virtual void PushInventory(int priority);
};

// Null puts the stand-in back. Not owned.
void SetGameHud(GameHud* hud);
// The installed HUD, else the stand-in: never null.
GameHud* GetGameHud();
