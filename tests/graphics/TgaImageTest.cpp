#include "tests/graphics/ImageTestSupport.h"

namespace {

const Pixels kPixels = {0xFF102030, 0x00000000, 0x80FFFFFF, 0x7F0A0B0C, 0xFFFFFFFF, 0x01020304};

TEST(TgaImage, ReadsUncompressed32BitTopLeft) {
    EXPECT_TRUE(SamePixels(DecodeTga(BuildTga(3, 2, 32, 0x28, kPixels)).get(), 3, 2, kPixels));
    // Bytes after the pixels (a footer, say) do no harm.
    EXPECT_TRUE(
        SamePixels(DecodeTga(BuildTga(3, 2, 32, 0x28, kPixels) + "TRUEVISION-XFILE.").get(), 3, 2, kPixels));
}

TEST(TgaImage, RefusesOtherLayoutsAndShortFiles) {
    EXPECT_FALSE(DecodeTga(BuildTga(3, 2, 24, 0x20, kPixels)));
    EXPECT_FALSE(DecodeTga(BuildTga(3, 2, 32, 0x08, kPixels))); // bottom-left origin
    EXPECT_FALSE(DecodeTga(BuildTga(3, 2, 32, 0x20, kPixels))); // no alpha bits
    EXPECT_FALSE(DecodeTga(BuildTga(0, 2, 32, 0x28, {})));
    const std::string file = BuildTga(3, 2, 32, 0x28, kPixels);
    for (size_t length = 0; length < file.size(); ++length)
        EXPECT_FALSE(DecodeTga(file.substr(0, length))) << "cut at " << length;
    // A header promising 65,535 x 65,535 pixels in a tiny file is refused before anything is allocated.
    EXPECT_FALSE(DecodeTga(BuildTga(65535, 65535, 32, 0x28, kPixels)));
}

} // namespace
