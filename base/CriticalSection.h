#pragma once

// A lock that the thread holding it may enter again (as many times as it leaves).

#include <mutex>

class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    // The lock exists from construction to destruction; these remain for callers that pair
    // them explicitly.
    void Init() {}
    void Destroy() {}

    void Enter() { mMutex.lock(); }
    void Leave() { mMutex.unlock(); }

private:
    std::recursive_mutex mMutex;
};

// Enters the section on construction (none when null) and leaves it at Release or at the
// end of the scope, whichever comes first.
class ScopedLock {
public:
    explicit ScopedLock(CriticalSection* section) : mSection(section) {
        if (mSection) {
            mSection->Enter();
            mLocked = true;
        }
    }
    explicit ScopedLock(CriticalSection& section) : ScopedLock(&section) {}
    ~ScopedLock() { Release(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

    void Release() {
        if (mLocked) {
            mLocked = false;
            mSection->Leave();
        }
    }

private:
    CriticalSection* mSection;
    bool mLocked = false;
};
