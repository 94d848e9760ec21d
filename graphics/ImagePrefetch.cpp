/*
 * Decodes pictures on background threads and hands each over once, through a map from path to
 * result guarded by one mutex. A path enters the map before its decoding starts, so a taker can
 * tell a picture on its way from one nobody asked for. Decode fills the entry and wakes the
 * waiters, TakePrefetchedImage waits for that and erases the entry, and DropPrefetchedImages joins
 * the threads and empties the map. Listing and decoding run outside the lock, so a slow file does
 * not block other callers.
 */
#include "graphics/ImagePrefetch.h"

#include "graphics/ImageFiles.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace {

struct Prefetched {
    // Kept apart from mData because a picture that failed to decode is done too, with null data.
    bool mDone = false;
    std::unique_ptr<ImageData> mData;
};

struct PrefetchState {
    std::mutex mLock;
    std::condition_variable mDecoded;
    std::map<std::string, Prefetched> mPictures;
    std::vector<std::thread> mThreads;
    bool mDropped = false; // DropPrefetchedImages is waiting for the threads
};

// Never destroyed: a process that exits early (a second instance) may still have a thread
// decoding into it.
PrefetchState& State() {
    static PrefetchState* state = new PrefetchState;
    return *state;
}

// The paths not prefetched yet, now registered as awaited; under the state's lock.
std::vector<std::string> Register(PrefetchState& state, const std::vector<std::string>& paths) {
    std::vector<std::string> wanted;
    for (const std::string& path : paths)
        if (state.mPictures.try_emplace(path).second) wanted.push_back(path);
    return wanted;
}

void Decode(PrefetchState& state, const std::vector<std::string>& wanted) {
    for (const std::string& path : wanted) {
        std::unique_ptr<ImageData> data = GetImage(path, true);
        std::lock_guard<std::mutex> done(state.mLock);
        // Dropped meanwhile: nobody waits for it.
        const auto found = state.mPictures.find(path);
        if (found == state.mPictures.end()) continue;
        found->second.mData = std::move(data);
        found->second.mDone = true;
        // Takers of different paths share this condition variable, so all are woken and each
        // checks its own entry.
        state.mDecoded.notify_all();
    }
}

} // namespace

void PrefetchImages(const std::vector<std::string>& paths) {
    PrefetchState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    std::vector<std::string> wanted = Register(state, paths);
    if (wanted.empty()) return;
    state.mThreads.emplace_back([&state, wanted] { Decode(state, wanted); });
}

void PrefetchListedImages(std::function<std::vector<std::string>()> listing, int threads) {
    PrefetchState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    state.mThreads.emplace_back([&state, threads, listing = std::move(listing)] {
        const std::vector<std::string> paths = listing();
        std::vector<std::string> shares[kMaxPrefetchThreads];
        const int count = std::clamp(threads, 1, kMaxPrefetchThreads);
        {
            std::lock_guard<std::mutex> registering(state.mLock);
            // Dropped before the list was made: the start-up road is over.
            if (state.mDropped) return;
            const std::vector<std::string> wanted = Register(state, paths);
            // Dealt out in turn: five paths over two threads give share 0 paths 0, 2 and 4, and
            // share 1 paths 1 and 3.
            for (std::size_t i = 0; i < wanted.size(); ++i)
                shares[i % static_cast<std::size_t>(count)].push_back(wanted[i]);
            // Started under the lock, so that DropPrefetchedImages finds them to wait for.
            for (int share = 1; share < count; ++share)
                if (!shares[share].empty())
                    state.mThreads.emplace_back(
                        [&state, mine = std::move(shares[share])] { Decode(state, mine); });
        }
        // The listing thread decodes share 0 itself, after the lock is released, because Decode
        // takes the same mutex.
        Decode(state, shares[0]);
    });
}

bool TakePrefetchedImage(const std::string& path, std::unique_ptr<ImageData>* data) {
    PrefetchState& state = State();
    std::unique_lock<std::mutex> lock(state.mLock);
    auto found = state.mPictures.find(path);
    if (found == state.mPictures.end()) return false;
    state.mDecoded.wait(lock, [&] {
        // Waiting releases the lock and the entry may be erased meanwhile, so the path is looked
        // up afresh at each check.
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
        // The threads are joined without the lock, which they need in order to finish. Setting the
        // flag in the same locked step means a listing thread has either added its helpers already
        // or will see the flag and add none.
        threads.swap(state.mThreads);
        state.mDropped = true;
    }
    for (std::thread& thread : threads)
        thread.join();
    std::lock_guard<std::mutex> lock(state.mLock);
    state.mDropped = false;
    state.mPictures.clear();
    state.mDecoded.notify_all();
}
