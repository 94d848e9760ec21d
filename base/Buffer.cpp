/*
 * Fills and empties the byte vector; Assign takes the bit length from what it stored, so null
 * input gives 0.
 */
#include "base/Buffer.h"

void Buffer::Reset() {
    mData.clear();
    mBitLength = 0;
    mReadBitPos = 0;
    mWriteBitPos = 0;
}

void Buffer::Assign(const void* bytes, int count) {
    mData.clear();
    if (count > 0 && bytes) {
        const auto* first = static_cast<const std::uint8_t*>(bytes);
        mData.assign(first, first + count);
    }
    mBitLength = static_cast<int>(mData.size()) * 8;
}
