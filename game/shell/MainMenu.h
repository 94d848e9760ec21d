#pragma once

// The main menu: the script "main_menu", from which the player plays, opens the options, the
// player select and the credits, or quits.

#include "game/shell/AmbientSceneMenu.h"

class MainMenu : public AmbientSceneMenu {
public:
    MainMenu() : AmbientSceneMenu("main_menu") {}
};
