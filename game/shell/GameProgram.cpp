// The program's road: memory set-up, the command line, the game's application from its
// construction to its deletion.

#include "game/shell/GameProgram.h"

#include "game/shell/GameDriver.h"
#include "game/shell/MyGameApp.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMmapThreshold = 32u << 20;

// Pictures are decoded, copied and made into textures through buffers of megabytes. Left to
// itself the allocator maps each such buffer afresh and hands it back to the system when it is
// freed, so every picture pays for the system's new zeroed pages once more; kept in the heap,
// the next picture reuses pages already mapped. One heap serves every thread, so that the
// pictures decoded ahead on other threads use the pages the heap's warm-up mapped, and what
// they free serves the main thread's next buffer.
void KeepFreedMemory() {
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMmapThreshold));
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_ARENA_MAX, 1);
}

// The start-up road needs some thirty-five megabytes of fresh memory: the device's buffers, the
// display's and the start-up pictures' textures on the main thread, the pictures decoded ahead
// on others. The system's first touch of a page is slow, one page after another. The heap is
// grown by that much at once, and helper threads have the system map its pages
// (MADV_POPULATE_WRITE, which leaves what is there as it is) while the program starts and
// allocates from it: a page that a thread comes to first it maps itself, as it would have
// anyway. Without that request of the system nothing happens. The range is mapped in pages of
// two megabytes where the system allows it: on this kind of virtual machine even a page the
// system mapped ahead costs a slow first touch when it is small, and a large page costs one
// for all of its two megabytes.
class HeapWarmUp {
public:
    static constexpr int kBlocks = 2;
    static constexpr std::size_t kBlockBytes = 18u << 20;
    static_assert(kBlockBytes < kMmapThreshold);
    static constexpr std::uintptr_t kLargePage = 2u << 20;
    static constexpr std::size_t kChunk = kLargePage;
    static constexpr int kHelpers = 3;

    HeapWarmUp() {
        // Blocks below the allocator's mapping threshold, cut one after another from the top of
        // the heap and freed at once: the heap keeps them (KeepFreedMemory) as one free range.
        void* blocks[kBlocks] = {};
        for (void*& block : blocks)
            block = std::malloc(kBlockBytes);
        std::uintptr_t from = UINTPTR_MAX, to = 0;
        for (void* block : blocks) {
            if (!block) continue;
            const auto at = reinterpret_cast<std::uintptr_t>(block);
            from = std::min(from, at);
            to = std::max(to, at + kBlockBytes);
        }
        for (void* block : blocks)
            std::free(block);
        if (to == 0) return;
        const std::uintptr_t page = 4096;
        mFrom = (from + page - 1) & ~(page - 1);
        mTo = to & ~(page - 1);
        const std::uintptr_t largeFrom = (mFrom + kLargePage - 1) & ~(kLargePage - 1);
        const std::uintptr_t largeTo = mTo & ~(kLargePage - 1);
        // Refused where large pages are off: the helpers then map small ones.
        if (largeTo > largeFrom)
            madvise(reinterpret_cast<void*>(largeFrom), largeTo - largeFrom, MADV_HUGEPAGE);
        for (int i = 0; i < kHelpers; ++i)
            mHelpers.emplace_back([this] { PopulateChunks(); });
    }
    ~HeapWarmUp() {
        for (std::thread& helper : mHelpers)
            helper.join();
    }
    HeapWarmUp(const HeapWarmUp&) = delete;
    HeapWarmUp& operator=(const HeapWarmUp&) = delete;

private:
    // In address order, the order in which buffers are cut from the heap. Only on processors
    // that would be idle otherwise: on a busy machine the helpers must not take the main
    // thread's share of the processor, and what they leave undone it does itself.
    void PopulateChunks() {
        sched_param idle{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
        for (;;) {
            const std::uintptr_t from = mFrom + mNext.fetch_add(kChunk);
            if (from >= mTo) return;
            if (madvise(reinterpret_cast<void*>(from), std::min<std::uintptr_t>(kChunk, mTo - from),
                        MADV_POPULATE_WRITE) != 0)
                return;
        }
    }

    std::uintptr_t mFrom = 0, mTo = 0;
    std::atomic<std::uintptr_t> mNext{0};
    std::vector<std::thread> mHelpers;
};

} // namespace

int RunGameProgram(int argc, char** argv, GameDriver* driver) {
    KeepFreedMemory();
    HeapWarmUp warmUp;
    SetCommandLineFromArgs(argc, argv);
    gHInstance = GetModuleHandleA(nullptr);
    auto* app = new MyGameApp(driver);
    if (driver) driver->BeforeInit(app);
    app->Init();
    app->Start();
    if (driver) driver->AfterRun(app);
    delete app;
    return 0;
}
