#pragma once

// A millisecond stopwatch on the system's monotonic clock. Unguarded: one thread at a time.

#include <cstdint>

class HighResTimer {
public:
    void Start();
    // Freezes the elapsed time: later reads return the value taken here.
    void Stop();
    // While running, the time since Start; afterwards the value frozen by Stop (0 before any
    // Start).
    double GetElapsedMs();
    bool IsRunning() const { return mRunning; }

private:
    void Refresh();

    std::int64_t mStartCount = 0;
    double mElapsedMs = 0.0;
    bool mRunning = false;
};

// The program's one shared timer.
extern HighResTimer gHighResTimer;
