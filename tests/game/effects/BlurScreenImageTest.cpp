/*
 * Checks a grey box blur in two forms, one over a raw pixel array and one over an Image. The tests
 * go from results worked out by hand, for a uniform picture and a single white corner, to a slow
 * reference that sums each pixel's clipped window directly. Pixels are compared exactly, so the
 * reference must use the same grey weights and the same truncation as the blur it checks.
 */
#include "game/effects/BlurScreenImage.h"

#include "graphics/Image.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Shifting by 8 divides by the weights' sum of 256, so white gives 255 and the result fits in one
// byte; alpha is left out.
std::uint32_t Grey(std::uint32_t p) {
    return (77 * ((p >> 16) & 0xFF) + 151 * ((p >> 8) & 0xFF) + 28 * (p & 0xFF)) >> 8;
}

// The mean of the grey values over the 9 x 9 window clipped to the picture, the slow way.
std::vector<std::uint32_t> NaiveBlur(const std::vector<std::uint32_t>& source, int width, int height) {
    std::vector<std::uint32_t> out(source.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned sum = 0, count = 0;
            for (int v = std::max(0, y - 4); v <= std::min(height - 1, y + 4); ++v)
                for (int u = std::max(0, x - 4); u <= std::min(width - 1, x + 4); ++u) {
                    sum += Grey(source[static_cast<size_t>(v * width + u)]);
                    ++count;
                }
            // The division comes first and truncates the mean to at most 255; multiplying by
            // 0x010101 then copies it into three channels without a carry into the opaque alpha,
            // so 10 gives 0xFF0A0A0A.
            out[static_cast<size_t>(y * width + x)] = 0xFF000000u + sum / count * 0x010101u;
        }
    return out;
}

std::uint32_t At(const std::vector<std::uint32_t>& pixels, int width, int x, int y) {
    return pixels[static_cast<size_t>(y * width + x)];
}

TEST(BlurScreenImage, UniformGreyStaysTheSameEverywhereAndAlphaNeverReachesTheResult) {
    const int w = 1280, h = 720;
    // Grey 0x80 under a half-transparent alpha: the grey weights sum to 256, so 0x80 stays 0x80.
    std::vector<std::uint32_t> source(static_cast<size_t>(w * h), 0x40808080u);
    const std::vector<std::uint32_t> out = BlurScreenPixels(source.data(), w, h);
    ASSERT_EQ(out.size(), source.size());
    for (std::uint32_t p : out)
        ASSERT_EQ(p, 0xFF808080u);
}

TEST(BlurScreenImage, AWhitePixelInTheCornerSpreadsOverTheWindowsThatReachIt) {
    const int w = 1280, h = 720;
    std::vector<std::uint32_t> source(static_cast<size_t>(w * h), 0xFF000000u);
    source[0] = 0xFFFFFFFFu;
    const std::vector<std::uint32_t> out = BlurScreenPixels(source.data(), w, h);
    // The divisors are the pixel counts of the clipped windows: 5 x 5 in the corner, 9 x 5 on the
    // top edge, 9 x 9 from (4, 4) on.
    EXPECT_EQ(At(out, w, 0, 0), 0xFF0A0A0Au); // 255 / 25
    EXPECT_EQ(At(out, w, 4, 0), 0xFF050505u); // 255 / 45
    EXPECT_EQ(At(out, w, 4, 4), 0xFF030303u); // 255 / 81
    EXPECT_EQ(At(out, w, 5, 0), 0xFF000000u); // out of reach
    EXPECT_EQ(At(out, w, 0, 5), 0xFF000000u);
}

TEST(BlurScreenImage, EveryPixelIsTheMeanOfItsClippedWindow) {
    // Sizes below, at and above the window, so borders meet and overlap; colours that use all
    // three channels and alpha.
    const int sizes[][2] = {{1, 1}, {3, 2}, {9, 9}, {10, 17}, {64, 37}};
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        std::vector<std::uint32_t> source(static_cast<size_t>(w * h));
        std::uint32_t seed = 12345;
        for (std::uint32_t& p : source) {
            // Unsigned arithmetic wraps, so the fixed seed gives the same pixels on every run.
            seed = seed * 1664525u + 1013904223u;
            p = seed;
        }
        EXPECT_EQ(BlurScreenPixels(source.data(), w, h), NaiveBlur(source, w, h)) << w << " x " << h;
    }
}

TEST(BlurScreenImage, TheImageFormHasTheSourcesSizeAndNothingComesOfNoPixels) {
    Image source(false);
    source.Create(20, 12);
    std::uint32_t* bits = source.GetBits();
    ASSERT_NE(bits, nullptr);
    std::fill(bits, bits + 20 * 12, 0xFF336699u);
    std::unique_ptr<Image> blurred(BlurScreenImage(&source));
    ASSERT_NE(blurred, nullptr);
    EXPECT_EQ(blurred->mWidth, 20);
    EXPECT_EQ(blurred->mHeight, 12);
    const std::uint32_t g = Grey(0xFF336699u);
    // A pixel in the last column, where the window is cut to 5 x 9; the grey is 23613 >> 8 = 92,
    // or 0x5C.
    EXPECT_EQ(blurred->GetBits()[7 * 20 + 19], 0xFF000000u + g * 0x010101u);

    EXPECT_EQ(BlurScreenImage(nullptr), nullptr);
    EXPECT_TRUE(BlurScreenPixels(nullptr, 10, 10).empty());
    std::uint32_t one = 0;
    EXPECT_TRUE(BlurScreenPixels(&one, 0, 5).empty());
}

} // namespace
