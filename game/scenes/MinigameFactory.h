#pragma once

// Where a scene gets the minigame embedded in a scene-state (CreateMinigame): the minigame
// factory installs itself. Until then the stand-in writes one line to the debug log and makes
// none. Main thread only.

struct MinigameSceneRecord;
class GenericScene;

class MinigameFactory {
public:
    virtual ~MinigameFactory() = default;
    // A new minigame of the class the record's type word names, not yet in the tree; null when
    // the word names none.
    virtual GenericScene* CreateMinigame(const MinigameSceneRecord& definition) = 0;
};

// Null puts the stand-in back. Not owned.
void SetMinigameFactory(MinigameFactory* factory);
// The installed factory, else the stand-in: never null.
MinigameFactory* GetMinigameFactory();
