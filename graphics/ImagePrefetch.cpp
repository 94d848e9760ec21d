#include "graphics/ImagePrefetch.h"

#include "graphics/ImageFiles.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace {

struct Prefetched {
    bool mDone = false;
    std::unique_ptr<ImageData> mData;
};

struct PrefetchState {
    std::mutex mLock;
    std::condition_variable mDecoded;
    std::map<std::string, Prefetched> mPictures;
    std::vector<std::thread> mThreads;
};

// Never destroyed: a process that exits early (a second instance) may still have a thread
// decoding into it.
PrefetchState& State() {
    static PrefetchState* state = new PrefetchState;
    return *state;
}

} // namespace

void PrefetchImages(const std::vector<std::string>& paths) {
    PrefetchState& state = State();
    std::vector<std::string> wanted;
    {
        std::lock_guard<std::mutex> lock(state.mLock);
        for (const std::string& path : paths)
            if (state.mPictures.try_emplace(path).second) wanted.push_back(path);
        if (wanted.empty()) return;
        state.mThreads.emplace_back([&state, wanted] {
            for (const std::string& path : wanted) {
                std::unique_ptr<ImageData> data = GetImage(path, true);
                std::lock_guard<std::mutex> done(state.mLock);
                // Dropped meanwhile: nobody waits for it.
                const auto found = state.mPictures.find(path);
                if (found == state.mPictures.end()) continue;
                found->second.mData = std::move(data);
                found->second.mDone = true;
                state.mDecoded.notify_all();
            }
        });
    }
}

bool TakePrefetchedImage(const std::string& path, std::unique_ptr<ImageData>* data) {
    PrefetchState& state = State();
    std::unique_lock<std::mutex> lock(state.mLock);
    auto found = state.mPictures.find(path);
    if (found == state.mPictures.end()) return false;
    state.mDecoded.wait(lock, [&] {
        found = state.mPictures.find(path);
        return found == state.mPictures.end() || found->second.mDone;
    });
    // Another thread took it while this one waited.
    if (found == state.mPictures.end()) return false;
    *data = std::move(found->second.mData);
    state.mPictures.erase(found);
    return true;
}

void DropPrefetchedImages() {
    PrefetchState& state = State();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(state.mLock);
        threads.swap(state.mThreads);
    }
    for (std::thread& thread : threads)
        thread.join();
    std::lock_guard<std::mutex> lock(state.mLock);
    state.mPictures.clear();
    state.mDecoded.notify_all();
}
