#pragma once

// A minigame with no puzzle of its own, for tests that only need one to be current: it
// builds nothing at setup, owns its record, and can be put in any state without the solved
// path.

#include "game/minigames/Minigame.h"
#include "game/shell/MinigameDefinitions.h"

#include <string>

// Holds the record; a base before the minigame, so it is built before the minigame reads it.
struct StubMinigameRecord {
    MinigameSceneRecord mRecord;
};

class StubMinigame : private StubMinigameRecord, public Minigame {
public:
    explicit StubMinigame(const std::string& type) : StubMinigameRecord{Make(type)}, Minigame(mRecord) {}
    void Setup() override {}
    void SetState(MinigameState state) { mState = state; }

private:
    static MinigameSceneRecord Make(const std::string& type) {
        MinigameSceneRecord record;
        record.mName = "stub";
        record.mMinigame = type;
        return record;
    }
};
