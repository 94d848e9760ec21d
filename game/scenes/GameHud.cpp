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
    Widget* GetHudWidget() override { return nullptr; }
    Widget* GetPanelWidget() override { return nullptr; }
    Widget* GetMapButton() override { return nullptr; }
    Widget* GetBackButton() override { return nullptr; }
    void PushPanelInventory(int priority) override {
        DebugLogLine(FormatString("no HUD: the inventory not shown at priority %d", priority));
    }
    void RemovePanelContent(int priority) override {
        DebugLogLine(FormatString("no HUD: no panel content at priority %d to take away", priority));
    }
    void FinishHintRecharge() override { DebugLogLine("no HUD: no hint button to charge"); }
};

NoHud gStandIn;
GameHud* gInstalled = nullptr;

} // namespace

void SetGameHud(GameHud* hud) {
    gInstalled = hud;
}

GameHud* GetGameHud() {
    return gInstalled != nullptr ? gInstalled : &gStandIn;
}
