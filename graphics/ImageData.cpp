/*
 * Gives the pixel block one owner at a time: Create swaps it, ReleaseBits passes it to the caller,
 * and the destructor frees what is left.
 */
#include "graphics/ImageData.h"

#include "platform/LargeBlocks.h"

ImageData::~ImageData() {
    LargeBlocks::Free(mBits);
}

bool ImageData::Create(int width, int height) {
    LargeBlocks::Free(mBits);
    mBits = nullptr;
    mWidth = 0;
    mHeight = 0;
    // Bounded before multiplying: at most 16384 x 16384 + 1 words, which fits even a 32-bit
    // size_t.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
    // Zeroed: what an image's data leaves out is transparent.
    mBits = static_cast<uint32_t*>(
        LargeBlocks::AllocateZeroed((size_t(width) * size_t(height) + 1) * sizeof(uint32_t)));
    if (!mBits) return false;
    mWidth = width;
    mHeight = height;
    return true;
}

uint32_t* ImageData::ReleaseBits() {
    uint32_t* bits = mBits;
    mBits = nullptr;
    mWidth = 0;
    mHeight = 0;
    return bits;
}
