#pragma once

// A growable byte vector with a length in bits and bit-granular read and write positions.

#include <cstdint>
#include <vector>

class Buffer {
public:
    Buffer() = default;
    virtual ~Buffer() = default;

    // Empties the buffer: no bytes, length and both positions 0.
    void Reset();
    // Replaces the contents by a copy of count bytes.
    void Assign(const void* bytes, int count);
    // The bytes, or null when the buffer is empty.
    const std::uint8_t* Bytes() const { return mData.empty() ? nullptr : mData.data(); }
    std::uint8_t* Bytes() { return mData.empty() ? nullptr : mData.data(); }
    int ByteLength() const { return (mBitLength + 7) / 8; }

    int GetBitLength() const { return mBitLength; }
    int GetReadBitPos() const { return mReadBitPos; }
    int GetWriteBitPos() const { return mWriteBitPos; }

private:
    std::vector<std::uint8_t> mData;
    int mBitLength = 0;
    int mReadBitPos = 0;
    int mWriteBitPos = 0;
};
