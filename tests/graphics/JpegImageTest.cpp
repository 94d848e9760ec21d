#include "graphics/ImageFiles.h"
#include "tests/graphics/ImageTestSupport.h"
#include "tests/support/TestEnv.h"

namespace {

// Four flat 8 x 8 blocks side by side, so the decode is within one step of the input.
constexpr int kWidth = 32, kHeight = 8;

std::vector<uint8_t> FlatBlocks(int components, const std::vector<std::vector<uint8_t>>& colors) {
    std::vector<uint8_t> samples;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < components; ++c)
                samples.push_back(colors[size_t(x / 8)][size_t(c)]);
    return samples;
}

Pixels Expand(const std::vector<uint32_t>& blockPixels) {
    Pixels out;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            out.push_back(blockPixels[size_t(x / 8)]);
    return out;
}

TEST(JpegImage, GreyRgbAndCmykBecomeOpaqueArgb) {
    const std::vector<std::vector<uint8_t>> grey = {{0}, {77}, {200}, {255}};
    EXPECT_TRUE(SamePixels(DecodeJpeg(EncodeJpeg(kWidth, kHeight, 1, FlatBlocks(1, grey))).get(), kWidth,
                           kHeight, Expand({0xFF000000, 0xFF4D4D4D, 0xFFC8C8C8, 0xFFFFFFFF}), 1));

    const std::vector<std::vector<uint8_t>> rgb = {{255, 0, 0}, {0, 255, 0}, {20, 40, 220}, {128, 128, 128}};
    const Pixels rgbPixels = Expand({0xFFFF0000, 0xFF00FF00, 0xFF1428DC, 0xFF808080});
    for (bool progressive : {false, true})
        EXPECT_TRUE(
            SamePixels(DecodeJpeg(EncodeJpeg(kWidth, kHeight, 3, FlatBlocks(3, rgb), progressive)).get(),
                       kWidth, kHeight, rgbPixels, 1))
            << (progressive ? "progressive" : "sequential");

    // Stored the way Adobe's files store it: inverted, 255 meaning no ink.
    const std::vector<std::vector<uint8_t>> cmyk = {
        {255, 255, 255, 255}, {0, 255, 255, 255}, {255, 255, 255, 0}, {200, 100, 50, 128}};
    auto ink = [](unsigned c, unsigned k) { return (c * k + 127) / 255; };
    const Pixels cmykPixels = Expand({0xFFFFFFFF, 0xFF00FFFF, 0xFF000000,
                                      0xFF000000 | ink(200, 128) << 16 | ink(100, 128) << 8 | ink(50, 128)});
    EXPECT_TRUE(SamePixels(DecodeJpeg(EncodeJpeg(kWidth, kHeight, 4, FlatBlocks(4, cmyk))).get(), kWidth,
                           kHeight, cmykPixels, 1));
}

// A file cut inside its header gives no image. One cut inside its image data, or whose
// entropy data a marker cuts short, decodes as libjpeg's own file source would: the blocks
// before the cut as they are, the rest filled in by the library.
TEST(JpegImage, CutFilesDecodeFromTheImageDataOnAndFailInTheirHeaders) {
    const std::vector<std::vector<uint8_t>> rgb = {{255, 0, 0}, {0, 255, 0}, {20, 40, 220}, {128, 128, 128}};
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "sequential");
        const std::string file = EncodeJpeg(kWidth, kHeight, 3, FlatBlocks(3, rgb), progressive);
        const auto whole = DecodeJpeg(file);
        ASSERT_TRUE(whole);
        // The first scan's header: marker, length, then as many bytes as the length says.
        const size_t scan = file.find("\xFF\xDA");
        ASSERT_NE(scan, std::string::npos);
        const size_t imageData = scan + 2 + (uint8_t(file[scan + 2]) << 8 | uint8_t(file[scan + 3]));
        // A progressive file's later scans have headers of their own, and a cut inside one
        // of those fails as it does with the library's own file source; a cut inside the
        // entropy data of any scan decodes.
        const size_t firstScanEnd = progressive ? file.find("\xFF\xC4", imageData) : file.size();
        ASSERT_NE(firstScanEnd, std::string::npos);
        for (size_t length = 0; length < firstScanEnd; ++length) {
            const auto image = DecodeJpeg(file.substr(0, length));
            if (length < imageData) {
                EXPECT_FALSE(image) << "cut at " << length << " of " << file.size();
            } else {
                ASSERT_TRUE(image) << "cut at " << length << " of " << file.size();
                EXPECT_EQ(image->Width(), kWidth);
                EXPECT_EQ(image->Height(), kHeight);
            }
        }
        // Only the end code missing: nothing of the image is lost.
        EXPECT_TRUE(SamePixels(DecodeJpeg(file.substr(0, file.size() - 2)).get(), kWidth, kHeight,
                               Pixels(whole->Bits(), whole->Bits() + kWidth * kHeight)));
        // The first scan's entropy data ends at a marker (the end of the image) too early.
        const std::string shortScan = file.substr(0, imageData + 1) + file.substr(file.size() - 2);
        const auto cut = DecodeJpeg(shortScan);
        ASSERT_TRUE(cut);
        EXPECT_EQ(cut->Width(), kWidth);
    }
    EXPECT_FALSE(DecodeJpeg(""));
    EXPECT_FALSE(DecodeJpeg("\x89PNG not a jpeg"));
}

// A header promising more than the data could describe, or a side the renderer could not
// make a surface of, is refused before the pixels are allocated.
TEST(JpegImage, HostileSizesAreRefused) {
    const std::string file = EncodeJpeg(kWidth, kHeight, 1, std::vector<uint8_t>(kWidth * kHeight, 90));
    const size_t frame = file.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    auto withSize = [&](int width, int height) {
        std::string sized = file;
        sized[frame + 5] = char(height >> 8);
        sized[frame + 6] = char(height);
        sized[frame + 7] = char(width >> 8);
        sized[frame + 8] = char(width);
        return sized;
    };
    EXPECT_TRUE(DecodeJpeg(withSize(kWidth, kHeight)));
    EXPECT_FALSE(DecodeJpeg(withSize(16000, 16000))); // a few dozen bytes of data
    testing::internal::CaptureStderr();
    EXPECT_FALSE(DecodeJpeg(withSize(20000, 8)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Image data is 20000 x 8 pixels, larger than the 16384 x 16384 an image can be; not loaded.\n");
}

TEST(JpegImage, WriterStoresRgbAndDropsAlpha) {
    // One flat colour (lossy coding and colour subsampling blur any edge) under varying alpha.
    Pixels pixels;
    for (int i = 0; i < 24 * 16; ++i)
        pixels.push_back(uint32_t(i * 7 % 256) << 24 | 0x3060C0);
    auto image = MakeImage(24, 16, pixels);
    const std::string path = MakeTestFolder("jpeg-writer") + "/dump.jpg";
    ASSERT_TRUE(WriteJpegImage(path, *image));
    for (uint32_t& p : pixels)
        p |= 0xFF000000;
    EXPECT_TRUE(SamePixels(DecodeJpeg(ReadTestFile(path)).get(), 24, 16, pixels, 2));

    EXPECT_FALSE(WriteJpegImage(MakeTestFolder("jpeg-writer-missing") + "/no/such/folder/dump.jpg", *image));
    EXPECT_FALSE(WriteJpegImage(MakeTestFolder("jpeg-writer-empty") + "/empty.jpg", ImageData()));
}

} // namespace
