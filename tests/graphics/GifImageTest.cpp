#include "tests/graphics/ImageTestSupport.h"

#include <algorithm>

namespace {

// Four colours: red, green, blue, white.
const std::vector<uint8_t> kTable = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
const uint32_t kColor[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};

GifSpec Spec(int width, int height, const std::vector<uint8_t>& indices, int minCodeSize = 2) {
    GifSpec spec;
    spec.width = width;
    spec.height = height;
    spec.globalTable = kTable;
    spec.minCodeSize = minCodeSize;
    spec.codes = LzwCodes(indices, minCodeSize, false);
    return spec;
}

Pixels Colors(const std::vector<uint8_t>& indices) {
    Pixels out;
    for (uint8_t i : indices)
        out.push_back(kColor[i & 3]);
    return out;
}

// Indices with repeats (long table strings) and the odd break, cycling through the table.
std::vector<uint8_t> Pattern(size_t count, int colors) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; ++i)
        out.push_back(uint8_t(((i / 3) * 7 + (i % 17 == 0)) % colors));
    return out;
}

TEST(GifImage, DecodesGlobalAndLocalTablesInBothVersions) {
    const std::vector<uint8_t> indices = Pattern(9 * 7, 4);
    GifSpec spec = Spec(9, 7, indices);
    EXPECT_TRUE(SamePixels(DecodeGif(BuildGif(spec)).get(), 9, 7, Colors(indices)));
    spec.signature = "GIF87a";
    EXPECT_TRUE(SamePixels(DecodeGif(BuildGif(spec)).get(), 9, 7, Colors(indices)));

    // A local table wins over the global one.
    spec.localTable = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const uint32_t local[4] = {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C};
    Pixels expected;
    for (uint8_t i : indices)
        expected.push_back(local[i]);
    EXPECT_TRUE(SamePixels(DecodeGif(BuildGif(spec)).get(), 9, 7, expected));
}

TEST(GifImage, LzwStringsIncludingKwKwKAndFullTables) {
    // Clear, then "0" and the code being defined (KwKwK): 0, 0 0, then the string 0 0 0 again.
    GifSpec spec = Spec(6, 1, {});
    spec.codes = {4, 0, 6, 7, 5};
    EXPECT_TRUE(SamePixels(DecodeGif(BuildGif(spec)).get(), 6, 1, Colors({0, 0, 0, 0, 0, 0})));

    // 256 colours in long, varied runs: thousands of codes, so the table fills more than once.
    std::vector<uint8_t> indices;
    for (int i = 0; i < 160 * 120; ++i)
        indices.push_back(uint8_t((i * 2654435761u) >> 24 ^ (i / 5)));
    std::vector<uint8_t> table;
    Pixels expected;
    for (int i = 0; i < 256; ++i)
        table.insert(table.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    for (uint8_t i : indices)
        expected.push_back(0xFF000000u | uint32_t(i) << 16 | uint32_t(255 - i) << 8 | i / 2);
    GifSpec big;
    big.width = 160;
    big.height = 120;
    big.globalTable = table;
    big.minCodeSize = 8;
    big.codes = LzwCodes(indices, 8, false);
    EXPECT_TRUE(SamePixels(DecodeGif(BuildGif(big)).get(), 160, 120, expected));

    // An encoder that keeps a full table instead of clearing it: the code that would need
    // entry 4,096 ends the data, exactly where the same codes followed by an end code would.
    big.codes = LzwCodes(indices, 8, true);
    const auto full = DecodeGif(BuildGif(big));
    ASSERT_TRUE(full);
    const int lastEntered = 4096 - 256; // the clear, a first code, then one entry per code
    big.codes.resize(size_t(lastEntered));
    big.codes.push_back(257);
    const auto ended = DecodeGif(BuildGif(big));
    ASSERT_TRUE(ended);
    EXPECT_TRUE(SamePixels(full.get(), 160, 120, Pixels(ended->Bits(), ended->Bits() + 160 * 120)));
    EXPECT_EQ(full->Bits()[160 * 120 - 1], 0u);
}

TEST(GifImage, TransparencyFromTheLastGraphicControlBlock) {
    const std::vector<uint8_t> indices = {0, 1, 2, 3, 0, 1};
    GifSpec spec = Spec(3, 2, indices);
    spec.beforeImage = GraphicControl(true, 0);
    Pixels expected = Colors(indices);
    expected[0] = expected[4] = 0;
    EXPECT_TRUE(SamePixels(DecodeGif(BuildGif(spec)).get(), 3, 2, expected));

    spec.beforeImage = GraphicControl(true, 0) + std::string("!\xFE\x02hi\x00", 6) + GraphicControl(true, 2);
    expected = Colors(indices);
    expected[2] = 0;
    EXPECT_TRUE(SamePixels(DecodeGif(BuildGif(spec)).get(), 3, 2, expected));

    spec.beforeImage = GraphicControl(true, 0) + GraphicControl(false, 0);
    EXPECT_TRUE(SamePixels(DecodeGif(BuildGif(spec)).get(), 3, 2, Colors(indices)));
}

TEST(GifImage, InterlacedRowsComeInFourPasses) {
    // Each row in the data holds the number of the row it belongs to.
    const int order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    std::vector<uint8_t> data;
    for (int row : order)
        data.insert(data.end(), 4, uint8_t(row));
    std::vector<uint8_t> table;
    for (int i = 0; i < 16; ++i)
        table.insert(table.end(), {uint8_t(i * 16), 0, 0});
    GifSpec spec;
    spec.width = 4;
    spec.height = 10;
    spec.interlaced = true;
    spec.globalTable = table;
    spec.minCodeSize = 4;
    spec.codes = LzwCodes(data, 4, false);
    Pixels expected;
    for (int y = 0; y < 10; ++y)
        expected.insert(expected.end(), 4, 0xFF000000u | uint32_t(y * 16) << 16);
    EXPECT_TRUE(SamePixels(DecodeGif(BuildGif(spec)).get(), 4, 10, expected));
}

TEST(GifImage, OddDataDecodesSafely) {
    // An index past a two-colour table, and an image with no table at all: opaque black.
    GifSpec spec = Spec(4, 1, {0, 1, 3, 2});
    spec.globalTable.resize(6);
    EXPECT_TRUE(
        SamePixels(DecodeGif(BuildGif(spec)).get(), 4, 1, {0xFFFF0000, 0xFF00FF00, 0xFF000000, 0xFF000000}));
    spec.globalTable.clear();
    EXPECT_TRUE(SamePixels(DecodeGif(BuildGif(spec)).get(), 4, 1, Pixels(4, 0xFF000000)));

    // Data that ends early (an end code, a code past the table, a first code after a clear
    // that is no root, the end of the sub-blocks) leaves the rest transparent black.
    const struct {
        std::vector<int> codes;
        std::vector<uint8_t> decoded;
    } shortData[] = {
        {{4, 1, 2, 5}, {1, 2}}, {{4, 1, 7}, {1}}, {{4, 1, 2, 4, 6}, {1, 2}}, {{4, 1, 2, 3, 0}, {1, 2, 3, 0}}};
    for (const auto& c : shortData) {
        spec = Spec(3, 2, {});
        spec.codes = c.codes;
        Pixels expected = Colors(c.decoded);
        expected.resize(6, 0);
        EXPECT_TRUE(SamePixels(DecodeGif(BuildGif(spec)).get(), 3, 2, expected))
            << c.codes.size() << " codes";
    }
    spec.codes = {4, 6, 1, 2, 5};
    EXPECT_TRUE(SamePixels(DecodeGif(BuildGif(spec)).get(), 3, 2, Pixels(6, 0)));
}

// A file cut inside its header gives no image; one cut inside the image data gives the pixels
// its data reaches, the rest transparent.
TEST(GifImage, CutFilesKeepWhatTheirDataDecodesTo) {
    const std::vector<uint8_t> indices = Pattern(8 * 8, 4);
    const std::string good = BuildGif(Spec(8, 8, indices));
    const Pixels all = Colors(indices);
    ASSERT_TRUE(SamePixels(DecodeGif(good).get(), 8, 8, all));
    // The first sub-block's length byte: after the descriptor and the minimum code size.
    auto dataStart = [](const std::string& file) { return file.find(',') + 10 + 1; };
    size_t decoded = 0;
    for (size_t length = 0; length < good.size(); ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        const auto image = DecodeGif(good.substr(0, length));
        if (length <= dataStart(good)) {
            EXPECT_FALSE(image);
            continue;
        }
        ASSERT_TRUE(image);
        ASSERT_EQ(image->Width(), 8);
        ASSERT_EQ(image->Height(), 8);
        size_t n = 0;
        while (n < all.size() && image->Bits()[n] == all[n])
            ++n;
        EXPECT_TRUE(std::all_of(image->Bits() + n, image->Bits() + 64, [](uint32_t p) { return p == 0; }));
        EXPECT_GE(n, decoded); // a longer cut never decodes less
        decoded = n;
    }
    EXPECT_EQ(decoded, all.size()); // the end code, the terminator and the trailer hold no pixel
    // Every sub-block but the first lost: the first one's pixels stay.
    std::vector<uint8_t> noise;
    for (uint32_t i = 0, x = 1; i < 64 * 64; ++i, x = x * 1103515245u + 12345u)
        noise.push_back(uint8_t(x >> 28 & 3));
    const std::string large = BuildGif(Spec(64, 64, noise));
    ASSERT_GT(large.size(), dataStart(large) + 2 * 256);
    const auto firstBlock = DecodeGif(large.substr(0, dataStart(large) + 1 + 255));
    ASSERT_TRUE(firstBlock);
    EXPECT_NE(firstBlock->Bits()[0], 0u);
    EXPECT_EQ(firstBlock->Bits()[64 * 64 - 1], 0u);
}

TEST(GifImage, BadFilesAndHostileSizesFail) {
    const std::vector<uint8_t> indices = Pattern(8 * 8, 4);
    const std::string good = BuildGif(Spec(8, 8, indices));
    for (const char* signature : {"GIF88a", "GIX89a", "gif89a"}) {
        std::string bad = good;
        bad.replace(0, 6, signature);
        EXPECT_FALSE(DecodeGif(bad)) << signature;
    }
    GifSpec spec = Spec(8, 8, indices);
    spec.width = 0;
    EXPECT_FALSE(DecodeGif(BuildGif(spec)));
    spec = Spec(8, 8, indices);
    spec.beforeImage = ";";
    EXPECT_FALSE(DecodeGif(BuildGif(spec)));

    // A header promising more pixels than the data could decode to even at the largest
    // expansion is refused rather than allocated, while a well compressed large image is not.
    spec = Spec(16000, 16000, indices);
    EXPECT_FALSE(DecodeGif(BuildGif(spec)));
    spec = Spec(1000, 1000, std::vector<uint8_t>(1000 * 1000, 2));
    EXPECT_TRUE(SamePixels(DecodeGif(BuildGif(spec)).get(), 1000, 1000, Pixels(1000 * 1000, kColor[2])));
    // No side beyond what the renderer can make a surface of, whatever the data, and the
    // refusal is said.
    spec = Spec(16384, 1, std::vector<uint8_t>(16384, 1));
    EXPECT_TRUE(SamePixels(DecodeGif(BuildGif(spec)).get(), 16384, 1, Pixels(16384, kColor[1])));
    for (int side : {16385, 65535}) {
        spec = Spec(side, 1, std::vector<uint8_t>(size_t(side), 1));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(DecodeGif(BuildGif(spec)));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Image data is " + std::to_string(side) +
                      " x 1 pixels, larger than the 16384 x 16384 an image can be; not loaded.\n");
    }

    // Codes are at most 12 bits, so 12-bit roots leave no room: refused, not overrun.
    spec = Spec(8, 8, {}, 12);
    spec.codes = {};
    EXPECT_FALSE(DecodeGif(BuildGif(spec)));
    spec = Spec(4, 1, {}, 11);
    spec.codes = {2048, 1, 2, 3, 0, 2049};
    EXPECT_TRUE(SamePixels(DecodeGif(BuildGif(spec)).get(), 4, 1, Colors({1, 2, 3, 0})));
}

} // namespace
