/*
 * Checks that creating pixel storage gives zeroed pixels of the asked size, and that a refused
 * size leaves the object empty.
 */
#include "graphics/ImageData.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageData, CreateMakesTransparentPixelsWithinTheLimit) {
    ImageData image;
    EXPECT_EQ(nullptr, image.Bits());
    ASSERT_TRUE(image.Create(3, 2));
    EXPECT_EQ(3, image.Width());
    EXPECT_EQ(2, image.Height());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(0u, image.Bits()[i]);

    // The 3 x 2 pixels are still held at the first refusal, so a failing call must drop them.
    for (auto size : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-1, -1}, std::pair{65535, 65535},
                      std::pair{16385, 16384}, std::pair{20000, 1}, std::pair{1, 16385}}) {
        EXPECT_FALSE(image.Create(size.first, size.second)) << size.first << " x " << size.second;
        EXPECT_EQ(0, image.Width());
        EXPECT_EQ(nullptr, image.Bits());
    }
}

} // namespace
