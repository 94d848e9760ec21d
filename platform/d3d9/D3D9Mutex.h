#pragma once
// The lock a device shares with its resources, taken around every call. It is recursive,
// as a call may make others (a release that frees a surface, a lock that flushes).
//
// The draw of every small quad takes it, and most programs make all their calls on one
// thread. So a thread that has taken it many times in a row, nobody else asking, keeps it
// between its calls (the lock is biased to it) and marks with plain stores when it is
// inside a call. Another thread that wants it clears the bias and makes every running
// thread of the process order its memory accesses (membarrier): then either that thread
// sees the holder inside, and waits for it to come out, or the holder sees the bias gone
// before it goes in, and takes the lock the usual way. Either way the asking thread then
// takes the lock over from it.
//
// Otherwise a free lock costs one atomic exchange to take and a plain store to let go.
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
    D3D9Mutex();
    D3D9Mutex(const D3D9Mutex&) = delete;
    D3D9Mutex& operator=(const D3D9Mutex&) = delete;

    void lock() {
        const std::uint64_t self = Self();
        // Only this thread ever stores its own mark, and it clears it before letting go.
        if (mOwner.load(std::memory_order_relaxed) == self) {
            ++mDepth;
            return;
        }
        if (mBias.load(std::memory_order_relaxed) == self && EnterBiased(self)) {
            mBiasHeld = true;
        } else {
            const bool waited = !TryTake();
            if (waited) Wait();
            // Under the lock: the run of takes without a wait by one thread.
            if (!waited && mLast == self) {
                ++mRun;
            } else {
                mLast = self;
                mRun = 0;
            }
            mBiasHeld = false;
        }
        mOwner.store(self, std::memory_order_relaxed);
        mDepth = 1;
    }

    void unlock() {
        if (--mDepth > 0) return;
        const std::uint64_t self = mOwner.load(std::memory_order_relaxed);
        mOwner.store(0, std::memory_order_relaxed);
        if (mBiasHeld) {
            mInside.store(false, std::memory_order_release);
            // Looked at after the store, as in EnterBiased: then the bias is seen gone
            // whenever the thread that cleared it saw this one inside.
            std::atomic_signal_fence(std::memory_order_seq_cst);
            if (mBias.load(std::memory_order_relaxed) != self) Notify(mOut);
            return;
        }
        if (mRun >= kBiasAfter && Bias(self)) return;
        mHeld.store(false, std::memory_order_release);
        if (mSleepers.load(std::memory_order_relaxed) != 0) Notify(mWake);
    }

private:
    // Takes in a row after which the lock is biased to their thread.
    static constexpr int kBiasAfter = 1024;
    // How long a sleeper may miss a wake.
    static constexpr std::chrono::milliseconds kLookAgain{1};

    // Never 0, never the same for two threads, even one that ended and a later one.
    static std::uint64_t Self() {
        thread_local std::uint64_t mark = 0;
        if (mark == 0) mark = NewMark();
        return mark;
    }
    static std::uint64_t NewMark();

    bool TryTake() {
        bool expected = false;
        return mHeld.compare_exchange_strong(expected, true, std::memory_order_acquire,
                                             std::memory_order_relaxed);
    }

    // The biased thread going in: the flag first, then the look at the bias. The processor
    // may swap them; a thread clearing the bias makes it keep them in order.
    bool EnterBiased(std::uint64_t self) {
        mInside.store(true, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (mBias.load(std::memory_order_acquire) == self) return true;
        LeaveBiased();
        return false;
    }

    // Keeps the lock held for this thread between its calls; false when the system cannot
    // order the biased thread's accesses for another thread.
    bool Bias(std::uint64_t self);
    // The lock held, the bias gone: the biased thread is not inside, and will not go in.
    void TakeOver(std::unique_lock<std::mutex>& sleep);
    void LeaveBiased();
    void Wait();
    // Wakes a thread sleeping on mWake or mOut.
    void Notify(std::condition_variable& waiting);

    std::atomic<bool> mHeld{false};   // also while biased, between the biased thread's calls
    std::atomic<bool> mInside{false}; // the biased thread is inside a call
    std::atomic<int> mSleepers{0};    // threads in Wait
    std::atomic<std::uint64_t> mOwner{0};
    std::atomic<std::uint64_t> mBias{0}; // the thread the lock is biased to, or 0
    // The holder's alone.
    int mDepth = 0;
    bool mBiasHeld = false;
    // Under the lock.
    std::uint64_t mLast = 0;
    int mRun = 0;
    std::mutex mSleep;
    std::condition_variable mWake; // sleepers
    std::condition_variable mOut;  // a thread that cleared the bias, waiting for the holder
};
