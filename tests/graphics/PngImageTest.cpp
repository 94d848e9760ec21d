/*
 * Checks PNG decoding across colour types, bit depths, interlacing and transparency, then damaged
 * input, extreme compression and the PNG writer. For the parameterised tests, MakeCase produces
 * raw samples together with the ARGB pixels they should become; EncodePng turns the samples into a
 * file, and the decoded image is compared exactly with those pixels. The expected values are
 * computed here from the samples, so they don't depend on the decoder under test.
 */
#include "graphics/ImageFiles.h"
#include "tests/graphics/ImageTestSupport.h"
#include "tests/support/TestEnv.h"

#include <filesystem>
#include <png.h>

namespace {

// One parameter set for PngVariant. Transparency means an alpha list for palette images and a
// single transparent colour for grey or RGB. It must stay false for types with an alpha channel,
// where PNG allows no tRNS chunk.
struct PngCase {
    const char* name;
    int colorType;
    int bitDepth;
    bool interlaced;
    bool transparency; // a tRNS chunk
};

// Samples per pixel; a palette pixel is one index and so falls to the default. The result must
// match what libpng reports to EncodePng, which steps through the samples by that count.
int Channels(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

// Samples that vary across the image (so interlace passes and sub-byte packing show), and
// the pixels a decode must give for them.
void MakeCase(const PngCase& c, PngSpec& spec, Pixels& expected) {
    spec.width = 11;
    spec.height = 9;
    spec.colorType = c.colorType;
    spec.bitDepth = c.bitDepth;
    spec.interlaced = c.interlaced;
    const int channels = Channels(c.colorType);
    const unsigned maxValue = (1u << c.bitDepth) - 1;
    const bool palette = c.colorType == PNG_COLOR_TYPE_PALETTE;
    if (palette) {
        // Fills all 2^bitDepth entries, so any masked sample is a valid index. Values wrap at 8
        // bits; entry 1 is (37, 244, 8) with alpha 30.
        for (unsigned i = 0; i <= maxValue; ++i) {
            spec.palette.insert(spec.palette.end(),
                                {uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 5 + 3)});
            if (c.transparency) spec.paletteAlpha.push_back(uint8_t(i * 29 + 1));
        }
    }
    for (int y = 0; y < spec.height; ++y) {
        for (int x = 0; x < spec.width; ++x) {
            // The unsigned multiplication wraps at 32 bits and scatters neighbouring positions;
            // the mask then keeps each sample within the bit depth.
            for (int ch = 0; ch < channels; ++ch)
                spec.samples.push_back(uint16_t(((x * 7 + y * 13 + ch * 5) * 2654435761u >> 7) & maxValue));
        }
    }
    // The tRNS colour is the first pixel's, so that pixel comes out transparent.
    if (c.transparency && !palette)
        spec.transparentColor.assign(spec.samples.begin(), spec.samples.begin() + channels);

    // Depths up to 8 are scaled so that the largest sample becomes 255: at depth 2 the values 0 to
    // 3 give 0, 85, 170 and 255. 16-bit samples keep their high byte, without rounding.
    auto to8 = [&](unsigned v) { return c.bitDepth == 16 ? v >> 8 : v * 255 / maxValue; };
    for (int i = 0; i < spec.width * spec.height; ++i) {
        const uint16_t* s = &spec.samples[size_t(i) * channels];
        unsigned r, g, b, a = 255;
        if (palette) {
            r = spec.palette[s[0] * 3];
            g = spec.palette[s[0] * 3 + 1];
            b = spec.palette[s[0] * 3 + 2];
            if (c.transparency) a = spec.paletteAlpha[s[0]];
        } else if (channels <= 2) {
            r = g = b = to8(s[0]);
            if (channels == 2) a = to8(s[1]);
        } else {
            r = to8(s[0]);
            g = to8(s[1]);
            b = to8(s[2]);
            if (channels == 4) a = to8(s[3]);
        }
        // The match is made on the raw samples across all channels, before the reduction to 8
        // bits, so two 16-bit colours differing only in their low bytes stay distinct. Other
        // pixels of the same colour turn transparent too, and the colour bits are kept.
        if (c.transparency && !palette &&
            std::equal(spec.transparentColor.begin(), spec.transparentColor.end(), s))
            a = 0;
        expected.push_back(a << 24 | r << 16 | g << 8 | b);
    }
}

class PngVariant : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngVariant, DecodesToStraightArgb) {
    PngSpec spec;
    Pixels expected;
    MakeCase(GetParam(), spec, expected);
    std::string file = EncodePng(spec);
    auto image = DecodePng(file);
    EXPECT_TRUE(SamePixels(image.get(), spec.width, spec.height, expected));
}

// Depths must be ones PNG permits for the colour type: below 8 only for grey and palette, and 16
// not for palette. The names become part of the test names, so they must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Png, PngVariant,
    ::testing::Values(PngCase{"palette1", PNG_COLOR_TYPE_PALETTE, 1, false, false},
                      PngCase{"palette2", PNG_COLOR_TYPE_PALETTE, 2, false, false},
                      PngCase{"palette4trns", PNG_COLOR_TYPE_PALETTE, 4, false, true},
                      PngCase{"palette8trns", PNG_COLOR_TYPE_PALETTE, 8, false, true},
                      PngCase{"grey1", PNG_COLOR_TYPE_GRAY, 1, false, false},
                      PngCase{"grey2", PNG_COLOR_TYPE_GRAY, 2, false, false},
                      PngCase{"grey4", PNG_COLOR_TYPE_GRAY, 4, false, false},
                      PngCase{"grey8trns", PNG_COLOR_TYPE_GRAY, 8, false, true},
                      PngCase{"grey16", PNG_COLOR_TYPE_GRAY, 16, false, false},
                      PngCase{"greyAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
                      PngCase{"greyAlpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false},
                      PngCase{"rgb8trns", PNG_COLOR_TYPE_RGB, 8, false, true},
                      PngCase{"rgb16", PNG_COLOR_TYPE_RGB, 16, false, false},
                      PngCase{"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
                      PngCase{"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
                      PngCase{"interlacedRgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false},
                      PngCase{"interlacedGrey2", PNG_COLOR_TYPE_GRAY, 2, true, false},
                      PngCase{"interlacedRgb16trns", PNG_COLOR_TYPE_RGB, 16, true, true},
                      PngCase{"interlacedPalette4", PNG_COLOR_TYPE_PALETTE, 4, true, true}),
    [](const ::testing::TestParamInfo<PngCase>& info) { return std::string(info.param.name); });

std::string SampleFile(bool interlaced) {
    PngSpec spec;
    Pixels expected;
    MakeCase({"", PNG_COLOR_TYPE_RGB_ALPHA, 8, interlaced, false}, spec, expected);
    return EncodePng(spec);
}

TEST(PngImage, TruncatedOrCorruptFilesFail) {
    for (bool interlaced : {false, true}) {
        const std::string file = SampleFile(interlaced);
        // The intact file must load first; otherwise the failures expected below would prove
        // nothing.
        ASSERT_TRUE(DecodePng(file));
        // Every cut short of the whole file, the last bytes of IEND included.
        for (size_t length = 0; length < file.size(); ++length)
            EXPECT_FALSE(DecodePng(file.substr(0, length))) << "cut at " << length << " of " << file.size();
        std::string corrupt = file;
        // Skips the four letters of the chunk type and the two-byte zlib header, so the byte
        // changed is the first of the deflate data.
        corrupt[corrupt.find("IDAT") + 6] ^= 0x55; // damaged compressed data, the CRC no longer matching
        EXPECT_FALSE(DecodePng(corrupt));
    }
    EXPECT_FALSE(DecodePng("GIF89a not a png at all"));
}

TEST(PngImage, HighlyCompressedImagesStillLoad) {
    // Blank 1-bit rows pack close to deflate's limit; the size check must let them through.
    PngSpec spec;
    spec.width = 2048;
    spec.height = 2048;
    spec.bitDepth = 1;
    spec.samples.assign(size_t(2048) * 2048, 0);
    const std::string file = EncodePng(spec);
    // Confirms that the file really is an extreme case: the packed rows take 2048 * 2048 / 8 =
    // 524288 bytes, and the file must be under 1310, a ratio above 400.
    EXPECT_LT(file.size(), size_t(2048 * 2048 / 8 / 400));
    EXPECT_TRUE(SamePixels(DecodePng(file).get(), 2048, 2048, Pixels(size_t(2048) * 2048, 0xFF000000)));
}

TEST(PngImage, WriterRoundTripsRgbaAndReportsFailure) {
    // Low alpha values with nonzero colour, such as 0x01020304, would lose their colour bits if
    // the writer or the decoder premultiplied by alpha.
    const Pixels pixels = {0xFF102030, 0x00000000, 0x80FFFFFF, 0x7F0A0B0C, 0xFFFFFFFF, 0x01020304};
    auto image = MakeImage(3, 2, pixels);
    const std::string path = MakeTestFolder("png-writer") + "/shot.png";
    ASSERT_TRUE(WritePngImage(path, *image));
    const std::string file = ReadTestFile(path);
    // The signature takes 8 bytes, the chunk length and type 8 more, and width and height another
    // 8, which puts the bit depth at offset 24, the colour type at 25 and the interlace method at
    // 28.
    EXPECT_EQ(8, file[24]); // IHDR: 8-bit RGBA, not interlaced
    EXPECT_EQ(6, file[25]);
    EXPECT_EQ(0, file[28]);
    EXPECT_TRUE(SamePixels(DecodePng(file).get(), 3, 2, pixels));

    EXPECT_FALSE(WritePngImage(MakeTestFolder("png-writer-missing") + "/no/such/folder/shot.png", *image));
    ImageData empty;
    const std::string emptyPath = MakeTestFolder("png-writer-empty") + "/empty.png";
    EXPECT_FALSE(WritePngImage(emptyPath, empty));
    // Refusing an empty image must also leave no file behind.
    EXPECT_FALSE(std::filesystem::exists(emptyPath));
}

} // namespace
