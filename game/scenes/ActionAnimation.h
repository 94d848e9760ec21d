#pragma once

// The overlay of a scene action of type 7: a full-screen script overlay whose script, besides
// the engine's words, changes the saved game, switches parts of the screen off and on for
// mouse input, and waits for the player to do something elsewhere (open or close the map, pick
// up an item or a party member, use an item, open a hidden-object screen, finish a minigame,
// receive new items). The waits are the script host's states 12 to 20, tested at every update
// that is not paused; when one holds, its release runs and the script goes on.
//
// Disabling a widget puts the mouse bit in its remove mask (it and all below it take no mouse
// input); forcing one puts the bit in its add mask (it takes mouse input under a disabled
// ancestor); releasing takes the bit out again. The in-game host is the top container the
// overlay stands in; the HUD, its panel and buttons, the inventory buttons and the portraits
// are looked up through their seams at every use, and a forced button or portrait is released
// only while the inventory or the party panel still shows that very widget (its id included),
// so the overlay never reaches a widget that has gone.
//
// When the overlay leaves the tree it releases every control it forced and whatever of the
// host, the HUD and the panel it disabled: an overlay that ends in the middle of a wait leaves
// nothing switched off behind it. A pick-up of an item without a button, or of a party member
// without a portrait, forces nothing, writes a line to the debug log and lets the script go
// on, as does a wait for the map to open with no Map button to open it, for an open map to
// close with no Back button to close it, or for the use of an item none of which is held: the
// overlay takes every click, so such a wait could never end. "check-state" without an entity
// answers 0 and enters nothing into the save (a line in the debug log).
//
// Main thread only.

#include "engine/OverlayAnimation.h"
#include "game/scenes/WeakWidget.h"

#include <string>

class ActionAnimation : public OverlayAnimation {
public:
    enum : int {
        kWaitMapOpen = kFirstHostWaitState, // 12
        kWaitMapClose,                      // 13
        kWaitItemsStarted,                  // 14
        kWaitItemsFinished,                 // 15
        kWaitItemPickedUp,                  // 16
        kWaitItemUsed,                      // 17
        kWaitHiddenObjectScene,             // 18
        kWaitMinigameDone,                  // 19
        kWaitCharacterPickedUp,             // 20
    };

    explicit ActionAnimation(const std::string& scriptName);

    // 1: a wait begins (or the script ended); 2: handled; 0: an engine word.
    int HandleScriptCommand(const ScriptCommand& command) override;
    // The waits.
    void Update() override;
    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;

private:
    // A widget the overlay switched: compared by address and id, never read through.
    struct Held {
        Widget* mWidget = nullptr;
        int mId = 0;
        void Set(Widget* widget);
        bool Is(const Widget* widget) const;
    };

    bool WaitIsOver();
    void ReleaseWait();
    void ForceButton(Widget* button, Held& held);
    void ReleaseForced(Widget* current, Held& held);
    void SetEntitiesForced(const std::string& name, bool triggers, bool force);
    void SwitchMouse(Widget* widget, bool disabled, bool* mine);
    Widget* Host() const { return mHost.Get(); }

    std::string mItemName;
    std::string mCharacterName;
    int mCountSnapshot = 0;
    Held mForcedButton;
    Held mForcedPortrait;
    Held mForcedMap;
    Held mForcedBack;
    WeakWidget<Widget> mHost;
    // What this overlay disabled and has not released since.
    bool mHostDisabled = false;
    bool mHudDisabled = false;
    bool mPanelDisabled = false;
};
