#pragma once

// One player profile: total play time, difficulty, game beaten, best time, cards and
// achievements, and two play-throughs (universes), of which the game only ever makes the
// first current; the second is kept, read and written unchanged. Main thread only, except
// that the loading thread reads the profiles file into fresh states before play begins.

#include "engine/PlayTime.h"
#include "game/shell/Universe.h"

#include <set>
#include <string>

class PlayerState {
public:
    static constexpr int kUniverseCount = 2;

    // Stores the index (0 or 1; anything else is refused) and makes that universe current.
    void SelectUniverse(int index);

    // The "state" element of the profile file.
    void ToXml(std::string& out) const;

    bool operator==(const PlayerState&) const = default;

    PlayTime mPlayTime;
    int mUniverseIndex = 0;
    Universe mUniverses[kUniverseCount];
    bool mBeat = false;
    int mExpert = -1; // -1 not chosen yet, 0 casual, 1 expert
    std::set<std::string> mCards;
    std::set<std::string> mAchievements;
    int mBestTime = 0; // the shortest finishing time in minutes; 0 for none
    int mWalkthroughPage = 1;
    bool mInstantHints = false; // not saved
};

// The selected profile's state; null while none is selected.
extern PlayerState* gCurrentPlayerState;
