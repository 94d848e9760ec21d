#pragma once
// Memory for pixel arrays of a megabyte and more (the software device's surfaces, images' and
// decoders' pixels), from any thread; smaller requests go to malloc.
//
// Fresh memory is mapped by the system on first touch, a page at a time, and on a virtual
// machine each such fault is a trip through the hypervisor: a screen-sized capture made within
// a frame (for a scene's transition, with the copy its read-back goes through) had cost that
// frame ten milliseconds and more. So a freed block is kept, mapped, for the next request of
// its size, and for the sizes asked for lately a thread of its own keeps a few blocks ready,
// already mapped, so that even the first of a kind finds one.
//
// The blocks made ready lie on pages of 2 MB where the system grants them: the rows of a draw
// lie a row apart, each on a page of its own at 4 KB, and a sprite's spans had missed the
// address translation's caches at nearly every row.

#include <cstddef>

class LargeBlocks {
public:
    static constexpr std::size_t kLeast = std::size_t{1} << 20;
    // Unused blocks kept at most; the oldest go back to the system first.
    static constexpr std::size_t kKeptBytes = std::size_t{96} << 20;
    // Blocks kept ready for each of the last sizes asked for: a scene's capture takes four of
    // the screen's size in one frame (its target, the read-back's copy, the pixels, the texture).
    static constexpr std::size_t kSparesPerSize = 4;
    static constexpr std::size_t kSparedSizes = 4;

    // Room for `bytes`, or null when the memory cannot be had; contents undefined.
    static void* Allocate(std::size_t bytes);
    // The same, every byte 0.
    static void* AllocateZeroed(std::size_t bytes);
    // Gives back a block either of them returned; null is ignored.
    static void Free(void* block);

    // For tests: the unused blocks kept that would serve `bytes`, and the bytes kept in all.
    static std::size_t KeptBlocks(std::size_t bytes);
    static std::size_t KeptBytes();
    // Returns once the thread that keeps blocks ready has nothing left to do.
    static void WaitForSpares();
    // Gives every unused block back to the system, and forgets the sizes asked for lately.
    static void Trim();
};
