#pragma once

// The two front-end menus the main menu's links open besides its own: the options dialog
// ("options") and the player select ("player-select-link"). By default these are
// OptionsMenu and PlayerSelectMenu; tests install makers of their own. Main thread only.

class Menu;

class FrontEndMenuMaker {
public:
    virtual ~FrontEndMenuMaker() = default;

    // A new menu, not shown yet (the caller shows it with Menu::Show), or null for none, in
    // which case the menu whose link was pressed stays.
    virtual Menu* MakeOptionsMenu() = 0;
    virtual Menu* MakePlayerSelectMenu() = 0;

    // Not owned; null puts the game's own menus back.
    static void Set(FrontEndMenuMaker* maker);
    static FrontEndMenuMaker& Get();
};
