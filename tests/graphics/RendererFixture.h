#pragma once

// A renderer on a small hidden window whose client area is the logical screen, so frames are
// presented unscaled, with helpers to make images and read pixels back.

#include "graphics/D3DInterface.h"
#include "graphics/Image.h"
#include "platform/d3d9/D3D9Control.h"
#include "tests/graphics/FakeGraphicsHost.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

class RendererFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    void SetUp() override;
    void TearDown() override;

    // Creates the renderer; false (with a test failure) when Init does not succeed.
    bool StartRenderer(int clientWidth = kWidth, int clientHeight = kHeight);
    void StopRenderer();

    // A loaded image of width x height pixels, all of one colour or from the given pixels.
    Image* MakeImage(int width, int height, std::uint32_t color, bool premultiply = true);
    Image* MakeImage(int width, int height, const std::vector<std::uint32_t>& pixels,
                     bool premultiply = true);
    // The image's pixels, read back as the program would (GetBits).
    std::vector<std::uint32_t> Pixels(Image* image);
    // The screen image as CaptureScreen copies it.
    std::vector<std::uint32_t> ScreenPixels();
    // Every pixel of a kWidth x kHeight picture against expected(x, y); the first five wrong
    // ones are named.
    static void ExpectPixels(const std::vector<std::uint32_t>& pixels,
                             const std::function<std::uint32_t(int x, int y)>& expected);
    D3D9DeviceStats Stats();

    FakeGraphicsHost* mApp = nullptr;
    D3DInterface* mRenderer = nullptr;
    HWND mWindow = nullptr;
    std::vector<Image*> mImages; // deleted at TearDown, before the renderer
};

// Round-to-nearest product of two 8-bit channels, as the device blends.
inline std::uint32_t Mul255(std::uint32_t a, std::uint32_t b) {
    return (a * b + 127) / 255;
}

// A premultiplied pixel src drawn with factor f (0..255) over dst, as the device blends:
// src x f + dst x (255 - src alpha x f), each channel at most 255.
inline std::uint32_t Over(std::uint32_t src, std::uint32_t dst, std::uint32_t f) {
    const std::uint32_t a = Mul255(src >> 24, f);
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 24; shift += 8) {
        const std::uint32_t s = shift == 24 ? a : Mul255((src >> shift) & 0xFF, f);
        const std::uint32_t d = (dst >> shift) & 0xFF;
        out |= std::min(255u, s + Mul255(d, 255 - a)) << shift;
    }
    return out;
}

inline std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}
