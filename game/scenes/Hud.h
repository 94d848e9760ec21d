#pragma once

// The controls over every scene, screen and minigame of play, a child of the in-game host
// (z-order 5: above the screens, below the overlays): the hint button, Map and Back (which
// share one place: Back shows while screens are open, Map otherwise), Menu, the minigame
// skip button, the bottom panel (HudPanel, which holds the inventory) and the party panel
// (CharacterSelect), which the layouts hide while a find list is centred.
//
// Presses: Menu goes back to the main menu (closing the in-game host; nothing where no board
// exists, as in the screen saver); the hint button shows one overlay, in the host, by what is
// open ("hog_hint_refilling_generic" or "hog_hint_refilled" over a hidden-object screen, by
// the recharge; "minigame_hint" over a minigame screen, its "text" the minigame's
// "<name>_help" when that text exists, else "generic_minigame_hint"; "map_hint"; else
// "scene_hint"); Back closes the open hidden-object, else minigame, else map screen; Skip asks
// ConfirmSkipMenu while a minigame is current; Map plays "open_map" and opens the map, or
// closes it when it is open. The screens are reached through their seams (GameScreens,
// GameMinigameScreen): with none installed, Map and Back do nothing and log.
//
// Map is disabled in every scene that is not an entity of the scene "map". The HUD installs
// itself as the game's HUD (GameHud) while it exists. Main thread only.

#include "engine/PassiveWidget.h"
#include "game/scenes/GameHud.h"

#include <set>
#include <string>

class CharacterSelect;
class HudButton;
class HudPanel;
class SkipButton;
class Vellumizer;

class Hud : public PassiveWidget, public GameHud {
public:
    static constexpr int kZOrder = 5;

    Hud();
    ~Hud() override;

    // While it exists and has not left the tree; else null.
    static Hud* GetCurrent();

    void RemovedFromManager(WidgetManager* manager) override;
    void ButtonPress(int id) override;

    // GameHud, for the screens.
    void PushScreen() override;
    void PopScreen() override;
    void CenterPanelLayout() override;
    void DefaultLayout() override;
    void SetHintRechargeVisible(bool visible) override;
    bool PushPanelWidget(Widget* widget, int priority) override;

    // GameHud.
    void HandleScriptEvent(const std::string& text) override;
    void OnSceneEntered(const std::string& scene) override;
    void EnableSkipButton(bool on) override;
    void ShowSkipButton() override;
    void HideSkipButton() override;
    void PushInventory(int priority) override;
    void RemovePanelContent(int priority) override;
    void SetHudVisible(bool visible) override;
    bool IsHintRecharging() override;
    void StartHintRecharge() override;
    void FinishHintRecharge() override;
    bool GetFreeRows(int* top, int* bottom) override;
    Widget* GetHudWidget() override { return this; }
    Widget* GetPanelWidget() override;
    Widget* GetMapButton() override;
    Widget* GetBackButton() override;

    Vellumizer* GetHintButton() const { return mHint; }
    HudButton* GetMap() const { return mMap; }
    HudButton* GetBack() const { return mBack; }
    HudButton* GetMenu() const { return mMenu; }
    SkipButton* GetSkipButton() const { return mSkip; }
    HudPanel* GetPanel() const { return mPanel; }
    CharacterSelect* GetParty() const { return mParty; }
    int GetScreenCount() const { return mScreenCount; }
    int GetSkipShowCount() const { return mSkipShowCount; }
    const std::set<std::string>& GetMapLocations() const { return mMapLocations; }

private:
    void PressHint();
    void PressMenu();
    void AddOverlay(const std::string& script, const std::string& text);

    // Children for the HUD's whole life.
    Vellumizer* mHint = nullptr;
    HudButton* mMap = nullptr;
    HudButton* mBack = nullptr;
    HudButton* mMenu = nullptr;
    SkipButton* mSkip = nullptr;
    HudPanel* mPanel = nullptr;
    CharacterSelect* mParty = nullptr;
    int mSkipShowCount = 0;
    int mScreenCount = 0;
    std::set<std::string> mMapLocations;
};
