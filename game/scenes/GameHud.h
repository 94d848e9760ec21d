#pragma once

// What the scenes, minigames, the in-game host and the action overlays tell and ask of the
// HUD: the script signals of their entities and scripts ("hide-hud", "show-hud", ...), the name
// of each scene entered, the minigame skip button (enabled or not, and shown by a count: every
// minigame that shows counts once up and once down), the HUD panel's content by priority (a
// minigame not started yet puts the inventory there at 1, so items can be used on its
// entities; an action script at 5), and the whole HUD hidden while a cut-scene plays; the hint
// button's recharge, which hidden-object pictures ask about and start and a debug code ends;
// and the HUD's widgets that action scripts switch off and on for mouse input (the HUD itself,
// its panel, the Map and Back buttons). The HUD installs itself while it exists; until then the
// stand-in has no widgets, writes one line to the debug log per call and changes nothing. Main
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

    // On: the minigame shown may be skipped (the button counts down before it takes presses).
    virtual void EnableSkipButton(bool on) = 0;
    // The show count up or down; the button shows while it is above 0 and it is enabled.
    virtual void ShowSkipButton() = 0;
    virtual void HideSkipButton() = 0;
    // The inventory into the HUD panel at the priority; the priority's content out of it (an
    // absent one is ignored).
    virtual void PushInventory(int priority) = 0;
    virtual void RemovePanelContent(int priority) = 0;
    // The action scripts' "show-inventory" and "unshow-inventory": the inventory into the panel
    // at kScriptInventoryPriority and out again. False for any other word.
    bool HandleInventoryWord(const std::string& word);
    virtual void SetHudVisible(bool visible) = 0;
    // The hint button: whether it recharges, its recharge started by a hint, and ended at once.
    virtual bool IsHintRecharging() = 0;
    virtual void StartHintRecharge() = 0;
    virtual void FinishHintRecharge() = 0;

    // The rows of the screen that the HUD leaves free, in screen coordinates: from the foot of
    // the hint button's picture down to the top of the bar, or of the build bar while a
    // construction shows it, or of the party's portraits where they stand higher. False
    // (nothing written) where no HUD says.
    virtual bool GetFreeRows(int* top, int* bottom);

    // The HUD's widgets; null for none. Looked up at every use: they may go at any time.
    virtual Widget* GetHudWidget() = 0;
    virtual Widget* GetPanelWidget() = 0;
    virtual Widget* GetMapButton() = 0;
    virtual Widget* GetBackButton() = 0;

    // What the screens tell the HUD. A screen joining counts up (Back shows in place of Map)
    // and its close counts down. The layouts: the panel centred for a find list (the skip
    // button lower, the party panel hidden), or back in its usual place. The hint button's
    // recharge display is shown while a hidden-object find list is up. A widget for the panel
    // at a priority: true when the panel took it (and owns it from then on); false leaves it
    // with the caller.
    virtual void PushScreen() = 0;
    virtual void PopScreen() = 0;
    virtual void CenterPanelLayout() = 0;
    virtual void DefaultLayout() = 0;
    virtual void SetHintRechargeVisible(bool visible) = 0;
    virtual bool PushPanelWidget(Widget* widget, int priority) = 0;
};

// Null puts the stand-in back. Not owned.
void SetGameHud(GameHud* hud);
// The installed HUD, else the stand-in: never null.
GameHud* GetGameHud();
