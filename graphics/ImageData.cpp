#include "graphics/ImageData.h"

#include <cstdlib>

ImageData::~ImageData() {
    std::free(mBits);
}

bool ImageData::Create(int width, int height) {
    std::free(mBits);
    mBits = nullptr;
    mWidth = 0;
    mHeight = 0;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
    // calloc rather than new[]: large blocks come zeroed from the system untouched, so an
    // image whose data ends early costs only the pixels actually decoded.
    mBits = static_cast<uint32_t*>(std::calloc(size_t(width) * size_t(height) + 1, sizeof(uint32_t)));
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
