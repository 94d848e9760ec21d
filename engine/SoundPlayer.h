#pragma once

#include <map>

class KivoAppBase;
class SoundInstance;

// The application's convenience layer over its sound manager: a repeat guard that keeps a
// sound id from starting again within a number of updates, and looping sounds shared by
// several owners, which stop when the last owner lets go. Main thread only.
class SoundPlayer {
public:
    struct Loop {
        SoundInstance* mInstance; // owned by the sound manager
        int mRefCount;
    };

    explicit SoundPlayer(KivoAppBase* app);
    // The looping instances stay with the sound manager, which deletes them with its slots.
    virtual ~SoundPlayer();

    // Once per application update.
    void Update();
    // Plays the id once unless it was started within the last minUpdates updates (0: not
    // twice in one update).
    void Play(int soundId, int minUpdates);
    // The id's loop with one more owner, or null when no instance could be had.
    Loop* StartLoop(int soundId);
    // One owner fewer; the last one stops the loop.
    void StopLoop(int soundId);

    int GetUpdateCount() const { return mUpdateCount; }

private:
    KivoAppBase* mApp;              // not owned; gives the sound manager
    std::map<int, int> mLastPlayed; // sound id -> update of its last start by Play
    std::map<int, Loop> mLoops;     // sound id -> its looping instance
    int mUpdateCount = 0;
};
