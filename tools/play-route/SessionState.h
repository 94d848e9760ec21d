#pragma once

// What a session of the game (a process of its own, started for the route and again after
// each "restart") and the route player's own process share, in memory mapped into both. Its
// atomics are lock-free, so they work across the two processes.

#include <atomic>

struct SessionState {
    enum Outcome : int {
        kPlaying = 0,
        kFinished = 1, // the route's last step held, or it quit
        kRestart = 2,  // the game ended for a "restart": the next session goes on
        kFailed = 3,   // a step failed, and the report is out
    };

    std::atomic<int> mOutcome{kPlaying};
    std::atomic<int> mPosition{0};       // in the plan, of the step being played
    std::atomic<int> mNext{0};           // where the next session starts, after a restart
    std::atomic<int> mUpdates{0};        // the session's updates so far
    std::atomic<int> mStepsPlayed{0};    // in all sessions
    std::atomic<int> mShots{0};          // pictures of the tour, in all sessions
    std::atomic<int> mUnloggedSaves{0};  // saves no chapter's start followed, with --log
    std::atomic<int> mLayoutFindings{0}; // with --check-layout, in all sessions
    std::atomic<long long> mAlive{0};    // the monotonic clock's milliseconds at the last sign of life

    static_assert(std::atomic<int>::is_always_lock_free && std::atomic<long long>::is_always_lock_free);
};
