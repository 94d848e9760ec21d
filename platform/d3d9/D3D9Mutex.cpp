#include "platform/d3d9/D3D9Mutex.h"

#include <mutex>
#include <thread>

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// The process's registration for the barrier: unknown yet, done, or not to be had.
enum Registration { kAsked, kWorks, kFails };
std::atomic<int> gRegistration{kAsked};

// Registering waits for every processor to pass a quiet point, tens of milliseconds on a busy
// machine: made in a frame, the first lock that came to be biased had cost that frame as
// much. So the first lock asks for it on a thread of its own, and no lock is biased before
// it is done.
void RegisterBarrier() {
#if defined(__linux__) && defined(SYS_membarrier)
    static std::once_flag once;
    std::call_once(once, [] {
        std::thread([] {
            const bool works = syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
            gRegistration.store(works ? kWorks : kFails, std::memory_order_release);
        }).detach();
    });
#else
    gRegistration.store(kFails, std::memory_order_relaxed);
#endif
}

// False while the registration is under way or without it.
bool BarrierWorks() {
    return gRegistration.load(std::memory_order_acquire) == kWorks;
}

// Every running thread of the process orders its memory accesses once before this returns.
void Barrier() {
#if defined(__linux__) && defined(SYS_membarrier)
    // A registered process always has the first; the second is slower and needs nothing.
    if (syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0)
        syscall(SYS_membarrier, MEMBARRIER_CMD_GLOBAL, 0, 0);
#endif
}

} // namespace

D3D9Mutex::D3D9Mutex() {
    RegisterBarrier();
}

std::uint64_t D3D9Mutex::NewMark() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

bool D3D9Mutex::Bias(std::uint64_t self) {
    mRun = 0;
    if (mSleepers.load(std::memory_order_relaxed) != 0 || !BarrierWorks()) return false;
    // Released for the thread that takes the lock over, with every call made before.
    mInside.store(false, std::memory_order_relaxed);
    mBias.store(self, std::memory_order_release);
    // A thread that came to sleep meanwhile clears the bias when it looks again.
    if (mSleepers.load(std::memory_order_relaxed) != 0) Notify(mWake);
    return true;
}

void D3D9Mutex::LeaveBiased() {
    mInside.store(false, std::memory_order_release);
    Notify(mOut);
}

void D3D9Mutex::Wait() {
    // Counted before looking again, so that a holder letting go after the count is seen
    // comes to wake it; under mSleep, so that its wake cannot come between the look and
    // the sleep.
    mSleepers.fetch_add(1, std::memory_order_seq_cst);
    {
        std::unique_lock<std::mutex> sleep(mSleep);
        while (!TryTake()) {
            // A biased lock is not let go: it is taken over. One thread clears the bias.
            std::uint64_t bias = mBias.load(std::memory_order_relaxed);
            if (bias != 0 && mBias.compare_exchange_strong(bias, 0, std::memory_order_acquire,
                                                           std::memory_order_relaxed)) {
                TakeOver(sleep);
                break;
            }
            mWake.wait_for(sleep, kLookAgain);
        }
    }
    mSleepers.fetch_sub(1, std::memory_order_relaxed);
}

void D3D9Mutex::TakeOver(std::unique_lock<std::mutex>& sleep) {
    sleep.unlock();
    // After it, the biased thread either is seen inside or sees the bias gone when it
    // next goes in.
    Barrier();
    sleep.lock();
    // Acquired from its last call; its calls before the bias were acquired with the bias.
    while (mInside.load(std::memory_order_acquire))
        mOut.wait_for(sleep, kLookAgain);
}

void D3D9Mutex::Notify(std::condition_variable& waiting) {
    // Taking mSleep waits for a thread that looked before the store to be asleep.
    { std::lock_guard<std::mutex> sleep(mSleep); }
    waiting.notify_one();
}
