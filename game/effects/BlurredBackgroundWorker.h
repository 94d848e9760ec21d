#pragma once

// The thread that blurs a blurred background's capture (BlurScreenPixels): it starts when it
// is made, works on a copy of the capture's pixels that the main thread took (reading an
// image's bits may read the device back, which is the main thread's), writes only a result of
// its own and then sets its done flag. Each background has its own worker and storage, so a
// closing background may still blur while a new one opens. The owner asks IsDone from the main
// thread and takes the result once; the destructor waits for the thread.

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class BlurredBackgroundWorker {
public:
    BlurredBackgroundWorker(std::vector<std::uint32_t> pixels, int width, int height);
    ~BlurredBackgroundWorker();
    BlurredBackgroundWorker(const BlurredBackgroundWorker&) = delete;
    BlurredBackgroundWorker& operator=(const BlurredBackgroundWorker&) = delete;

    bool IsDone() const { return mDone.load(std::memory_order_acquire); }
    // Waits for the thread.
    void Join();
    // Waits for the thread, then hands the blurred pixels over (empty the second time).
    std::vector<std::uint32_t> TakeResult();

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }

private:
    void Run();

    std::vector<std::uint32_t> mSource; // the worker's until done
    std::vector<std::uint32_t> mResult; // the worker's until done
    int mWidth;
    int mHeight;
    std::atomic<bool> mDone{false};
    std::thread mThread;
};
