#pragma once

// What the scenes, the in-game host and the action overlays ask of the HUD: the script signals
// of their entities and scripts ("hide-hud", "show-hud", ...), the name of each scene entered,
// the HUD's widgets that action scripts switch off and on for mouse input (the HUD itself,
// its panel, the Map and Back buttons), the inventory shown in the panel for a script, and the
// hint button's recharge ended by a debug code. The HUD installs itself while it exists; until
// then the stand-in has no widgets and writes one line to the debug log per request. Main
// thread only.

#include <string>

class Widget;

class GameHud {
public:
    // The priority at which an action script shows the inventory in the panel.
    static constexpr int kScriptInventoryPriority = 5;

    virtual ~GameHud() = default;
    virtual void HandleScriptEvent(const std::string& text) = 0;
    virtual void OnSceneEntered(const std::string& scene) = 0;

    // The HUD's widgets; null for none. Looked up at every use: they may go at any time.
    virtual Widget* GetHudWidget() = 0;
    virtual Widget* GetPanelWidget() = 0;
    virtual Widget* GetMapButton() = 0;
    virtual Widget* GetBackButton() = 0;
    // The inventory shown in the panel at that priority, and taken away again.
    virtual void PushPanelInventory(int priority) = 0;
    virtual void RemovePanelContent(int priority) = 0;
    // The hint button is charged at once.
    virtual void FinishHintRecharge() = 0;
};

// Null puts the stand-in back. Not owned.
void SetGameHud(GameHud* hud);
// The installed HUD, else the stand-in: never null.
GameHud* GetGameHud();
