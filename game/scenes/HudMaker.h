#pragma once

// Where the in-game host gets its HUD, which it keeps as a child for its whole life: the HUD
// class installs a maker. Until one is installed, the stand-in writes one line to the debug
// log and makes none, and the host plays without a HUD. Main thread only.

class Widget;

class HudMaker {
public:
    virtual ~HudMaker() = default;
    // A new HUD, not yet in the tree; null for none.
    virtual Widget* MakeHud() = 0;
};

// Null puts the stand-in back. Not owned.
void SetHudMaker(HudMaker* maker);
// The installed maker, else the stand-in: never null.
HudMaker* GetHudMaker();
