#pragma once

// The clock the game reads under the route player, installed as the platform's time source
// before the application starts. It stands at the start value and moves by exactly one
// update period with every update of the main loop; a sleep of the main thread moves it on
// instead of waiting, as far as the time of the next update at most, so the loop comes to
// its next update at once and a wait of 30 game seconds costs no real time. Other threads
// read it too and really sleep.
//
// While a loader works (the hold answers true) the clock stands still and the main thread's
// sleeps really wait, in steps of a millisecond or two: loading then takes no game time at
// all, and every run reaches each update with the same game behind it, however long the
// loader took.

#include "platform/win32/WinTypes.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

class VirtualClock {
public:
    VirtualClock(DWORD start, int updatePeriod);
    ~VirtualClock();
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    // The platform's clock and sleep from now on (until the clock goes).
    void Install();

    DWORD Now() const { return mNow; }
    // Main thread: one update of the main loop is done.
    void Updated();
    // Main thread, before the first update: the application's own period.
    void SetUpdatePeriod(int milliseconds);
    // Main thread: how far a sleep may move the clock past the last update (the loop's frame
    // time when that is longer than an update period).
    void SetMostAhead(int milliseconds) { mMostAhead = milliseconds; }

    // Main thread, asked at each of its sleeps: time stands still while it answers true.
    std::function<bool()> mHold;
    // Main thread, at each real wait of a held sleep.
    std::function<void()> mWhileHeld;
    // Real time the main thread has waited in held sleeps; taken and reset.
    std::chrono::steady_clock::duration TakeHeldTime();

private:
    void Sleep(DWORD milliseconds);

    std::atomic<DWORD> mNow;
    DWORD mLastUpdate; // main thread
    int mPeriod;
    int mMostAhead;
    std::thread::id mMainThread;
    std::chrono::steady_clock::duration mHeldTime{}; // main thread
    bool mInstalled = false;
};
