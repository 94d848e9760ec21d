/*
 * Moves game time from two sides: Updated advances the last update's mark by one period and pulls
 * the clock up to it, while Sleep pushes the clock ahead of that mark, up to a limit.
 */
#include "tools/play-route/VirtualClock.h"

#include "platform/win32/WinBase.h"

#include <algorithm>

VirtualClock::VirtualClock(DWORD start, int updatePeriod)
    : mNow(start), mLastUpdate(start), mPeriod(std::max(updatePeriod, 1)), mMostAhead(4 * mPeriod),
      mMainThread(std::this_thread::get_id()) {}

VirtualClock::~VirtualClock() {
    // The installed functions capture this, so they must not outlive the clock.
    if (mInstalled) SetTimeSourceForTesting(nullptr, nullptr);
}

void VirtualClock::Install() {
    SetTimeSourceForTesting([this] { return Now(); }, [this](DWORD milliseconds) { Sleep(milliseconds); });
    mInstalled = true;
}

void VirtualClock::SetUpdatePeriod(int milliseconds) {
    mPeriod = std::max(milliseconds, 1);
    // Overwrites an earlier SetMostAhead, so call that afterwards.
    mMostAhead = 4 * mPeriod;
}

void VirtualClock::Updated() {
    // The signed difference keeps the comparison right when the 32-bit time wraps.
    mLastUpdate += static_cast<DWORD>(mPeriod);
    // A sleep may have taken the clock there already.
    if (static_cast<int32_t>(mNow.load() - mLastUpdate) < 0) mNow = mLastUpdate;
}

std::chrono::steady_clock::duration VirtualClock::TakeHeldTime() {
    const auto held = mHeldTime;
    mHeldTime = {};
    return held;
}

void VirtualClock::Sleep(DWORD milliseconds) {
    if (std::this_thread::get_id() != mMainThread) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    if (mHold && mHold()) {
        const auto from = std::chrono::steady_clock::now();
        // Short waits let the hold be asked again soon; even a sleep of 0 waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<DWORD>(milliseconds, 1, 2)));
        mHeldTime += std::chrono::steady_clock::now() - from;
        if (mWhileHeld) mWhileHeld();
        return;
    }
    // With period 10, limit 40 and both times at 1000, a sleep of 100 stops at 1040. After the
    // next update the mark is 1010 and the clock still 1040, leaving room for 10.
    const DWORD limit = mLastUpdate + static_cast<DWORD>(std::max(mMostAhead, mPeriod));
    const DWORD now = mNow;
    const int32_t room = static_cast<int32_t>(limit - now);
    if (room > 0) mNow = now + std::min<DWORD>(milliseconds, static_cast<DWORD>(room));
    // A thread the main one waits for gets the processor.
    std::this_thread::yield();
}
