#include "graphics/SysFont.h"

#include "graphics/Graphics.h"
#include "tests/graphics/RendererFixture.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kImageWidth = 64;
constexpr int kImageHeight = 24;

struct InkBox {
    int left = kImageWidth, top = kImageHeight, right = -1, bottom = -1; // right and bottom inclusive
    bool Empty() const { return right < 0; }
};

InkBox InkOf(const std::vector<std::uint32_t>& pixels) {
    InkBox box;
    for (int y = 0; y < kImageHeight; ++y)
        for (int x = 0; x < kImageWidth; ++x)
            if (pixels[static_cast<size_t>(y * kImageWidth + x)] != 0) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

class SysFontTest : public RendererFixture {
protected:
    // The text drawn in the colour at (x, baseline y) into a fresh transparent image, through a
    // context prepared by setup.
    std::vector<std::uint32_t> Draw(Font* font, const std::string& text, int x, int y,
                                    const Color& color = Color::White,
                                    const std::function<void(Graphics&)>& setup = nullptr) {
        Image* image = MakeImage(kImageWidth, kImageHeight, 0u);
        Graphics g(image);
        g.SetFont(font);
        g.SetColor(color);
        if (setup) setup(g);
        g.DrawString(text, x, y);
        return Pixels(image);
    }

    std::string StoredError() { return mApp->Setting("Test3D\\RuntimeError"); }
};

} // namespace

// Size 12 is 16 pixels at 96 pixels per inch, asked for as a character height; the window's
// context reports 96 too, so both constructors give the same font.
TEST_F(SysFontTest, ConstructorsMakeTheGdiFont) {
    ASSERT_TRUE(StartRenderer());
    const struct {
        bool mBold, mItalic, mUnderline;
    } styles[] = {{false, false, false}, {true, false, false}, {false, true, true}};
    for (const auto& style : styles) {
        SysFont font("Arial", 12, style.mBold, style.mItalic, style.mUnderline);
        LOGFONTA description{};
        ASSERT_GT(GetObjectA(font.mGdiFont, sizeof description, &description), 0);
        EXPECT_EQ(description.lfHeight, -16);
        EXPECT_EQ(description.lfWeight, style.mBold ? 700 : 400);
        EXPECT_EQ(description.lfItalic != 0, style.mItalic);
        EXPECT_EQ(description.lfUnderline != 0, style.mUnderline);
        EXPECT_EQ(description.lfQuality, ANTIALIASED_QUALITY);
        EXPECT_EQ(std::string(description.lfFaceName), "Arial");
        EXPECT_GT(font.GetAscent(), 0);
        EXPECT_GT(font.GetHeight(), font.GetAscent());
        EXPECT_EQ(font.GetAscentPadding(), 0);
        EXPECT_EQ(font.GetLineSpacing(), font.GetHeight());
    }
    SysFont plain("Arial", 12, false, false, false);
    SysFont forApp(mApp, "Arial", 12);
    EXPECT_EQ(forApp.GetAscent(), plain.GetAscent());
    EXPECT_EQ(forApp.GetHeight(), plain.GetHeight());
    EXPECT_EQ(forApp.StringWidth("Hello"), plain.StringWidth("Hello"));
    EXPECT_FALSE(forApp.mBold);
}

// What is measured is what is drawn: the ink lies within the string's width from x and below
// the line's top, and y is the last row above the baseline.
TEST_F(SysFontTest, MetricsAgreeWithTheDrawing) {
    ASSERT_TRUE(StartRenderer());
    SysFont font("Arial", 12, false, false, false);
    EXPECT_EQ(font.StringWidth(""), 0);
    EXPECT_EQ(font.CharWidthKern('A', 'V'), font.CharWidth('A'));
    EXPECT_EQ(font.CharWidth('A'), font.StringWidth("A"));
    EXPECT_EQ(font.StringWidth("AV"), font.StringWidth("A") + font.StringWidth("V")); // no kerning

    const int x = 3, y = 15;
    const InkBox flat = InkOf(Draw(&font, "HEM", x, y));
    ASSERT_FALSE(flat.Empty());
    EXPECT_EQ(flat.bottom, y);
    EXPECT_GE(flat.left, x);
    EXPECT_LT(flat.right, x + font.StringWidth("HEM"));

    const InkBox tall = InkOf(Draw(&font, "Hgjy|", x, y));
    const int top = y - font.GetAscent() + 1;
    EXPECT_GE(tall.top, top);
    EXPECT_GT(tall.bottom, y);
    EXPECT_LT(tall.right, x + font.StringWidth("Hgjy|"));

    EXPECT_EQ(Draw(&font, "", x, y), std::vector<std::uint32_t>(kImageWidth * kImageHeight, 0u));
}

// The context's translation moves the text; the colour is the context's times the font's tint,
// premultiplied.
TEST_F(SysFontTest, TranslationAndColour) {
    ASSERT_TRUE(StartRenderer());
    SysFont font("Arial", 12, false, false, false);
    const std::vector<std::uint32_t> white = Draw(&font, "Ax", 2, 14);
    const std::vector<std::uint32_t> moved =
        Draw(&font, "Ax", 2, 14, Color::White, [](Graphics& g) { g.Translate(7, 3); });
    for (int y = 0; y < kImageHeight; ++y)
        for (int x = 0; x < kImageWidth; ++x) {
            const std::uint32_t expected =
                x >= 7 && y >= 3 ? white[static_cast<size_t>((y - 3) * kImageWidth + x - 7)] : 0u;
            ASSERT_EQ(moved[static_cast<size_t>(y * kImageWidth + x)], expected) << x << "," << y;
        }

    font.mColor = Color(255, 255, 255, 128);
    const std::vector<std::uint32_t> tinted = Draw(&font, "Ax", 2, 14, Color(255, 0, 255));
    // The drawing colour packs to 0x80800080; each pixel is that colour times the coverage,
    // which the white drawing shows as its alpha.
    for (size_t i = 0; i < white.size(); ++i) {
        const std::uint32_t coverage = white[i] >> 24;
        const std::uint32_t part = (0x80 * coverage + 127) / 255;
        ASSERT_EQ(tinted[i], part << 24 | part << 16 | part) << i;
    }
}

// Cut at the clip on every side, and unchanged within it.
TEST_F(SysFontTest, ClippedTextStaysInsideTheClip) {
    ASSERT_TRUE(StartRenderer());
    SysFont font("Arial", 12, false, false, false);
    const std::string text = "WWWWWWWWWW";
    const std::vector<std::uint32_t> whole = Draw(&font, text, 1, 14);
    const Rect clips[] = {Rect(10, 6, 20, 5), Rect(0, 0, 13, 24), Rect(30, 9, 40, 20)};
    for (const Rect& clip : clips) {
        const std::vector<std::uint32_t> clipped =
            Draw(&font, text, 1, 14, Color::White, [&](Graphics& g) { g.SetClipRect(clip); });
        for (int y = 0; y < kImageHeight; ++y)
            for (int x = 0; x < kImageWidth; ++x) {
                const size_t i = static_cast<size_t>(y * kImageWidth + x);
                ASSERT_EQ(clipped[i], clip.Contains(x, y) ? whole[i] : 0u) << x << "," << y;
            }
    }
    // The clip is the destination's, so a translation does not move it.
    const std::vector<std::uint32_t> moved = Draw(&font, text, 1, 14, Color::White, [](Graphics& g) {
        g.SetClipRect(Rect(0, 0, 20, 24));
        g.Translate(-5, 0);
    });
    EXPECT_LE(InkOf(moved).right, 19);
}

// The shadow is black one pixel right and down, under the text, with the text's alpha.
TEST_F(SysFontTest, DropShadow) {
    ASSERT_TRUE(StartRenderer());
    SysFont font("Arial", 12, false, false, false);
    const std::vector<std::uint32_t> plain = Draw(&font, "I", 4, 14);
    font.mDropShadow = true;
    for (int alpha : {255, 128}) {
        const std::vector<std::uint32_t> shadowed = Draw(&font, "I", 4, 14, Color(255, 255, 255, alpha));
        int shadowOnly = 0;
        for (int y = 1; y < kImageHeight; ++y)
            for (int x = 1; x < kImageWidth; ++x) {
                const std::uint32_t text = plain[static_cast<size_t>(y * kImageWidth + x)];
                const std::uint32_t below = plain[static_cast<size_t>((y - 1) * kImageWidth + x - 1)];
                if (text != 0 || below == 0) continue;
                ++shadowOnly;
                const std::uint32_t a = (static_cast<std::uint32_t>(alpha) * (below >> 24) + 127) / 255;
                ASSERT_EQ(shadowed[static_cast<size_t>(y * kImageWidth + x)], a << 24) << x << "," << y;
            }
        EXPECT_GT(shadowOnly, 0);
    }
}

// Nothing is drawn into a destination that is no image, and nothing measured or drawn without
// a renderer; a font made before the renderer works with it and gives its D3DX font up with it.
TEST_F(SysFontTest, WithoutARendererOrAnImage) {
    SysFont early("Arial", 12, false, false, false);
    EXPECT_GT(early.GetHeight(), 0);
    EXPECT_EQ(early.StringWidth("Hello"), 0);
    Graphics nowhere;
    nowhere.SetFont(&early);
    EXPECT_EQ(nowhere.DrawString("Hello", 0, 10), 0);

    ASSERT_TRUE(StartRenderer());
    EXPECT_GT(early.StringWidth("Hello"), 0);
    EXPECT_FALSE(InkOf(Draw(&early, "Hello", 0, 14)).Empty());
    Graphics stillNowhere;
    stillNowhere.SetFont(&early);
    stillNowhere.DrawString("Hello", 0, 10);
    mRenderer->Cleanup();
    EXPECT_EQ(early.mD3DXFont, nullptr);
}

// A face name GDI cannot take (longer than 31 characters) gives an empty font, and the failed
// D3DX creation is recorded.
TEST_F(SysFontTest, UnusableFaceGivesAnEmptyFont) {
    ASSERT_TRUE(StartRenderer());
    SysFont font(std::string(40, 'F'), 12, false, false, false);
    EXPECT_EQ(font.mGdiFont, nullptr);
    EXPECT_EQ(font.GetHeight(), 0);
    EXPECT_EQ(font.StringWidth("Hello"), 0);
    EXPECT_TRUE(InkOf(Draw(&font, "Hello", 0, 14)).Empty());
    EXPECT_EQ(StoredError().rfind("D3DXCreateFont: ", 0), 0u) << StoredError();
    std::unique_ptr<Font> copy(font.Duplicate());
    EXPECT_EQ(copy->StringWidth("Hello"), 0);
}

// The device going drops the D3DX fonts only: after the renderer starts again (through a
// clean-up, or as a new renderer) the fonts measure and draw as before. A duplicate shares
// the D3DX font, has its own GDI font and outlives its source.
TEST_F(SysFontTest, FontsSurviveTheRendererStartingAgain) {
    ASSERT_TRUE(StartRenderer());
    auto* source = new SysFont(mApp, "Arial", 12);
    source->mDropShadow = true;
    source->mColor = Color(0, 255, 0);
    source->mLineSpacingOffset = 3;
    source->mAscentPadding = 2;
    const int width = source->StringWidth("Hello");
    const std::vector<std::uint32_t> before = Draw(source, "Hello", 1, 14);
    ASSERT_FALSE(InkOf(before).Empty());

    std::unique_ptr<SysFont> copy(static_cast<SysFont*>(source->Duplicate()));
    EXPECT_EQ(copy->mD3DXFont, source->mD3DXFont);
    EXPECT_NE(copy->mGdiFont, source->mGdiFont);
    EXPECT_TRUE(copy->mDropShadow);
    EXPECT_EQ(copy->GetLineSpacingOffset(), 0);
    EXPECT_EQ(copy->GetAscentPadding(), 0);
    EXPECT_EQ(copy->GetAscent(), source->GetAscent());
    EXPECT_EQ(copy->GetHeight(), source->GetHeight());

    ASSERT_TRUE(D3D9LoseDevice(mRenderer->mDevice));
    mRenderer->Cleanup();
    EXPECT_EQ(source->mD3DXFont, nullptr);
    EXPECT_EQ(copy->mD3DXFont, nullptr);
    ASSERT_EQ(mRenderer->Init(mWindow, true, false), RESULT_OK);
    EXPECT_EQ(source->StringWidth("Hello"), width);
    EXPECT_NE(source->mD3DXFont, nullptr);
    EXPECT_EQ(Draw(source, "Hello", 1, 14), before);

    delete source;
    EXPECT_EQ(copy->StringWidth("Hello"), width);
    EXPECT_EQ(Draw(copy.get(), "Hello", 1, 14), before);

    // A renderer made anew, without a clean-up of the old one.
    for (Image* image : mImages)
        delete image;
    mImages.clear();
    StopRenderer();
    EXPECT_EQ(copy->StringWidth("Hello"), 0);
    ASSERT_TRUE(StartRenderer());
    EXPECT_EQ(copy->StringWidth("Hello"), width);
    EXPECT_EQ(Draw(copy.get(), "Hello", 1, 14), before);
}
