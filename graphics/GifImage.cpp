// Our own GIF reader: the first image of a GIF87a or GIF89a file.
#include "graphics/ImageFiles.h"
#include "graphics/ImageSource.h"

#include <cstring>

namespace {

constexpr int kMaxCodes = 4096;

// Feeds the LZW codes from the image's data sub-blocks, lowest bit first.
class GifCodeReader {
public:
    explicit GifCodeReader(ImageSource& source) : mSource(source) {}

    // The next code of width bits, or -1 when the sub-blocks end or the file does.
    int Read(int width) {
        while (mBitCount < width) {
            if (mBlockPos == mBlockLength) {
                if (mEnded) return -1;
                int length = mSource.ReadByte();
                if (length <= 0) {
                    mEnded = true;
                    return -1;
                }
                // A file cut inside a sub-block still gives the bytes it has.
                const int got = mSource.Read(mBlock, length);
                if (got <= 0) {
                    mEnded = true;
                    return -1;
                }
                mEnded = got < length;
                mBlockLength = got;
                mBlockPos = 0;
            }
            mBits |= uint32_t(mBlock[mBlockPos++]) << mBitCount;
            mBitCount += 8;
        }
        int code = int(mBits & ((1u << width) - 1));
        mBits >>= width;
        mBitCount -= width;
        return code;
    }

private:
    ImageSource& mSource;
    uint8_t mBlock[255];
    int mBlockLength = 0;
    int mBlockPos = 0;
    uint32_t mBits = 0;
    int mBitCount = 0;
    bool mEnded = false;
};

// Turns codes into pixel indices, one at a time.
class GifLzwDecoder {
public:
    GifLzwDecoder(GifCodeReader& reader, int minCodeSize)
        : mReader(reader), mMinCodeSize(minCodeSize), mClear(1 << minCodeSize), mEnd(mClear + 1) {
        for (int i = 0; i < mClear; ++i)
            mSuffix[i] = uint8_t(i);
        Reset();
    }

    // The next pixel index, or -1 once the data has ended.
    int Next() {
        while (mStackSize == 0) {
            if (mDone) return -1;
            int code = mReader.Read(mWidth);
            if (code < 0 || code == mEnd || code > mFree) return Finish();
            if (code == mClear) {
                Reset();
                continue;
            }
            if (mPrevious < 0) {
                // A first code that is not a root has no string to stand for.
                if (code >= mClear) return Finish();
                mFirst = mSuffix[code];
                mStack[mStackSize++] = mFirst;
                mPrevious = code;
                continue;
            }
            int current = code;
            if (code == mFree) {
                mStack[mStackSize++] = mFirst;
                current = mPrevious;
            }
            // Every entry's prefix is a lower code, so the walk ends at a root.
            while (current >= mClear) {
                mStack[mStackSize++] = mSuffix[current];
                current = mPrefix[current];
            }
            mFirst = mSuffix[current];
            // A full table ends the data: what follows is left transparent, as with any
            // data that stops early.
            if (mFree >= kMaxCodes) {
                mStackSize = 0;
                return Finish();
            }
            mStack[mStackSize++] = mFirst;
            mPrefix[mFree] = uint16_t(mPrevious);
            mSuffix[mFree] = mFirst;
            ++mFree;
            if ((mFree & mMask) == 0 && mFree < kMaxCodes) {
                ++mWidth;
                mMask = mMask * 2 + 1;
            }
            mPrevious = code;
        }
        return mStack[--mStackSize];
    }

private:
    void Reset() {
        mWidth = mMinCodeSize + 1;
        mMask = (1 << mWidth) - 1;
        mFree = mClear + 2;
        mPrevious = -1;
    }

    int Finish() {
        mDone = true;
        return -1;
    }

    GifCodeReader& mReader;
    const int mMinCodeSize;
    const int mClear;
    const int mEnd;
    int mWidth = 0;
    int mMask = 0;
    int mFree = 0;
    int mPrevious = -1;
    uint8_t mFirst = 0;
    bool mDone = false;
    uint16_t mPrefix[kMaxCodes] = {};
    uint8_t mSuffix[kMaxCodes] = {};
    // The longest string is one byte per table entry plus the repeated first byte.
    uint8_t mStack[kMaxCodes + 1] = {};
    int mStackSize = 0;
};

inline int Word(const uint8_t* p) {
    return p[0] | p[1] << 8;
}

// The most pixels that bytes of LZW data could decode to: at least minCodeSize + 1 bits
// per code, and no code standing for a string longer than the table.
int64_t MaxLzwPixels(int64_t bytes, int minCodeSize) {
    return bytes * 8 / (minCodeSize + 1) * kMaxCodes;
}

bool ReadColorTable(ImageSource& source, int packed, uint8_t* table) {
    return source.ReadExact(table, 3 * (2 << (packed & 7)));
}

// Skips data sub-blocks up to their terminator; the last one is kept in last (up to 255
// bytes), its length in lastLength. False when the file ends first.
bool ReadSubBlocks(ImageSource& source, uint8_t* last, int& lastLength) {
    lastLength = 0;
    for (;;) {
        int length = source.ReadByte();
        if (length < 0) return false;
        if (length == 0) return true;
        if (!source.ReadExact(last, length)) return false;
        lastLength = length;
    }
}

} // namespace

std::unique_ptr<ImageData> DecodeGifImage(ImageSource& source) {
    if (!source.IsOpen()) return nullptr;
    uint8_t header[13];
    if (!source.ReadExact(header, 13)) return nullptr;
    if (std::memcmp(header, "GIF87", 5) != 0 && std::memcmp(header, "GIF89", 5) != 0) return nullptr;

    uint8_t globalTable[768];
    int globalPacked = header[10];
    if ((globalPacked & 0x80) && !ReadColorTable(source, globalPacked, globalTable)) return nullptr;

    int transparent = -1;
    uint8_t block[255];
    for (;;) {
        int b = source.ReadByte();
        if (b < 0 || b == ';') return nullptr;
        if (b == ',') break;
        if (b != '!') continue;
        int label = source.ReadByte();
        int length = 0;
        if (label < 0 || !ReadSubBlocks(source, block, length)) return nullptr;
        // The graphic control block that comes last before the image decides.
        if (label == 0xF9) transparent = length >= 4 && (block[0] & 1) ? block[3] : -1;
    }

    uint8_t descriptor[9];
    if (!source.ReadExact(descriptor, 9)) return nullptr;
    const int width = Word(descriptor + 4);
    const int height = Word(descriptor + 6);
    const int packed = descriptor[8];
    if (width == 0 || height == 0 || !source.AcceptsSize(width, height)) return nullptr;
    uint8_t localTable[768];
    const uint8_t* table = nullptr;
    int colors = 0;
    if (packed & 0x80) {
        if (!ReadColorTable(source, packed, localTable)) return nullptr;
        table = localTable;
        colors = 2 << (packed & 7);
    } else if (globalPacked & 0x80) {
        table = globalTable;
        colors = 2 << (globalPacked & 7);
    }
    // Indices past the table (or with no table at all) read as opaque black.
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = 0xFF000000u;
    for (int i = 0; i < colors; ++i) {
        const uint8_t* c = table + 3 * i;
        palette[i] |= uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    }
    if (transparent >= 0) palette[transparent] = 0;

    int minCodeSize = source.ReadByte();
    // Codes are at most 12 bits wide, so a larger root set leaves no room for the table.
    if (minCodeSize < 0 || minCodeSize > 11) return nullptr;

    // A header promising more pixels than the data left could decode to even at the
    // largest expansion is no image to allocate. Data that merely stops short of the image,
    // as in a cut file, leaves the rest transparent below.
    if (int64_t(width) * height > MaxLzwPixels(source.Remaining(), minCodeSize)) return nullptr;
    auto image = std::make_unique<ImageData>();
    if (!image->Create(width, height)) return nullptr;
    GifCodeReader reader(source);
    GifLzwDecoder decoder(reader, minCodeSize);

    // Interlaced rows come in four passes: every 8th row from 0, every 8th from 4, every
    // 4th from 2, every 2nd from 1. Pixels after the data ends stay transparent black.
    static const int kPassStart[4] = {0, 4, 2, 1};
    static const int kPassStep[4] = {8, 8, 4, 2};
    const bool interlaced = (packed & 0x40) != 0;
    int pass = 0;
    int y = 0;
    for (int row = 0; row < height && y < height; ++row) {
        uint32_t* out = image->Bits() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            int index = decoder.Next();
            if (index < 0) return image;
            out[x] = palette[index];
        }
        if (!interlaced) {
            ++y;
            continue;
        }
        y += kPassStep[pass];
        while (y >= height && pass < 3) {
            ++pass;
            y = kPassStart[pass];
        }
    }
    return image;
}

std::unique_ptr<ImageData> ReadGifImage(const std::string& fileName) {
    ImageSource source(fileName);
    return DecodeGifImage(source);
}
