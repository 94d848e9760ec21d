#pragma once

// What a minigame asks of the popup that hosts it (the minigame screen): whether one is open,
// its close with the minigame's effects applied once the close has played, and a next
// minigame built into the same screen in place of the one that finished. The minigame screens
// install this while they exist. Until then no screen is open, and the stand-in's close applies
// the effects at once (nothing may be lost) and its load makes nothing, each with one line in
// the debug log. Main thread only.

#include "game/shell/SceneDefinitions.h"

#include <vector>

struct MinigameSceneRecord;
class Minigame;
class Widget;

class GameMinigameScreen {
public:
    virtual ~GameMinigameScreen() = default;
    // The open minigame screen's widget, in the tree; null while none is open.
    virtual Widget* GetOpenScreen() = 0;
    // Closes the open screen ("screen_complete"); the effects (null for none, owned by the
    // definitions) go to the current universe, with a refresh, when the close has ended.
    virtual void CloseTo(const std::vector<EntityEffect>* effects) = 0;
    // The minigame of the record built into the open screen, placed and added to it; null when
    // none was made.
    virtual Minigame* LoadMinigame(const MinigameSceneRecord& definition) = 0;
};

// Null puts the stand-in back. Not owned.
void SetGameMinigameScreen(GameMinigameScreen* screen);
// The installed screens, else the stand-in: never null.
GameMinigameScreen* GetGameMinigameScreen();
