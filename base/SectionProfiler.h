#pragma once

// The profiler behind the debug key F2: measures the time between Start and Stop on the
// processor's clock. Any thread; guarded by its own lock.

#include "base/CriticalSection.h"

#include <cstdint>
#include <string>

// Ticks per second of the clock the profiler reads (0 when there is none).
std::int64_t CalibrateCpuClock();

class SectionProfiler {
public:
    void Start();
    void Stop();
    bool IsActive();
    // "Total Time: %.2f\n" with the milliseconds of the last Start..Stop.
    std::string Report();

private:
    CriticalSection mLock;
    bool mActive = false;
    std::int64_t mStartStamp = 0;
    double mTotalMs = 0.0;
    std::int64_t mTicksPerSecond = 0; // 0 = not measured yet
};

// The program's one profiler.
extern SectionProfiler gSectionProfiler;
