#include "base/SectionProfiler.h"

#include "base/Utilities.h"

#include <time.h>

namespace {
// The processor's time-stamp counter is stood in for by the monotonic clock in nanoseconds,
// whose rate is known and steady, so it needs no measuring against another clock.
constexpr std::int64_t kStampsPerSecond = 1000000000;

std::int64_t ReadTimeStamp() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * kStampsPerSecond + ts.tv_nsec;
}
} // namespace

SectionProfiler gSectionProfiler;

std::int64_t CalibrateCpuClock() {
    return kStampsPerSecond;
}

void SectionProfiler::Start() {
    ScopedLock lock(mLock);
    mTotalMs = 0.0;
    mActive = true;
    mStartStamp = ReadTimeStamp();
}

void SectionProfiler::Stop() {
    ScopedLock lock(mLock);
    const std::int64_t stamp = ReadTimeStamp();
    mActive = false;
    if (mTicksPerSecond == 0) {
        mTicksPerSecond = CalibrateCpuClock();
        if (mTicksPerSecond <= 0) mTicksPerSecond = 1;
    }
    mTotalMs = static_cast<double>(stamp - mStartStamp) * 1000.0 / static_cast<double>(mTicksPerSecond);
}

bool SectionProfiler::IsActive() {
    ScopedLock lock(mLock);
    return mActive;
}

std::string SectionProfiler::Report() {
    ScopedLock lock(mLock);
    return FormatString("Total Time: %.2f\n", mTotalMs);
}
