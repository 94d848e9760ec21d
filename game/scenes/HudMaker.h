#pragma once

// Where the in-game host gets its HUD, which it keeps as a child for its whole life: unless a
// test installs a maker of its own, the game's Hud. Main thread only.

class Widget;

class HudMaker {
public:
    virtual ~HudMaker() = default;
    // A new HUD, not yet in the tree; null for none.
    virtual Widget* MakeHud() = 0;
};

// Null puts the game's maker back. Not owned.
void SetHudMaker(HudMaker* maker);
// The installed maker, else the game's: never null.
HudMaker* GetHudMaker();
