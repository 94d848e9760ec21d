#pragma once

// A minigame that is only a picture with scene objects (type key "inv-puzzle"): the player
// works on it with items through its entities' ordinary interactions, whose effects at last
// set the minigame's own entity state to "start"; it then completes at once, after its
// "pause", applying its record's effects. It keeps no progress and is never skipped. Main
// thread only.

#include "game/minigames/Minigame.h"

class InvPuzzle : public Minigame {
public:
    explicit InvPuzzle(const MinigameSceneRecord& definition);

    // Reports solved at once.
    void Setup() override;
    bool IsSkippable() override;
};
