#include "game/effects/BlurScreenImage.h"

#include "graphics/Image.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kRadius = 4; // a 9 x 9 window

// The columns (or rows) of the window around i that lie inside 0..size-1.
int WindowCount(int i, int size) {
    return std::min(size - 1, i + kRadius) - std::max(0, i - kRadius) + 1;
}

} // namespace

std::vector<std::uint32_t> BlurScreenPixels(const std::uint32_t* source, int width, int height) {
    if (!source || width <= 0 || height <= 0) return {};
    const size_t w = static_cast<size_t>(width);
    // Row sums of nine grey values reach 9 x 255 and fit 16 bits; their column sums reach
    // 81 x 255 and fit 16 bits too, kept wider only while they are summed.
    std::vector<std::uint16_t> rowSums(w * static_cast<size_t>(height));
    std::vector<std::uint16_t> grey(w);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* in = source + static_cast<size_t>(y) * w;
        for (size_t x = 0; x < w; ++x) {
            const std::uint32_t p = in[x];
            grey[x] = static_cast<std::uint16_t>(
                (77 * ((p >> 16) & 0xFF) + 151 * ((p >> 8) & 0xFF) + 28 * (p & 0xFF)) >> 8);
        }
        // A running sum along the row: each step adds the value entering the window and takes
        // out the one leaving it.
        std::uint16_t* out = rowSums.data() + static_cast<size_t>(y) * w;
        unsigned sum = 0;
        for (int x = 0; x < std::min(width, kRadius + 1); ++x)
            sum += grey[static_cast<size_t>(x)];
        for (int x = 0; x < width; ++x) {
            out[x] = static_cast<std::uint16_t>(sum);
            if (x + kRadius + 1 < width) sum += grey[static_cast<size_t>(x + kRadius + 1)];
            if (x - kRadius >= 0) sum -= grey[static_cast<size_t>(x - kRadius)];
        }
    }

    // The vertical pass keeps one running sum per column and walks the rows, so it reads the
    // row sums in memory order.
    std::vector<std::uint32_t> result(w * static_cast<size_t>(height));
    std::vector<std::uint32_t> columns(w, 0);
    std::vector<std::uint8_t> columnCounts(w);
    for (int x = 0; x < width; ++x)
        columnCounts[static_cast<size_t>(x)] = static_cast<std::uint8_t>(WindowCount(x, width));
    for (int y = 0; y < std::min(height, kRadius + 1); ++y) {
        const std::uint16_t* row = rowSums.data() + static_cast<size_t>(y) * w;
        for (size_t x = 0; x < w; ++x)
            columns[x] += row[x];
    }
    for (int y = 0; y < height; ++y) {
        std::uint32_t* out = result.data() + static_cast<size_t>(y) * w;
        const unsigned rows = static_cast<unsigned>(WindowCount(y, height));
        if (rows == 2 * kRadius + 1) {
            for (size_t x = 0; x < w; ++x) {
                // The inside divides by a constant, which the compiler turns into a multiply.
                const std::uint32_t g = columnCounts[x] == 2 * kRadius + 1
                                            ? columns[x] / 81u
                                            : columns[x] / (rows * columnCounts[x]);
                out[x] = 0xFF000000u + g * 0x010101u;
            }
        } else {
            for (size_t x = 0; x < w; ++x)
                out[x] = 0xFF000000u + columns[x] / (rows * columnCounts[x]) * 0x010101u;
        }
        const int entering = y + kRadius + 1, leaving = y - kRadius;
        if (entering < height) {
            const std::uint16_t* row = rowSums.data() + static_cast<size_t>(entering) * w;
            for (size_t x = 0; x < w; ++x)
                columns[x] += row[x];
        }
        if (leaving >= 0) {
            const std::uint16_t* row = rowSums.data() + static_cast<size_t>(leaving) * w;
            for (size_t x = 0; x < w; ++x)
                columns[x] -= row[x];
        }
    }
    return result;
}

Image* BlurScreenImage(Image* source) {
    std::uint32_t* bits = source ? source->GetBits() : nullptr;
    if (!bits || source->mWidth <= 0 || source->mHeight <= 0) return nullptr;
    std::vector<std::uint32_t> blurred = BlurScreenPixels(bits, source->mWidth, source->mHeight);
    auto* image = new Image();
    image->Create(source->mWidth, source->mHeight);
    std::uint32_t* out = image->GetBits();
    if (!out) {
        delete image;
        return nullptr;
    }
    std::memcpy(out, blurred.data(), blurred.size() * sizeof(std::uint32_t));
    image->BitsChanged();
    return image;
}
