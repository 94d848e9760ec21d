#pragma once

// The game's board, made when the title screen finishes: it opens the main menu (through the
// "first_transition" when it joins the tree) and the in-game host, and its play-time clock is
// the selected profile's. Main thread only.

#include "engine/Board.h"

class MyBoard : public Board {
public:
    // A new main menu, shown through the screen transition.
    void OpenMainMenu() override;
    // The in-game host (EnterGame without closing anything).
    void OpenSceneMenu() override;
    // "first_transition" over a new main menu.
    void RunFirstTransition() override;
    // The selected profile's total play time; none without one.
    PlayTime* GetPlayTime() override;

    // Shows a new in-game host, the profile's play time started; with closeMenus, every menu
    // open now is closed first. False, with nothing closed or changed, when no host could be
    // made.
    bool EnterGame(bool closeMenus);
};

// The application's board, when it is the game's; null before the title screen is done.
MyBoard* GetMyBoard();
