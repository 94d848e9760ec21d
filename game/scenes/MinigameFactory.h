#pragma once

// Where minigames are made from their records (CreateMinigame): by a minigame screen for its
// popup, by a scene for the minigame embedded in a scene-state. Unless a test installs its
// own, the factory is the game's table of minigame classes (MinigameTypes), which builds the
// class the record's type word names. Main thread only.

struct MinigameSceneRecord;
class Minigame;

class MinigameFactory {
public:
    virtual ~MinigameFactory() = default;
    // A new minigame of the class the record's type word names, not yet in the tree; null when
    // the word names none (or no class of it exists yet).
    virtual Minigame* CreateMinigame(const MinigameSceneRecord& definition) = 0;
};

// Null puts the game's table back. Not owned.
void SetMinigameFactory(MinigameFactory* factory);
// The installed factory, else the game's table: never null.
MinigameFactory* GetMinigameFactory();
