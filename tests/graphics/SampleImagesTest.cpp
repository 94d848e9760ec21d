// The sample content's images (made by tools/imagegen) load through the name search.
#include "base/PakInterface.h"
#include "graphics/ImageFiles.h"
#include "tests/graphics/ImageTestSupport.h"

#include <filesystem>

namespace {

const std::string kImages = std::string(BW_SOURCE_DIR) + "/content/data/images/";

// The names carry no extension, so each call also depends on the right file being found for its
// name.
TEST(SampleImages, EachLoadsWithItsSizeAndAlpha) {
    const struct {
        const char* name;
        int width, height;
    } samples[] = {{"sample_logo", 96, 48},
                   {"sample_backdrop", 160, 90},
                   {"sample_vignette", 64, 64},
                   {"sample_glow", 32, 32},
                   {"sample_sparkle", 32, 32}};
    for (const auto& s : samples) {
        auto image = GetImage(kImages + s.name, true);
        // Stops here on a failed load, because the next checks use the pointer.
        ASSERT_TRUE(image) << s.name;
        EXPECT_EQ(s.width, image->Width()) << s.name;
        EXPECT_EQ(s.height, image->Height()) << s.name;
    }
    // Corners: the logo's and the glow's alpha, the vignette's from its alpha image, the
    // sparkle's transparent index; the JPEG backdrop is opaque.
    EXPECT_EQ(0u, GetImage(kImages + "sample_logo", true)->Bits()[0] >> 24);
    EXPECT_EQ(0u, GetImage(kImages + "sample_glow", true)->Bits()[0] >> 24);
    EXPECT_EQ(0u, GetImage(kImages + "sample_vignette", true)->Bits()[0] >> 24);
    // The same corner with the flag off: the separate alpha image is left out and the pixel is
    // opaque.
    EXPECT_EQ(0xFFu, GetImage(kImages + "sample_vignette", false)->Bits()[0] >> 24);
    // The whole word must be zero here, colour included.
    EXPECT_EQ(0u, GetImage(kImages + "sample_sparkle", true)->Bits()[0]);
    // Index 16 * 32 + 16 = 528 is the pixel at (16, 16), in the middle of the 32 x 32 image:
    // opaque white.
    EXPECT_EQ(0xFFFFFFFFu, GetImage(kImages + "sample_sparkle", true)->Bits()[16 * 32 + 16]);
    EXPECT_EQ(0xFFu, GetImage(kImages + "sample_backdrop", true)->Bits()[0] >> 24);
}

// Loads each image twice, by its full path in the content folder and by its name in the pack, and
// wants the same size and pixels.
TEST(SampleImages, LoadTheSameFromMainPak) {
    const std::string pack = std::string(BW_GAME_DIR) + "/main.pak";
    if (!std::filesystem::exists(pack)) GTEST_SKIP() << "main.pak is not built";
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(pack));
    for (const char* name :
         {"sample_logo", "sample_backdrop", "sample_vignette", "sample_glow", "sample_sparkle"}) {
        auto loose = GetImage(kImages + name, true);
        // The packed name is relative and uses a backslash, unlike the path of the loose file.
        auto packed = GetImage(std::string("images\\") + name, true);
        // Both must have loaded, as the comparison reads the size and the bits of each.
        ASSERT_TRUE(loose && packed) << name;
        EXPECT_TRUE(SamePixels(packed.get(), loose->Width(), loose->Height(),
                               Pixels(loose->Bits(), loose->Bits() + loose->Width() * loose->Height())))
            << name;
    }
}

} // namespace
