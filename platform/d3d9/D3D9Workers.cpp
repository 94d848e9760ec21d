#include "platform/d3d9/D3D9Workers.h"

#include "platform/d3d9/D3D9Settings.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A record another thread makes is fetched from the cache of the thread that queued it,
// which then takes its lines back to queue the next ones: that costs about as much as
// this many pixels of the span loops, whoever makes the record, while only its pixels are
// shared. Queues of many small draws are made by one thread.
constexpr long long kRecordPixels = 256;
// Below this gain in pixels a queue is not worth waking another thread for.
constexpr long long kMinGain = 24 * 1024;
constexpr long long kMinPixelsPerBand = 8 * 1024;
constexpr int kMinRowsPerBand = 8;
// Bands per thread: a thread that wakes late finds the bands taken by the others.
constexpr int kBandsPerThread = 4;
// Before sleeping, the caller watches this long for the last bands to be done. Helpers
// sleep as soon as a job is done: jobs come once per queue of draws, a few times a frame,
// and watching for the next one would only burn processor time.
constexpr auto kSpin = std::chrono::microseconds(40);

// Waits up to kSpin for ready() to hold; false when it did not.
template <class Ready> bool SpinFor(Ready&& ready) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (int i = 0;; ++i) {
        if (ready()) return true;
        if ((i & 63) == 63 && std::chrono::steady_clock::now() > until) return false;
    }
}

class Pool {
public:
    ~Pool() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStop = true;
        }
        mWake.notify_all();
        for (std::thread& t : mThreads)
            t.join();
    }

    void Run(int bands, const std::function<void(int)>& task) {
        std::unique_lock<std::mutex> job(mJobMutex, std::try_to_lock);
        if (!job.owns_lock()) { // another device is drawing in bands: do it alone
            for (int b = 0; b < bands; ++b)
                task(b);
            return;
        }
        // The count may have been lowered since the pool grew: the threads past it sit out.
        const int helpers = std::min(bands, D3D9Settings::RenderThreads()) - 1;
        Grow(helpers);
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mTask = &task;
            mBands = bands;
            mTaken.assign(static_cast<std::size_t>(bands), 0);
            mFree = bands;
            mDone = 0;
            mHelpers = helpers;
            ++mGeneration;
        }
        mWake.notify_all();
        Work(task, mGeneration, 0);
        SpinFor([&] { return mDone.load(std::memory_order_acquire) == bands; });
        std::unique_lock<std::mutex> lock(mMutex);
        mFinished.wait(lock, [&] { return mDone == mBands; });
        mTask = nullptr;
    }

private:
    void Grow(int wanted) {
        while (static_cast<int>(mThreads.size()) < wanted) {
            const int index = static_cast<int>(mThreads.size());
            mThreads.emplace_back([this, index] { Loop(index); });
        }
    }

    // Takes bands of job `generation` until none is left. A band is only taken while its
    // job is current, and the job cannot end before the band is done. Taker k of n (the
    // caller is 0) first takes bands k, k + n, ...: from job to job the same thread makes
    // the same rows, which stay in its cache. Then it takes what is left from the last
    // band back, so that a taker that wakes late still finds its first bands.
    void Work(const std::function<void(int)>& task, unsigned generation, int taker) {
        int own = taker;
        for (;;) {
            int band = -1;
            {
                std::lock_guard<std::mutex> lock(mMutex);
                if (mGeneration != generation) return;
                const int takers = mHelpers + 1;
                while (own < mBands && mTaken[static_cast<std::size_t>(own)])
                    own += takers;
                if (own < mBands) {
                    band = own;
                } else {
                    while (mFree > 0 && mTaken[static_cast<std::size_t>(mFree) - 1])
                        --mFree;
                    if (mFree == 0) return;
                    band = mFree - 1;
                }
                mTaken[static_cast<std::size_t>(band)] = 1;
            }
            task(band);
            std::lock_guard<std::mutex> lock(mMutex);
            if (++mDone == mBands) mFinished.notify_all();
        }
    }

    // Helper `index` (0 first) takes part in the jobs that want more than index helpers.
    void Loop(int index) {
        unsigned seen = 0;
        for (;;) {
            const std::function<void(int)>* task;
            {
                std::unique_lock<std::mutex> lock(mMutex);
                mWake.wait(lock, [&] { return mStop || (mGeneration != seen && mTask); });
                if (mStop) return;
                seen = mGeneration;
                if (index >= mHelpers) continue;
                task = mTask;
            }
            Work(*task, seen, index + 1);
        }
    }

    std::mutex mJobMutex; // one banded job at a time
    std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mFinished;
    std::vector<std::thread> mThreads;
    const std::function<void(int)>* mTask = nullptr;
    int mBands = 0;
    std::vector<std::uint8_t> mTaken; // per band of the current job
    int mFree = 0;                    // no band from it on is free
    std::atomic<int> mDone{0};        // changed under mMutex; read without it while spinning
    unsigned mGeneration = 0;
    int mHelpers = 0; // helpers the current job wants
    bool mStop = false;
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

} // namespace

namespace D3D9Workers {

int BandsFor(long long pixels, std::size_t records, int rows) {
    const int threads = D3D9Settings::RenderThreads();
    if (threads <= 1) return 1;
    const long long gain = pixels - pixels / threads - static_cast<long long>(records) * kRecordPixels;
    if (gain < kMinGain) return 1;
    const long long byPixels = pixels / kMinPixelsPerBand;
    const int byRows = rows / kMinRowsPerBand;
    return static_cast<int>(
        std::max<long long>(1, std::min<long long>({threads * kBandsPerThread, byPixels, byRows})));
}

void Run(int bands, const std::function<void(int band)>& task) {
    if (bands <= 1) {
        task(0);
        return;
    }
    ThePool().Run(bands, task);
}

} // namespace D3D9Workers
