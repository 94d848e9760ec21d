/*
 * Measures milliseconds between two readings of a monotonic nanosecond counter, refreshed at each
 * query while running.
 */
#include "base/HighResTimer.h"

#include <time.h>

namespace {
constexpr std::int64_t kCountsPerSecond = 1000000000;

std::int64_t ReadCounter() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * kCountsPerSecond + ts.tv_nsec;
}
} // namespace

HighResTimer gHighResTimer;

void HighResTimer::Start() {
    mRunning = true;
    mStartCount = ReadCounter();
}

void HighResTimer::Stop() {
    // Must come before the flag is cleared: Refresh does nothing on a stopped timer.
    Refresh();
    mRunning = false;
}

double HighResTimer::GetElapsedMs() {
    if (mRunning) Refresh();
    return mElapsedMs;
}

void HighResTimer::Refresh() {
    if (!mRunning) return;
    mElapsedMs =
        static_cast<double>(ReadCounter() - mStartCount) * 1000.0 / static_cast<double>(kCountsPerSecond);
}
