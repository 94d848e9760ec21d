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
    void EnableSkipButton(bool on) override {
        DebugLogLine(FormatString("no HUD: skip button not %s", on ? "enabled" : "disabled"));
    }
    void ShowSkipButton() override { DebugLogLine("no HUD: skip button not shown"); }
    void HideSkipButton() override { DebugLogLine("no HUD: skip button not hidden"); }
    void PushInventory(int priority) override {
        DebugLogLine(FormatString("no HUD panel: inventory not shown at priority %d", priority));
    }
    void RemovePanelContent(int priority) override {
        DebugLogLine(FormatString("no HUD panel: nothing of priority %d removed", priority));
    }
    void SetHudVisible(bool visible) override {
        DebugLogLine(FormatString("no HUD: not %s", visible ? "shown" : "hidden"));
    }
    // Queries answer without logging; only requests that go unfulfilled leave a line.
    bool IsHintRecharging() override { return false; }
    void StartHintRecharge() override { DebugLogLine("no HUD: the hint button does not recharge"); }
    void FinishHintRecharge() override { DebugLogLine("no HUD: no hint button to charge"); }
    // Null tells callers that there is no widget to switch on or off.
    Widget* GetHudWidget() override { return nullptr; }
    Widget* GetPanelWidget() override { return nullptr; }
    Widget* GetMapButton() override { return nullptr; }
    Widget* GetBackButton() override { return nullptr; }
    void PushScreen() override { DebugLogLine("no HUD: a screen opened uncounted"); }
    void PopScreen() override { DebugLogLine("no HUD: a screen closed uncounted"); }
    void CenterPanelLayout() override { DebugLogLine("no HUD: no panel to centre"); }
    void DefaultLayout() override { DebugLogLine("no HUD: no layout to restore"); }
    void SetHintRechargeVisible(bool visible) override {
        DebugLogLine(FormatString("no HUD: hint recharge not %s", visible ? "shown" : "hidden"));
    }
    // Returning false leaves ownership with the caller, who must still dispose of the widget; true
    // here would leak it.
    bool PushPanelWidget(Widget*, int priority) override {
        DebugLogLine(FormatString("no HUD panel: a widget of priority %d stays with its owner", priority));
        return false;
    }
};

// A static object, so the fallback needs no allocation and is never deleted by SetGameHud.
NoHud gStandIn;
GameHud* gInstalled = nullptr;

} // namespace

void SetGameHud(GameHud* hud) {
    gInstalled = hud;
}

GameHud* GetGameHud() {
    // The choice is made on each call, so a pointer kept across a SetGameHud call can name the
    // wrong HUD.
    return gInstalled != nullptr ? gInstalled : &gStandIn;
}

bool GameHud::GetFreeRows(int*, int*) {
    return false;
}

bool GameHud::HandleInventoryWord(const std::string& word) {
    // Matches whole words exactly, case included. Showing and unshowing use the same priority, so
    // "unshow-inventory" takes out what "show-inventory" put in and leaves content at other
    // priorities alone. The return value says the word was recognised, not that the panel changed.
    if (word == "show-inventory") {
        PushInventory(kScriptInventoryPriority);
        return true;
    }
    if (word == "unshow-inventory") {
        RemovePanelContent(kScriptInventoryPriority);
        return true;
    }
    return false;
}
