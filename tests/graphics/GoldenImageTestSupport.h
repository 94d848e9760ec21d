#pragma once

// Compares drawn pixels with a golden PNG of our own, exactly; with BW_UPDATE_GOLDEN set it
// writes the golden file instead.

#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

inline void ExpectGoldenPixels(const std::vector<std::uint32_t>& pixels, int width, int height,
                               const std::string& golden) {
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width * height));
    if (std::getenv("BW_UPDATE_GOLDEN")) {
        ImageData out;
        ASSERT_TRUE(out.Create(width, height));
        std::copy(pixels.begin(), pixels.end(), out.Bits());
        ASSERT_TRUE(WritePngImage(golden, out));
        return;
    }
    // Opaque pixels: the PNG holds them as they are.
    std::unique_ptr<ImageData> expected = ReadPngImage(golden);
    ASSERT_TRUE(expected) << golden;
    ASSERT_EQ(expected->Width(), width);
    ASSERT_EQ(expected->Height(), height);
    int differing = 0;
    for (int i = 0; i < width * height; ++i)
        differing += expected->Bits()[i] != pixels[static_cast<size_t>(i)];
    EXPECT_EQ(differing, 0) << golden;
}
