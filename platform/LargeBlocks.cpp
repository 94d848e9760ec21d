#include "platform/LargeBlocks.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t Rounded(std::size_t bytes) {
    return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}

// Fresh from the system, so every byte 0; aligned to a large page. Null when refused.
// `large`: on pages of 2 MB, each mapped on its own, so that a thread mapping or unmapping
// memory meanwhile waits for one page at most; else on small pages mapped in one call, the
// quickest way to fresh memory for a thread that needs it now.
void* MapBlock(std::size_t rounded, bool large) {
    const std::size_t length = rounded + kLargePage;
    void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (at + kLargePage - 1) & ~(kLargePage - 1);
    if (aligned > at) munmap(mapped, aligned - at);
    const std::uintptr_t end = aligned + rounded;
    if (at + length > end) munmap(reinterpret_cast<void*>(end), at + length - end);
    auto* block = reinterpret_cast<std::uint8_t*>(aligned);
    // Refused where large pages are off: small ones serve.
    if (large) madvise(block, rounded, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
    // Where the system cannot, the pages come on first touch, as they would have.
    const std::size_t step = large ? kLargePage : rounded;
    for (std::size_t done = 0; done < rounded; done += step)
        if (madvise(block + done, step, MADV_POPULATE_WRITE) != 0) break;
#endif
    return block;
}

struct Kept {
    std::size_t size; // rounded
    void* block;
    bool zero;
};

void Unmap(const Kept& k) {
    // The address range may be mapped again, for anything.
    ASAN_UNPOISON_MEMORY_REGION(k.block, k.size);
    munmap(k.block, k.size);
}

struct Blocks {
    std::mutex mutex;
    std::condition_variable wake; // the maker of spare blocks
    std::condition_variable idle;
    std::unordered_map<void*, std::size_t> live; // handed out, with their rounded sizes
    std::vector<Kept> kept;                      // spares first, then freed ones, oldest first
    std::size_t keptBytes = 0;
    std::vector<std::size_t> recentSizes; // the latest first
    bool makerStarted = false;
    bool asked = false;
    bool working = false;

    std::size_t CountOf(std::size_t rounded) const {
        return static_cast<std::size_t>(
            std::count_if(kept.begin(), kept.end(), [rounded](const Kept& k) { return k.size == rounded; }));
    }

    // A size asked for lately that lacks spares and fits what may be kept; 0: none.
    std::size_t Wanted() const {
        for (std::size_t size : recentSizes)
            if (CountOf(size) < LargeBlocks::kSparesPerSize && keptBytes + size <= LargeBlocks::kKeptBytes)
                return size;
        return 0;
    }

    void NoteSize(std::size_t rounded) {
        const auto found = std::find(recentSizes.begin(), recentSizes.end(), rounded);
        if (found != recentSizes.end()) recentSizes.erase(found);
        recentSizes.insert(recentSizes.begin(), rounded);
        if (recentSizes.size() > LargeBlocks::kSparedSizes) recentSizes.pop_back();
    }

    // The maker's thread: mapping fresh pages is paid for here, not by the thread that asks.
    void MakeSpares() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return asked; });
            asked = false;
            working = true;
            while (const std::size_t size = Wanted()) {
                lock.unlock();
                void* block = MapBlock(size, true);
                lock.lock();
                if (!block) break;
                // Blocks freed while this one was mapped may have filled the bound or the spares.
                if (CountOf(size) >= LargeBlocks::kSparesPerSize ||
                    keptBytes + size > LargeBlocks::kKeptBytes) {
                    lock.unlock();
                    munmap(block, size);
                    lock.lock();
                    continue;
                }
                ASAN_POISON_MEMORY_REGION(block, size);
                // Before the freed ones, which are likelier to be in the caches still.
                kept.insert(kept.begin(), {size, block, true});
                keptBytes += size;
            }
            working = false;
            idle.notify_all();
        }
    }

    // Under the lock: a kept block of that size, the latest freed first, or null.
    void* Take(std::size_t rounded, bool* zero) {
        for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
            if (it->size != rounded) continue;
            void* block = it->block;
            *zero = it->zero;
            keptBytes -= rounded;
            kept.erase(std::next(it).base());
            return block;
        }
        return nullptr;
    }
};

Blocks& TheBlocks() {
    // Never destroyed: blocks may be freed while the process ends, and the maker waits on it.
    static Blocks* blocks = new Blocks;
    return *blocks;
}

void* AllocateLarge(std::size_t bytes, bool zeroed) {
    const std::size_t rounded = Rounded(bytes);
    Blocks& blocks = TheBlocks();
    bool zero = true;
    void* block = nullptr;
    {
        std::lock_guard<std::mutex> lock(blocks.mutex);
        blocks.NoteSize(rounded);
        block = blocks.Take(rounded, &zero);
        if (!blocks.makerStarted) {
            blocks.makerStarted = true;
            std::thread([&blocks] { blocks.MakeSpares(); }).detach();
        }
        blocks.asked = true;
        blocks.wake.notify_one();
    }
    if (!block) {
        block = MapBlock(rounded, false);
        if (!block) return nullptr;
        zero = true;
    }
    {
        std::lock_guard<std::mutex> lock(blocks.mutex);
        blocks.live[block] = rounded;
    }
    // What lies past the request stays out of reach, for the address checker.
    ASAN_POISON_MEMORY_REGION(block, rounded);
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
    if (zeroed && !zero) std::memset(block, 0, bytes);
    return block;
}

} // namespace

void* LargeBlocks::Allocate(std::size_t bytes) {
    return bytes < kLeast ? std::malloc(bytes) : AllocateLarge(bytes, false);
}

void* LargeBlocks::AllocateZeroed(std::size_t bytes) {
    return bytes < kLeast ? std::calloc(bytes, 1) : AllocateLarge(bytes, true);
}

void LargeBlocks::Free(void* block) {
    if (!block) return;
    Blocks& blocks = TheBlocks();
    std::vector<Kept> released;
    {
        std::lock_guard<std::mutex> lock(blocks.mutex);
        const auto found = blocks.live.find(block);
        if (found == blocks.live.end()) {
            // From malloc: a small request.
            std::free(block);
            return;
        }
        const std::size_t rounded = found->second;
        blocks.live.erase(found);
        ASAN_POISON_MEMORY_REGION(block, rounded);
        blocks.kept.push_back({rounded, block, false});
        blocks.keptBytes += rounded;
        std::size_t oldest = 0;
        while (blocks.keptBytes > kKeptBytes && oldest < blocks.kept.size()) {
            blocks.keptBytes -= blocks.kept[oldest].size;
            released.push_back(blocks.kept[oldest]);
            ++oldest;
        }
        blocks.kept.erase(blocks.kept.begin(), blocks.kept.begin() + static_cast<std::ptrdiff_t>(oldest));
    }
    for (const Kept& k : released)
        Unmap(k);
}

std::size_t LargeBlocks::KeptBlocks(std::size_t bytes) {
    Blocks& blocks = TheBlocks();
    std::lock_guard<std::mutex> lock(blocks.mutex);
    return bytes < kLeast ? 0 : blocks.CountOf(Rounded(bytes));
}

std::size_t LargeBlocks::KeptBytes() {
    Blocks& blocks = TheBlocks();
    std::lock_guard<std::mutex> lock(blocks.mutex);
    return blocks.keptBytes;
}

void LargeBlocks::WaitForSpares() {
    Blocks& blocks = TheBlocks();
    std::unique_lock<std::mutex> lock(blocks.mutex);
    blocks.idle.wait(lock, [&blocks] { return !blocks.asked && !blocks.working; });
}

void LargeBlocks::Trim() {
    Blocks& blocks = TheBlocks();
    std::vector<Kept> kept;
    {
        std::lock_guard<std::mutex> lock(blocks.mutex);
        kept.swap(blocks.kept);
        blocks.keptBytes = 0;
        blocks.recentSizes.clear();
    }
    for (const Kept& k : kept)
        Unmap(k);
}
