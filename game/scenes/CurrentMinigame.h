#pragma once

// The current minigame: the one the rest of the game reaches (the actions of its own entities
// refresh it, action scripts switch its triggers and objects and wait for its end, the
// inventory drops items on it, the HUD skips it). Every minigame makes itself current when it
// is built, so the most recently built one is named, and clears itself when it leaves the
// widget tree or is deleted, only while it is still the one named. Main thread only.

#include "game/minigames/Minigame.h"

// Not owned; null clears.
void SetCurrentMinigame(Minigame* minigame);
// Null while no minigame is current.
Minigame* GetCurrentMinigame();
