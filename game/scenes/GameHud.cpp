#include "game/scenes/GameHud.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"

namespace {

class NoHud : public GameHud {
public:
    void HandleScriptEvent(const std::string& text) override {
        DebugLogLine(FormatString("no HUD: script event \"%s\" not handled", text.c_str()));
    }
    void OnSceneEntered(const std::string& scene) override {
        DebugLogLine(FormatString("no HUD: scene \"%s\" entered", scene.c_str()));
    }
};

NoHud gStandIn;
GameHud* gInstalled = nullptr;

} // namespace

bool GameHud::IsHintRecharging() {
    return false;
}

void GameHud::StartHintRecharge() {
    DebugLogLine("no HUD: the hint button does not recharge");
}

void GameHud::PushInventory(int priority) {
    DebugLogLine(FormatString("no HUD: the inventory is not shown at priority %d", priority));
}

void SetGameHud(GameHud* hud) {
    gInstalled = hud;
}

GameHud* GetGameHud() {
    return gInstalled != nullptr ? gInstalled : &gStandIn;
}
