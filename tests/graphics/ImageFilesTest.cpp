/*
 * Writes small encoded pictures to a test folder or into a pack, then checks which of them
 * GetImage picks and what pixels come back. The helpers build the encoded bytes in memory, each
 * test lays out its own files, and either the first pixel or the whole picture is compared. The
 * tests cover the search over extensions, the joining of a colour image with a separate alpha
 * image, and reading from a pack. The second argument of GetImage decides whether an alpha image
 * is looked for.
 */
#include "graphics/ImageFiles.h"

#include "base/PakFormat.h"
#include "base/PakInterface.h"
#include "tests/graphics/ImageTestSupport.h"
#include "tests/support/TestEnv.h"

#include <png.h>

namespace {

// Small files of each format, each with a colour of its own so a test sees which one loaded.
std::string Png(int width, int height, uint32_t argb) {
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    // The samples go in as red, green, blue, alpha, so the top byte of argb comes last: 0xFF0000AA
    // gives 0, 0, 0xAA, 0xFF.
    for (int i = 0; i < width * height; ++i)
        spec.samples.insert(spec.samples.end(), {uint16_t(argb >> 16 & 0xFF), uint16_t(argb >> 8 & 0xFF),
                                                 uint16_t(argb & 0xFF), uint16_t(argb >> 24)});
    return EncodePng(spec);
}

// Pixels whose blue channel counts up: an alpha image.
std::string AlphaPng(int width, int height) {
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = PNG_COLOR_TYPE_RGB;
    for (int i = 0; i < width * height; ++i)
        spec.samples.insert(spec.samples.end(), {7, 9, uint16_t(i * 40)});
    return EncodePng(spec);
}

std::string Gif(int width, int height, uint8_t red) {
    GifSpec spec;
    spec.width = width;
    spec.height = height;
    // Every pixel uses entry 0 of this two-colour table, so red 0xBB decodes to the opaque pixel
    // 0xFFBB0203.
    spec.globalTable = {red, 2, 3, 0, 0, 0};
    spec.codes = LzwCodes(std::vector<uint8_t>(size_t(width * height), 0), 2, false);
    return BuildGif(spec);
}

std::string Tga(int width, int height, uint32_t argb) {
    return BuildTga(width, height, 32, 0x28, Pixels(size_t(width * height), argb));
}

// A null image reads as 0. The pictures it is used on are opaque, so 0 cannot be mistaken for one
// of their pixels.
uint32_t FirstPixel(const std::unique_ptr<ImageData>& image) {
    return image ? image->Bits()[0] : 0;
}

TEST(GetImage, FindsTheFileByExtension) {
    const std::string dir = MakeTestFolder("get-image-search");
    WriteTestFile(dir + "/door.png", Png(2, 2, 0xFF0000AA));
    // A flat picture of 255 comes back as exactly 0xFFFFFFFF although JPEG is lossy, so it can be
    // compared without a tolerance.
    WriteTestFile(dir + "/door.jpg", EncodeJpeg(8, 8, 1, std::vector<uint8_t>(64, 255)));
    WriteTestFile(dir + "/door.gif", Gif(2, 2, 0xBB));
    WriteTestFile(dir + "/door.tga", Tga(2, 2, 0xFF0000CC));
    WriteTestFile(dir + "/door.jpeg", EncodeJpeg(8, 8, 1, std::vector<uint8_t>(64, 255)));
    WriteTestFile(dir + "/broken.png", "\x89PNG not really");
    WriteTestFile(dir + "/broken.gif", Gif(2, 2, 0xBB));
    WriteTestFile(dir + "/sub.dir/door.tga", Tga(2, 2, 0xFF0000DD));

    const struct {
        std::string path;
        uint32_t pixel; // 0: no image
    } cases[] = {
        {dir + "/door", 0xFF0000AA}, // ".png" comes first
        {dir + "/door.png", 0xFF0000AA},
        {dir + "/door.PNG", 0xFF0000AA}, // the extension in any letter case
        {dir + "/door.Jpg", 0xFFFFFFFF},
        {dir + "/door.gif", 0xFFBB0203},
        {dir + "/door.tga", 0xFF0000CC},
        {dir + "/door.jpeg", 0}, // only the four extensions
        {dir + "/door.bmp", 0},
        {dir + "/door.", 0},
        {dir + "/broken", 0xFFBB0203},       // a file that fails to decode lets the search go on
        {dir + "/broken.png", 0},            // ... but not past the one extension named
        {dir + "/sub.dir/door", 0xFF0000DD}, // a dot in a folder name is no extension
        {dir + "\\sub.dir\\door", 0xFF0000DD},
        {dir + "/sub.dir\\door.TGA", 0xFF0000DD},
        {dir + "/missing", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.pixel, FirstPixel(GetImage(c.path, false))) << c.path;
}

TEST(GetImage, MergesTheAlphaImage) {
    const std::string dir = MakeTestFolder("get-image-alpha");
    // Despite the array's name these are colours: 200, 100, 50 is the 0xC86432 expected below.
    std::vector<uint8_t> grey(4 * 2 * 3);
    for (size_t i = 0; i < grey.size(); i += 3)
        grey[i] = 200, grey[i + 1] = 100, grey[i + 2] = 50;
    WriteTestFile(dir + "/door.jpg", EncodeJpeg(4, 2, 3, grey));
    WriteTestFile(dir + "/_door.png", AlphaPng(4, 2));
    WriteTestFile(dir + "/door_.png", Png(4, 2, 0xFF000011)); // the "_" prefix wins
    WriteTestFile(dir + "/lamp.gif", Gif(4, 2, 0x40));
    // Here the name with the "_" at the end is the only alpha image, so it has to be found without
    // the prefixed one.
    WriteTestFile(dir + "/lamp_.png", AlphaPng(4, 2));
    WriteTestFile(dir + "/wide.tga", Tga(5, 2, 0xFF123456));
    WriteTestFile(dir + "/_wide.png", AlphaPng(4, 2));
    WriteTestFile(dir + "/_ghost.png", AlphaPng(4, 2));

    Pixels colour, lamp, ghost;
    // The blue of the alpha image becomes the alpha of the result. At i = 7 the product is 280 and
    // the shift keeps just its low byte, giving alpha 24 (0x18).
    for (uint32_t i = 0; i < 8; ++i) {
        colour.push_back((i * 40) << 24 | 0xC86432);
        lamp.push_back((i * 40) << 24 | 0x400203);
        ghost.push_back((i * 40) << 24 | 0xFFFFFF);
    }
    // These colours went through JPEG, hence the extra argument of 1, which the GIF, TGA and PNG
    // cases below do without.
    EXPECT_TRUE(SamePixels(GetImage(dir + "/door", true).get(), 4, 2, colour, 1));
    EXPECT_TRUE(SamePixels(GetImage(dir + "/door", false).get(), 4, 2, Pixels(8, 0xFFC86432), 1));
    EXPECT_TRUE(SamePixels(GetImage(dir + "/lamp", true).get(), 4, 2, lamp));
    // An alpha image of another size is ignored; one without a colour image is white.
    EXPECT_TRUE(SamePixels(GetImage(dir + "/wide", true).get(), 5, 2, Pixels(10, 0xFF123456)));
    EXPECT_TRUE(SamePixels(GetImage(dir + "/ghost", true).get(), 4, 2, ghost));
    // With the alpha search off, "_ghost.png" does not count as a file for "ghost".
    EXPECT_FALSE(GetImage(dir + "/ghost", false));
}

TEST(GetImage, ReadsFromThePackBeforeLooseFiles) {
    const std::string dir = MakeTestFolder("get-image-pack");
    std::string pack, error;
    // The names are stored with backslashes and in lower case, while the lookups below use forward
    // slashes or capitals and must still match.
    ASSERT_TRUE(BuildPak({{"images\\packed.gif", Gif(4, 2, 0x77)}, {"images\\_packed.png", AlphaPng(4, 2)}},
                         FILETIME{}, pack, error))
        << error;
    ASSERT_TRUE(WriteTestFile(dir + "/main.pak", pack));
    WriteTestFile(dir + "/loose.tga", Tga(1, 1, 0xFF00FF00));

    PakInterface pak;
    // GetImage is not handed this object, so the pack reaches it through shared state; pak stays
    // in scope for all the lookups.
    ASSERT_TRUE(pak.AddPakFile(dir + "/main.pak"));
    Pixels expected;
    for (uint32_t i = 0; i < 8; ++i)
        expected.push_back((i * 40) << 24 | 0x770203);
    EXPECT_TRUE(SamePixels(GetImage("images/packed", true).get(), 4, 2, expected));
    EXPECT_TRUE(SamePixels(GetImage("IMAGES\\Packed.GIF", false).get(), 4, 2, Pixels(8, 0xFF770203)));
    // The pack has no such entry, so the search has to go on to the loose file.
    EXPECT_EQ(0xFF00FF00u, FirstPixel(GetImage(dir + "/loose", false)));
}

} // namespace
