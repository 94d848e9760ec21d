#include "graphics/ImageFont.h"

#include "graphics/FontData.h"
#include "graphics/Graphics.h"
#include "graphics/TextureLimits.h"
#include "tests/graphics/FontTestSupport.h"
#include "tests/graphics/RendererFixture.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr int kDestWidth = 24;
constexpr int kDestHeight = 12;

// Two glyphs side by side in a 4 x 2 image: A at (0, 0, 2, 2), B at (2, 0, 2, 2). Drawn at its
// own size the layer places A 3 wide and B 4 wide, with one pixel of spacing, kerning -1 for AB,
// and the baseline 2 below the glyphs' top.
const char* const kTwoGlyphs = "SetDefaultPointSize 10;\n"
                               "CreateLayer Main;\n"
                               "LayerSetImage Main 'glyphs.png';\n"
                               "LayerSetPointSize Main 10;\n"
                               "LayerSetImageMap Main ('A' 'B') ((0 0 2 2) (2 0 2 2));\n"
                               "LayerSetCharWidths Main ('A' 'B') (3 4);\n"
                               "LayerSetAscent Main 2;\n"
                               "LayerSetSpacing Main 1;\n"
                               "LayerSetKerningPairs Main ('AB') (-1);\n";

class ImageFontTest : public RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        ASSERT_TRUE(StartRenderer());
        mTable = std::make_unique<FontImageTable>();
        static int counter = 0;
        mFolder = MakeTestFolder("imagefont" + std::to_string(++counter));
    }
    void TearDown() override {
        // Fonts own their strips and the table its images; both go before the renderer.
        mFonts.clear();
        mTable.reset();
        RendererFixture::TearDown();
    }

    // A layer image the descriptors of this test can name.
    void AddImage(const std::string& name, int width, int height, const std::vector<std::uint32_t>& pixels) {
        mTable->Add(mFolder + "/" + name, width, height)->SetBits(height, width, pixels.data(), true);
    }
    void AddTwoGlyphImage(std::uint32_t a = kRed, std::uint32_t b = kGreen) {
        AddImage("glyphs.png", 4, 2, {a, a, b, b, a, a, b, b});
    }
    ImageFont* Load(const std::string& descriptor, bool batched = false) {
        const std::string path =
            WriteFontFile(descriptor, mFolder, "font" + std::to_string(mFonts.size()) + ".txt");
        mFonts.push_back(std::make_unique<ImageFont>(path, batched));
        return mFonts.back().get();
    }
    Image* Dest() { return MakeImage(kDestWidth, kDestHeight, 0u); }

    // The names of the layers taking part, in order.
    static std::vector<std::string> ActiveNames(ImageFont* font) {
        font->Prepare();
        std::vector<std::string> names;
        for (const ActiveFontLayer& active : font->mActiveLayerList)
            for (const auto& [name, layer] : font->mFontData->mFontLayerMap)
                if (layer == active.mBaseFontLayer) names.push_back(name);
        return names;
    }

    std::unique_ptr<FontImageTable> mTable;
    std::string mFolder;
    std::vector<std::unique_ptr<ImageFont>> mFonts;
};

// A blank destination with blocks of colour.
struct Expected {
    std::vector<std::uint32_t> mPixels = std::vector<std::uint32_t>(kDestWidth * kDestHeight, 0u);
    Expected& Block(int x, int y, int width, int height, std::uint32_t color) {
        for (int row = y; row < y + height; ++row)
            for (int column = x; column < x + width; ++column)
                mPixels[static_cast<std::size_t>(row * kDestWidth + column)] = color;
        return *this;
    }
};

TEST_F(ImageFontTest, MeasuresWithSpacingAndKerning) {
    AddTwoGlyphImage();
    ImageFont* font = Load(kTwoGlyphs);
    EXPECT_EQ(font->CharWidth('A'), 3);
    // Spacing and kerning belong to the character after the first.
    EXPECT_EQ(font->CharWidthKern('B', 'A'), 4 + 1 - 1);
    EXPECT_EQ(font->StringWidth("AB"), 3 + 4);
    EXPECT_EQ(font->StringWidth("BA"), 4 + 3 + 1);
    // A byte whose glyph page no layer has adds nothing, not even spacing.
    EXPECT_EQ(font->StringWidth("A\xE9"), 3);
    EXPECT_EQ(font->StringWidth(""), 0);
    EXPECT_EQ(font->GetAscent(), 2);
    EXPECT_EQ(font->GetHeight(), 2);
    EXPECT_EQ(font->GetPointSize(), 10);
    EXPECT_EQ(font->GetDefaultPointSize(), 10);
}

TEST_F(ImageFontTest, DrawsAtTheLayersSizeFromTheLayerImage) {
    AddTwoGlyphImage();
    ImageFont* font = Load(kTwoGlyphs);
    ASSERT_EQ(font->mActiveLayerList.size(), 1u);
    EXPECT_FALSE(font->mActiveLayerList.front().mOwnsImage);

    Image* dest = Dest();
    Graphics g(dest);
    g.SetColor(Color(10, 20, 30)); // the context's own colour comes back afterwards
    std::vector<Rect> rects;
    int width = -1;
    font->DrawStringEx(&g, 1, 5, "AB", Color::White, g.mClipRect, &rects, &width);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(rects, (std::vector<Rect>{{1, 3, 2, 2}, {4, 3, 2, 2}}));
    EXPECT_EQ(g.GetColor(), Color(10, 20, 30));
    EXPECT_FALSE(g.mColorizeImages);
    EXPECT_EQ(Pixels(dest), Expected().Block(1, 3, 2, 2, kRed).Block(4, 3, 2, 2, kGreen).mPixels);
}

TEST_F(ImageFontTest, RescalesForOtherPointSizesAndScales) {
    struct Case {
        int pointSize;
        double scale;
        int width; // of AB
        int ascent;
        int stripWidth; // 0: the layer image itself
        int stripHeight;
    };
    const Case cases[] = {
        {10, 1.0, 7, 2, 0, 0},
        {20, 1.0, 6 + 8, 4, 8, 4},
        {10, 2.0, 6 + 8, 4, 8, 4},
        // Factor 1.5: every scaled value is truncated (3 * 1.5 = 4, 2 * 1.5 = 3).
        {15, 1.0, 4 + 6, 3, 6, 3},
        {5, 3.0, 4 + 6, 3, 6, 3},
    };
    AddTwoGlyphImage();
    ImageFont* font = Load(kTwoGlyphs);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "point size " << c.pointSize << " scale " << c.scale);
        font->SetPointSize(c.pointSize);
        font->SetScale(c.scale);
        EXPECT_EQ(font->StringWidth("AB"), c.width);
        EXPECT_EQ(font->GetAscent(), c.ascent);
        const ActiveFontLayer& active = font->mActiveLayerList.front();
        EXPECT_EQ(active.mOwnsImage, c.stripWidth != 0);
        if (c.stripWidth == 0) continue;
        EXPECT_EQ(active.mImage->mWidth, c.stripWidth);
        EXPECT_EQ(active.mImage->mHeight, c.stripHeight);
        EXPECT_EQ(*active.GetRect('B'), Rect(c.stripWidth / 2, 0, c.stripWidth / 2, c.stripHeight));
    }
}

TEST_F(ImageFontTest, DrawsRescaledGlyphsFromTheStrip) {
    AddTwoGlyphImage(kRed, kRed); // one colour, so the magnified glyphs stay exact
    ImageFont* font = Load(kTwoGlyphs);
    font->SetPointSize(20);
    Image* dest = Dest();
    Graphics g(dest);
    int width = 0;
    font->DrawStringEx(&g, 1, 9, "AB", Color::White, g.mClipRect, nullptr, &width);
    // Offsets, ascent, advance and gap all double: A at (1, 5), B at 1 + 6 + 2 * 0.
    EXPECT_EQ(width, 14);
    EXPECT_EQ(Pixels(dest), Expected().Block(1, 5, 4, 4, kRed).Block(7, 5, 4, 4, kRed).mPixels);
}

TEST_F(ImageFontTest, StripLargerThanATextureIsBuiltThroughAWindow) {
    AddTwoGlyphImage();
    ImageFont* whole = Load(kTwoGlyphs);
    whole->SetPointSize(20);
    whole->Prepare();
    const std::vector<std::uint32_t> expected = Pixels(whole->mActiveLayerList.front().mImage);

    const TextureLimits saved = gTextureLimits;
    gTextureLimits.mMaxWidth = 4; // the strip is 8 wide: B needs a second window
    ImageFont* windowed = Load(kTwoGlyphs);
    windowed->SetPointSize(20);
    windowed->Prepare();
    gTextureLimits = saved;
    EXPECT_EQ(Pixels(windowed->mActiveLayerList.front().mImage), expected);
}

TEST_F(ImageFontTest, PointRangeAndTagsChooseTheLayers) {
    ImageFont* font = Load("SetDefaultPointSize 10;\n"
                           "CreateLayer Main;\n"
                           "CreateLayer Ranged; LayerPointRange Ranged 10 20;\n"
                           "CreateLayer Open; LayerPointRange Open 12 -1;\n"
                           "CreateLayer Bold; LayerRequireTags Bold ('bold');\n"
                           "CreateLayer Plain; LayerExcludeTags Plain ('Bold' 'italic');\n");
    struct Case {
        int pointSize;
        std::vector<std::string> tags;
        std::vector<std::string> layers;
    };
    const Case cases[] = {
        {9, {}, {"MAIN", "PLAIN"}},
        {10, {}, {"MAIN", "RANGED", "PLAIN"}},
        {20, {"bold"}, {"MAIN", "RANGED", "OPEN", "BOLD"}},
        {21, {"BOLD"}, {"MAIN", "OPEN", "BOLD"}},
        {12, {"Italic"}, {"MAIN", "RANGED", "OPEN"}},
        {12, {"bold", "italic"}, {"MAIN", "RANGED", "OPEN", "BOLD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "point size " << c.pointSize);
        font->SetPointSize(c.pointSize);
        for (const std::string& tag : c.tags)
            EXPECT_TRUE(font->AddTag(tag));
        EXPECT_EQ(ActiveNames(font), c.layers);
        for (const std::string& tag : c.tags)
            EXPECT_TRUE(font->RemoveTag(tag));
    }
    EXPECT_TRUE(font->AddTag("bold"));
    EXPECT_FALSE(font->AddTag("BOLD"));
    EXPECT_TRUE(font->HasTag("Bold"));
    EXPECT_TRUE(font->RemoveTag("BOLD"));
    EXPECT_FALSE(font->RemoveTag("bold"));
}

// Main draws A in red at the pen; a copy of it draws A in blue one pixel right and down.
// Whichever lies on top shows at the overlapping pixel (2, 4).
TEST_F(ImageFontTest, OrdersDecideWhichLayerLiesOnTop) {
    struct Case {
        const char* orders;
        std::uint32_t overlap;
        bool sameBucket;
    };
    const Case cases[] = {
        {"LayerSetBaseOrder Shadow -1;", kRed, false},
        // Same bucket: character order, then layer order.
        {"", kBlue, true},
        {"LayerSetBaseOrder Shadow 1;", kBlue, false},
        {"LayerSetCharOrders Main ('A') (1);", kRed, false},
        // Orders beyond the five buckets are clamped into the first and last.
        {"LayerSetBaseOrder Main -5; LayerSetBaseOrder Shadow -2;", kBlue, true},
        {"LayerSetBaseOrder Main 9; LayerSetBaseOrder Shadow 2;", kBlue, true},
    };
    AddTwoGlyphImage();
    AddImage("shadow.png", 4, 2, std::vector<std::uint32_t>(8, kBlue));
    for (bool batched : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.orders << (batched ? " batched" : ""));
            ImageFont* font = Load(std::string(kTwoGlyphs) +
                                       "CreateLayerFrom Shadow Main;\n"
                                       "LayerSetImage Shadow 'shadow.png';\n"
                                       "LayerSetOffset Shadow (1 1);\n" +
                                       c.orders,
                                   batched);
            Image* dest = Dest();
            Graphics g(dest);
            std::vector<Rect> rects;
            font->DrawStringEx(&g, 1, 5, "A", Color::White, g.mClipRect, &rects, nullptr);
            EXPECT_FALSE(g.mBatching);
            // Placed in layer order whatever the drawing order.
            EXPECT_EQ(rects, (std::vector<Rect>{{1, 3, 2, 2}, {2, 4, 2, 2}}));
            // A batch draws one bucket's images in address order, so there the pixel both
            // layers cover may come from either.
            std::uint32_t overlap = c.overlap;
            if (batched && c.sameBucket) {
                overlap = Pixels(dest)[4 * kDestWidth + 2];
                EXPECT_TRUE(overlap == kRed || overlap == kBlue);
            }
            EXPECT_EQ(Pixels(dest), Expected()
                                        .Block(1, 3, 2, 2, kRed)
                                        .Block(2, 4, 2, 2, kBlue)
                                        .Block(2, 4, 1, 1, overlap)
                                        .mPixels);
        }
    }
}

// The ink of a text is the box of its glyphs where drawing places them; a fainter layer (a
// shadow) is left out while a layer at full strength draws too.
TEST_F(ImageFontTest, InkBoundsAreTheGlyphsOfTheLayersAtFullStrength) {
    AddTwoGlyphImage();
    AddImage("shadow.png", 4, 2, std::vector<std::uint32_t>(8, kBlue));
    const std::string shadow = "CreateLayerFrom Shadow Main;\n"
                               "LayerSetImage Shadow 'shadow.png';\n"
                               "LayerSetOffset Shadow (3 3);\n";
    ImageFont* font = Load(std::string(kTwoGlyphs) + shadow + "LayerSetColorMult Shadow (0 0 0 0.5);\n");
    Rect ink;
    ASSERT_TRUE(font->InkBounds("AB", 1, 5, &ink));
    EXPECT_EQ(ink, Rect(1, 3, 5, 2));
    // Only faint layers: theirs is the ink.
    ImageFont* faint = Load(std::string(kTwoGlyphs) + "LayerSetColorMult Main (1 1 1 0.5);\n");
    ASSERT_TRUE(faint->InkBounds("A", 1, 5, &ink));
    EXPECT_EQ(ink, Rect(1, 3, 2, 2));
    // Equal strength: every layer's glyphs.
    ImageFont* both = Load(std::string(kTwoGlyphs) + shadow);
    ASSERT_TRUE(both->InkBounds("A", 1, 5, &ink));
    EXPECT_EQ(ink, Rect(1, 3, 5, 5));
    ASSERT_TRUE(font->InkBounds("", 1, 5, &ink));
    EXPECT_EQ(ink.width, 0);
}

TEST_F(ImageFontTest, DrawingKeepsToTheContextsClipAndTranslation) {
    AddTwoGlyphImage();
    ImageFont* font = Load(kTwoGlyphs);
    Image* dest = Dest();
    Graphics g(dest);
    g.Translate(2, 1);
    g.SetClipRect(0, 0, 5, 4); // x 2 to 6, y 1 to 4 on the destination
    EXPECT_EQ(font->DrawString(&g, 1, 5, "AB", Color::White, FRect(0, 0, 100, 100)), 7);
    EXPECT_EQ(Pixels(dest), Expected().Block(3, 4, 2, 1, kRed).Block(6, 4, 1, 1, kGreen).mPixels);
}

TEST_F(ImageFontTest, TranslucentTextIsPremultipliedOnce) {
    struct Case {
        const char* layerColor;
        Color color;
        std::uint32_t pixel;
    };
    const Case cases[] = {
        {"", Color(255, 255, 255, 128), Argb(128, 128, 0, 0)},
        {"", Color(128, 128, 128, 128, true), Argb(128, 128, 0, 0)},
        // 0.5 * 255 truncates to 127.
        {"LayerSetColorMult Main (1 1 1 0.5);", Color::White, Argb(127, 127, 0, 0)},
        // A negative addend stops at 0.
        {"LayerSetColorAdd Main (0 0 0 -2);", Color::White, 0u},
    };
    AddTwoGlyphImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layerColor);
        ImageFont* font = Load(std::string(kTwoGlyphs) + c.layerColor);
        Image* dest = Dest();
        Graphics g(dest);
        font->DrawString(&g, 1, 5, "A", c.color, g.mClipRect);
        EXPECT_EQ(Pixels(dest), Expected().Block(1, 3, 2, 2, c.pixel).mPixels);
    }
}

TEST_F(ImageFontTest, DrawsAtMostTheGlyphPoolPerCall) {
    AddTwoGlyphImage();
    ImageFont* font = Load(kTwoGlyphs);
    Image* dest = Dest();
    Graphics g(dest);
    std::vector<Rect> rects;
    int width = 0;
    font->DrawStringEx(&g, 0, 5, std::string(5000, 'A'), Color::White, g.mClipRect, &rects, &width);
    EXPECT_EQ(rects.size(), 4096u);
    // Every placed A advances 3 plus 1 of spacing, its follower being another A.
    EXPECT_EQ(width, 4096 * 4);
}

TEST_F(ImageFontTest, BrokenDescriptorGivesAFontThatDrawsNothing) {
    AddTwoGlyphImage();
    const std::string cases[] = {
        "", // no file
        "CreateLayer (Main;",
        std::string(kTwoGlyphs) + "LayerSetImageMap Main ('A') ((3 0 2 2));",
    };
    for (const std::string& descriptor : cases) {
        SCOPED_TRACE(descriptor);
        std::unique_ptr<ImageFont> font;
        if (descriptor.empty())
            font = std::make_unique<ImageFont>(mFolder + "/missing.txt");
        else
            font = std::make_unique<ImageFont>(WriteFontFile(descriptor, mFolder));
        EXPECT_FALSE(font->mFontData->mInitialized);
        EXPECT_EQ(font->StringWidth("AB"), 0);
        EXPECT_EQ(font->CharWidth('A'), 0);
        EXPECT_EQ(font->GetHeight(), 0);
        std::unique_ptr<Font> copy(font->Duplicate());
        EXPECT_EQ(copy->StringWidth("AB"), 0);
        Image* dest = Dest();
        Graphics g(dest);
        std::vector<Rect> rects{{1, 1, 1, 1}};
        int width = -1;
        font->DrawStringEx(&g, 1, 5, "AB", Color::White, g.mClipRect, &rects, &width);
        EXPECT_EQ(width, 0);
        EXPECT_TRUE(rects.empty());
        EXPECT_EQ(copy->DrawString(&g, 1, 5, "AB", Color::White, g.mClipRect), 0);
        EXPECT_EQ(Pixels(dest), Expected().mPixels);
    }
}

TEST_F(ImageFontTest, DuplicateIsIndependentAndOutlivesItsSource) {
    AddTwoGlyphImage(kRed, kRed);
    auto source = std::make_unique<ImageFont>(WriteFontFile(kTwoGlyphs, mFolder), false);
    source->SetPointSize(20);
    source->mColor = Color(0, 255, 0);
    EXPECT_EQ(source->StringWidth("AB"), 14);
    std::unique_ptr<ImageFont> copy(static_cast<ImageFont*>(source->Duplicate()));
    EXPECT_EQ(source->mFontData, copy->mFontData);
    EXPECT_EQ(copy->mFontData->mRefCount, 2);
    ASSERT_EQ(copy->mActiveLayerList.size(), 1u);
    EXPECT_TRUE(copy->mActiveLayerList.front().mOwnsImage);
    EXPECT_NE(copy->mActiveLayerList.front().mImage, source->mActiveLayerList.front().mImage);

    std::unique_ptr<ImageFont> other(static_cast<ImageFont*>(copy->Duplicate()));
    other->SetPointSize(10);
    EXPECT_TRUE(other->AddTag("bold"));
    EXPECT_EQ(other->StringWidth("AB"), 7);
    EXPECT_EQ(copy->StringWidth("AB"), 14);
    EXPECT_FALSE(copy->HasTag("bold"));

    source.reset();
    Image* dest = Dest();
    Graphics g(dest);
    copy->DrawString(&g, 1, 9, "AB", Color::White, g.mClipRect);
    // The font's colour (green) tints the red glyphs to black.
    EXPECT_EQ(Pixels(dest), Expected().Block(1, 5, 4, 4, 0xFF000000).Block(7, 5, 4, 4, 0xFF000000).mPixels);
}

// Text drawn on a loader thread and text that the cursor draws inside a present take the
// device and font locks in the same order. ThreadSanitizer, which runs this in the test
// command, reports the two orders as a possible deadlock even when the threads never meet.
TEST_F(ImageFontTest, LoaderThreadTextAndCursorTextTakeTheLocksInOneOrder) {
    AddTwoGlyphImage();
    ImageFont* font = Load(kTwoGlyphs);
    mRenderer->SetCursorPos(10, 10);
    mRenderer->SetCursorDrawer([font](Graphics* g, int x, int y) {
        font->DrawString(g, x, y + 2, "AB", Color::White, g->mClipRect);
    });
    Image* dest = Dest();
    std::thread loader([&] {
        for (int i = 0; i < 20; ++i) {
            Graphics g(dest);
            font->DrawString(&g, 1, 5, "AB", Color::White, g.mClipRect);
        }
    });
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(mRenderer->Present());
    loader.join();
    mRenderer->SetCursorDrawer(nullptr);
    EXPECT_EQ(Pixels(dest), Expected().Block(1, 3, 2, 2, kRed).Block(4, 3, 2, 2, kGreen).mPixels);
}

TEST_F(ImageFontTest, GetDefineGivesTheDefinesText) {
    ImageFont* font = Load("Define Sizes (1 2 3);\nDefine Name 'x';\n");
    EXPECT_EQ(font->GetDefine("sizes"), "(1, 2, 3)");
    EXPECT_EQ(font->GetDefine("NAME"), "'x'");
    EXPECT_EQ(font->GetDefine("missing"), "");
}

} // namespace
