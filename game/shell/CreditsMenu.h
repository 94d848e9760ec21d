#pragma once

// The credits (the script "credits"), opened from the main menu and when the game has been
// finished. Opening them saves the profiles; their script shows the variables "time" (the
// profile's total play time through the text "elapsed_time") and "version".

#include "game/shell/AmbientSceneMenu.h"

class CreditsMenu : public AmbientSceneMenu {
public:
    CreditsMenu();
};
