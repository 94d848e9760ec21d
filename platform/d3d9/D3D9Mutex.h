#pragma once
// The lock a device shares with its resources, taken around every call. It is recursive,
// as a call may make others (a release that frees a surface, a lock that flushes). The
// draw of every small quad takes it, so a free lock costs one atomic exchange to take and
// a plain store to let go; a thread that finds it held sleeps until the holder lets go.
//
// Letting go looks for sleepers after its store, and the processor may make that look
// before the store is seen: a thread coming to sleep at that moment can find the lock
// still held while the holder finds no sleeper. So sleepers also wake on their own after a
// moment and look again; such a missed wake costs that moment, never a hang.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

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
        if (!TryTake()) Wait();
        mOwner.store(self, std::memory_order_relaxed);
        mDepth = 1;
    }

    void unlock() {
        if (--mDepth > 0) return;
        mOwner.store(0, std::memory_order_relaxed);
        mHeld.store(false, std::memory_order_release);
        if (mSleepers.load(std::memory_order_relaxed) != 0) Wake();
    }

private:
    // How long a sleeper may miss the wake above.
    static constexpr std::chrono::milliseconds kLookAgain{1};

    static std::uintptr_t Self() {
        thread_local char mark;
        return reinterpret_cast<std::uintptr_t>(&mark);
    }

    bool TryTake() {
        bool expected = false;
        return mHeld.compare_exchange_strong(expected, true, std::memory_order_acquire,
                                             std::memory_order_relaxed);
    }

    [[gnu::noinline]] void Wait() {
        // Counted before looking again, so that a holder letting go after the count is seen
        // comes to wake it; under mSleep, so that its wake cannot come between the look and
        // the sleep.
        mSleepers.fetch_add(1, std::memory_order_seq_cst);
        {
            std::unique_lock<std::mutex> sleep(mSleep);
            while (!TryTake())
                mWake.wait_for(sleep, kLookAgain);
        }
        mSleepers.fetch_sub(1, std::memory_order_relaxed);
    }

    [[gnu::noinline]] void Wake() {
        // Taking mSleep waits for a sleeper that looked before the store to be asleep.
        { std::lock_guard<std::mutex> sleep(mSleep); }
        mWake.notify_one();
    }

    std::atomic<bool> mHeld{false};
    std::atomic<int> mSleepers{0}; // threads in Wait
    std::atomic<std::uintptr_t> mOwner{0};
    int mDepth = 0; // the holder's alone
    std::mutex mSleep;
    std::condition_variable mWake;
};
