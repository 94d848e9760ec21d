/*
 * Runs one blur on a thread of its own, from the constructor to the join in the destructor.
 */
#include "game/effects/BlurredBackgroundWorker.h"

#include "game/effects/BlurScreenImage.h"
#include "platform/win32/WinBase.h"

#include <utility>

BlurredBackgroundWorker::BlurredBackgroundWorker(std::vector<std::uint32_t> pixels, int width, int height)
    : mSource(std::move(pixels)), mWidth(width), mHeight(height) {
    // Starts in the body, once the members Run uses are initialised.
    mThread = std::thread([this] { Run(); });
}

BlurredBackgroundWorker::~BlurredBackgroundWorker() {
    Join();
}

void BlurredBackgroundWorker::Run() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    // A size mismatch leaves the result empty, yet the done flag is still set.
    if (mSource.size() == static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight))
        mResult = BlurScreenPixels(mSource.data(), mWidth, mHeight);
    mSource.clear();
    mSource.shrink_to_fit();
    // The release makes mResult visible to whoever sees true in IsDone.
    mDone.store(true, std::memory_order_release);
}

void BlurredBackgroundWorker::Join() {
    if (mThread.joinable()) mThread.join();
}

std::vector<std::uint32_t> BlurredBackgroundWorker::TakeResult() {
    Join();
    return std::move(mResult);
}
