#pragma once

// A HUD that answers every call with nothing: no widgets, no panel, never recharging. Headless
// games put it in the seam; a fake that records or shows something overrides those calls only.

#include "game/scenes/GameHud.h"

#include <string>

class QuietGameHud : public GameHud {
public:
    void HandleScriptEvent(const std::string&) override {}
    void OnSceneEntered(const std::string&) override {}
    void EnableSkipButton(bool) override {}
    void ShowSkipButton() override {}
    void HideSkipButton() override {}
    void PushInventory(int) override {}
    void RemovePanelContent(int) override {}
    void SetHudVisible(bool) override {}
    bool IsHintRecharging() override { return false; }
    void StartHintRecharge() override {}
    void FinishHintRecharge() override {}
    Widget* GetHudWidget() override { return nullptr; }
    Widget* GetPanelWidget() override { return nullptr; }
    Widget* GetMapButton() override { return nullptr; }
    Widget* GetBackButton() override { return nullptr; }
    void PushScreen() override {}
    void PopScreen() override {}
    void CenterPanelLayout() override {}
    void DefaultLayout() override {}
    void SetHintRechargeVisible(bool) override {}
    // Left with the caller, as a HUD without a panel does.
    bool PushPanelWidget(Widget*, int) override { return false; }
};
