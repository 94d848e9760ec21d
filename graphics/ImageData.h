#pragma once

#include <cstdint>

// A decoded image: width x height 32-bit pixels 0xAARRGGBB, rows from top to bottom, not
// premultiplied. The loaders make them; the application turns them into images.
class ImageData {
public:
    // No image a decoder accepts has more pixels than this (16,384 x 16,384, one gigabyte):
    // the largest that the game's own 32-bit address space could ever have held.
    static constexpr int64_t kMaxPixels = int64_t(1) << 28;

    ImageData() = default;
    virtual ~ImageData();
    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    uint32_t* Bits() { return mBits; }
    const uint32_t* Bits() const { return mBits; }

    // Makes the image width x height pixels of transparent black (0), dropping the old ones.
    // False, leaving the image empty, for a size below 1 x 1 or above kMaxPixels, or when
    // memory runs out. Pages a decoder never writes cost no memory until touched.
    bool Create(int width, int height);

private:
    int mWidth = 0;
    int mHeight = 0;
    uint32_t* mBits = nullptr; // owned; from calloc
};
