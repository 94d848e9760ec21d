#include "base/Matrix4.h"
#include "graphics/Graphics.h"
#include "graphics/ScratchPool.h"
#include "graphics/TextureLimits.h"
#include "tests/graphics/RendererFixture.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

constexpr std::uint32_t kGrey = 0xFF808080u;

class GraphicsPixelTest : public RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        ASSERT_TRUE(StartRenderer());
        mScreen = mRenderer->GetScreenImage();
        Graphics g(mScreen);
        g.SetColor(Color(kGrey));
        g.FillRect(0, 0, kWidth, kHeight);
    }
    void TearDown() override {
        DrainScratchPool();
        Graphics::sDrawModePrograms = nullptr;
        RendererFixture::TearDown();
    }

    // The screen's pixels, with every pixel for which inside() holds expected to be `in` and
    // every other one `out`.
    void ExpectScreen(const std::function<bool(int, int)>& inside, std::uint32_t in, std::uint32_t out) {
        const std::vector<std::uint32_t> pixels = ScreenPixels();
        ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::uint32_t want = inside(x, y) ? in : out;
                const std::uint32_t got = pixels[static_cast<size_t>(y * kWidth + x)];
                if (got != want && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " instead of "
                                  << want;
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    static std::function<bool(int, int)> Box(int left, int top, int width, int height) {
        return [=](int x, int y) { return x >= left && x < left + width && y >= top && y < top + height; };
    }

    Image* mScreen = nullptr;
};

TEST_F(GraphicsPixelTest, QueuedQuadsAreTrimmedAndDroppedByTheClip) {
    Image* red = MakeImage(8, 8, 0xFFFF0000u);
    {
        Graphics g(mScreen);
        g.ClipRect(10, 10, 10, 10);
        g.SetBatching(true, 0);
        g.DrawImage(red, 6, 6);   // only its bottom-right 4 x 4 inside
        g.DrawImage(red, 30, 30); // outside
    }
    ExpectScreen(Box(10, 10, 4, 4), 0xFFFF0000u, kGrey);
}

// A quad queued before a transform is drawn without it; a transformed quad drawn while batching
// keeps its transform and is cut by the clip.
TEST_F(GraphicsPixelTest, TransformedQuadInABatchStaysClippedAndUsesItsOwnTransform) {
    Image* blue = MakeImage(4, 4, 0xFF0000FFu);
    Image* green = MakeImage(8, 8, 0xFF00FF00u);
    {
        Graphics g(mScreen);
        g.SetBatching(true, 0);
        g.DrawImage(blue, 0, 20);
        Matrix4 shift;
        shift.Translate(20, 0, 0);
        g.SetTransform(shift);
        g.ClipRect(0, 0, 24, kHeight);
        g.DrawImage(green, 0, 0);
    }
    const std::vector<std::uint32_t> pixels = ScreenPixels();
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * kWidth + x)]; };
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint32_t want = kGrey;
            if (x < 4 && y >= 20 && y < 24) want = 0xFF0000FFu;
            if (x >= 20 && x < 24 && y < 8) want = 0xFF00FF00u;
            ASSERT_EQ(at(x, y), want) << x << "," << y;
        }
    }
}

// Transforms nest as given x current: the one set first acts first. With a quarter turn set
// first and a translation by (20, 10) after it, texel (0, 0) lands on (20, 10) and texel (1, 0)
// on (20, 9), since the turn takes +x to -y.
TEST_F(GraphicsPixelTest, NestedRotationAndTranslation) {
    const std::uint32_t a = 0xFFFF0000u;
    const std::uint32_t b = 0xFF0000FFu;
    Image* pair = MakeImage(2, 1, std::vector<std::uint32_t>{a, b});
    {
        Graphics g(mScreen);
        Matrix4 turn;
        turn.RotateZ(std::acos(-1.0f) / 2);
        Matrix4 shift;
        shift.Translate(20, 10, 0);
        g.SetTransform(turn);
        g.SetTransform(shift);
        g.DrawImage(pair, 0, 0);
    }
    const std::vector<std::uint32_t> pixels = ScreenPixels();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint32_t want = kGrey;
            if (x == 20 && y == 10) want = a;
            if (x == 20 && y == 9) want = b;
            ASSERT_EQ(pixels[static_cast<size_t>(y * kWidth + x)], want) << x << "," << y;
        }
    }
}

// Two translucent images overlap inside an offscreen group: they add up in the scratch image,
// which is laid over the screen once, also when a copy of the context drew part of the group.
TEST_F(GraphicsPixelTest, AdditiveOffscreenGroupIsCompositedOnce) {
    Image* half = MakeImage(8, 8, 0x80404040u); // premultiplied to 0x80202020
    {
        Graphics g(mScreen);
        g.SetOffscreen(true);
        g.DrawImage(half, 0, 0);
        {
            Graphics copy(g);
            copy.DrawImage(half, 4, 0);
        }
        g.SetOffscreen(false);
    }
    // Alone: 0x20 + 0x80 x 127 / 255 = 0x60; overlapping: 0x40 with alpha 255.
    const std::vector<std::uint32_t> pixels = ScreenPixels();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint32_t want = kGrey;
            if (y < 8 && x < 12) want = x >= 4 && x < 8 ? 0xFF404040u : 0xFF606060u;
            ASSERT_EQ(pixels[static_cast<size_t>(y * kWidth + x)], want) << x << "," << y;
        }
    }
    EXPECT_EQ(PooledImageCount(), 1);
}

// An offscreen group comes back only where its clips let it draw: under a clip narrowed to its
// pictures (and widened again while offscreen), the screen ends as under the whole screen's,
// to the last bit, over any background and at a translation between pixels.
TEST_F(GraphicsPixelTest, AnOffscreenGroupUnderANarrowClipEndsAsUnderTheWholeScreen) {
    std::vector<std::uint32_t> noise(static_cast<size_t>(kWidth * kHeight));
    std::uint32_t seed = 7;
    for (std::uint32_t& p : noise) {
        seed = seed * 1664525u + 1013904223u;
        p = seed | 0xFF000000u;
    }
    Image* background = MakeImage(kWidth, kHeight, noise, false);
    std::vector<std::uint32_t> soft(24u * 20u);
    for (size_t i = 0; i < soft.size(); ++i)
        soft[i] = static_cast<std::uint32_t>((i * 37) % 256) << 24 | 0x00C08040u;
    Image* first = MakeImage(24, 20, soft);
    Image* second = MakeImage(24, 20, 0xA0306090u);
    auto group = [&](bool narrow) {
        Graphics g(mScreen);
        g.SetDrawMode(kDrawModeCopy);
        g.DrawImage(background, 0, 0);
        g.SetDrawMode(kDrawModeNormal);
        g.Translate(10.25f, 6.5f);
        if (narrow) g.ClipRect(-2.0f, -2.0f, 40.0f, 30.0f);
        g.SetColorizeImages(true);
        g.SetOffscreen(true);
        g.SetColor(Color(255, 255, 255, 150));
        g.DrawImage(first, 0, 0);
        if (narrow) g.SetClipRect(-2.0f, -2.0f, 44.0f, 34.0f);
        g.SetColor(Color(255, 255, 255, 90));
        g.DrawImage(second, 12, 6);
        g.SetOffscreen(false);
        return ScreenPixels();
    };
    const std::vector<std::uint32_t> whole = group(false);
    const std::vector<std::uint32_t> narrowed = group(true);
    ASSERT_EQ(whole.size(), narrowed.size());
    int drawn = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        ASSERT_EQ(narrowed[i], whole[i]) << i % kWidth << "," << i / kWidth;
        drawn += whole[i] != noise[i];
    }
    EXPECT_GT(drawn, 24 * 20);
}

// A scratch image comes back from the pool transparent, grown or reused as it is, so a group
// never composites what an earlier group left in it.
TEST_F(GraphicsPixelTest, PooledImagesComeBackTransparent) {
    Image* half = MakeImage(8, 8, 0x80404040u); // premultiplied to 0x80202020
    Image* small = MakeImage(16, 16, 0u);
    auto group = [&](Image* destination, int x) {
        Graphics g(destination);
        g.SetOffscreen(true);
        if (x >= 0) g.DrawImage(half, x, 0);
        g.SetOffscreen(false);
    };
    group(small, 0);    // leaves the image in a 16 x 16 scratch image
    group(mScreen, -1); // that one grown to the screen's size, nothing drawn
    ExpectScreen(Box(0, 0, 0, 0), 0, kGrey);
    group(mScreen, 20); // leaves the image in the scratch image at (20, 0)
    group(mScreen, -1); // the same scratch image again, nothing drawn
    // Composited once: 0x20 + 0x80 x 127 / 255 = 0x60.
    ExpectScreen(Box(20, 0, 8, 8), 0xFF606060u, kGrey);
    EXPECT_EQ(PooledImageCount(), 1);
}

// The shader draw modes stay inside the clip and never show what an earlier, larger draw left
// in the renderer's scratch images. Without shader support the program is not run, so the
// device shows what it is handed: the image times the background it was given.
TEST_F(GraphicsPixelTest, ShaderModesStayInsideTheClip) {
    gShadersSupported = false;
    ShaderProgram* program = reinterpret_cast<ShaderProgram*>(&mScreen);
    const std::map<int, ShaderProgram*> programs{{kDrawModeOverlay, program}, {kDrawModeSoftLight, program}};
    Graphics::sDrawModePrograms = &programs;
    Image* red = MakeImage(16, 16, 0xFFFF0000u);
    Image* big = MakeImage(40, 40, 0xFFFFFFFFu);
    {
        // Leaves white in both scratch images.
        Graphics g(mScreen);
        g.SetDrawMode(kDrawModeOverlay);
        Matrix4 none;
        g.SetTransform(none);
        g.DrawImageShaderMode(big, 0, 0, FRect(0, 0, 40, 40));
        g.DrawImageShaderMode(big, 0, 0, FRect(0, 0, 40, 40));
    }
    {
        Graphics g(mScreen);
        g.SetColor(Color(kGrey));
        g.FillRect(0, 0, kWidth, kHeight);
    }
    {
        Graphics g(mScreen);
        g.SetDrawMode(kDrawModeSoftLight);
        g.ClipRect(10, 10, 8, 8);
        g.DrawImageShaderMode(red, 6, 6, FRect(0, 0, 16, 16));
    }
    // Red times grey inside the clip only.
    ExpectScreen(Box(10, 10, 8, 8), 0xFF800000u, kGrey);

    {
        Graphics g(mScreen);
        g.SetColor(Color(kGrey));
        g.FillRect(0, 0, kWidth, kHeight);
    }
    {
        // Transformed, with the clip away from the origin: the clip's area is replaced by the
        // program's output, which here is the image over transparent black.
        Graphics g(mScreen);
        g.SetDrawMode(kDrawModeOverlay);
        Matrix4 shift;
        shift.Translate(2, 0, 0);
        g.SetTransform(shift);
        g.ClipRect(20, 10, 12, 12);
        g.DrawImageShaderMode(red, 16, 14, FRect(0, 0, 8, 4));
    }
    const std::vector<std::uint32_t> pixels = ScreenPixels();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint32_t want = kGrey;
            if (x >= 20 && x < 32 && y >= 10 && y < 22) want = 0u;
            if (x >= 20 && x < 26 && y >= 14 && y < 18) want = 0xFF800000u;
            ASSERT_EQ(pixels[static_cast<size_t>(y * kWidth + x)], want) << x << "," << y;
        }
    }
}

TEST_F(GraphicsPixelTest, ShaderModesDrawNothingWithoutAProgram) {
    Image* red = MakeImage(16, 16, 0xFFFF0000u);
    {
        Graphics g(mScreen);
        g.SetDrawMode(kDrawModeOverlay);
        g.DrawImageShaderMode(red, 0, 0, FRect(0, 0, 16, 16));
        const std::map<int, ShaderProgram*> none;
        Graphics::sDrawModePrograms = &none;
        g.DrawImageShaderMode(red, 0, 0, FRect(0, 0, 16, 16));
        Graphics::sDrawModePrograms = nullptr;
    }
    ExpectScreen(Box(0, 0, 0, 0), 0, kGrey);
}

} // namespace
