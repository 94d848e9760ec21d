#pragma once

// The two front-end menus the main menu's links open besides its own: the options dialog
// ("options") and the player select ("player-select-link"). Their menus install the maker;
// until then a stand-in logs one line for each menu asked for and makes none, so the menu
// whose link was pressed stays. Main thread only.

class Menu;

class FrontEndMenuMaker {
public:
    virtual ~FrontEndMenuMaker() = default;

    // A new menu, not shown yet (the caller shows it with Menu::Show), or null.
    virtual Menu* MakeOptionsMenu() = 0;
    virtual Menu* MakePlayerSelectMenu() = 0;

    // Not owned; null puts the stand-in back.
    static void Set(FrontEndMenuMaker* maker);
    static FrontEndMenuMaker& Get();
};
