#pragma once
// The lock a device shares with its resources, taken around every call. It is recursive,
// as a call may make others (a release that frees a surface, a lock that flushes). The
// draw of every small quad takes it, so taking a free lock is one atomic exchange and a
// few plain instructions; a thread that finds it held sleeps until the holder lets go.

#include <atomic>
#include <cstdint>

class D3D9Mutex {
public:
    D3D9Mutex() = default;
    D3D9Mutex(const D3D9Mutex&) = delete;
    D3D9Mutex& operator=(const D3D9Mutex&) = delete;

    void lock() {
        const std::uintptr_t self = Self();
        // Only this thread ever stores its own mark, and it clears it before letting go.
        if (mOwner.load(std::memory_order_relaxed) == self) {
            ++mDepth;
            return;
        }
        int expected = kFree;
        if (!mState.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                            std::memory_order_relaxed))
            Wait();
        mOwner.store(self, std::memory_order_relaxed);
        mDepth = 1;
    }

    void unlock() {
        if (--mDepth > 0) return;
        mOwner.store(0, std::memory_order_relaxed);
        // Ordered before notify_one's own look for sleepers, so that none is missed.
        if (mState.exchange(kFree, std::memory_order_seq_cst) == kWaited) mState.notify_one();
    }

private:
    static constexpr int kFree = 0, kHeld = 1, kWaited = 2; // kWaited: a thread may sleep on it

    static std::uintptr_t Self() {
        thread_local char mark;
        return reinterpret_cast<std::uintptr_t>(&mark);
    }

    void Wait() {
        // Marked as waited for before sleeping, so that the holder wakes a sleeper.
        while (mState.exchange(kWaited, std::memory_order_acquire) != kFree)
            mState.wait(kWaited, std::memory_order_relaxed);
    }

    std::atomic<int> mState{kFree};
    std::atomic<std::uintptr_t> mOwner{0};
    int mDepth = 0; // the holder's alone
};
