#pragma once

#include <cstdint>

// A decoded image: width x height 32-bit pixels 0xAARRGGBB, rows from top to bottom, not
// premultiplied. The loaders make them; the application turns them into images.
class ImageData {
public:
    // No image a decoder accepts is wider or higher than the largest surface the renderer's
    // device makes, since every image gets a surface of its own size. (The square of it, one
    // gigabyte, is also the most the game's own 32-bit address space could ever have held.)
    static constexpr int kMaxSide = 16384;

    ImageData() = default;
    virtual ~ImageData();
    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    uint32_t* Bits() { return mBits; }
    const uint32_t* Bits() const { return mBits; }

    // Makes the image width x height pixels of transparent black (0), dropping the old ones.
    // False, leaving the image empty, for a size below 1 x 1 or a side above kMaxSide, or when
    // memory runs out. Pages a decoder never writes cost no memory until touched.
    bool Create(int width, int height);
    // Hands the pixels' memory over (from calloc, one word longer than the pixels, for the
    // image's end marker) and leaves the data empty.
    uint32_t* ReleaseBits();

private:
    int mWidth = 0;
    int mHeight = 0;
    uint32_t* mBits = nullptr; // owned; from LargeBlocks, width * height + 1 words
};
