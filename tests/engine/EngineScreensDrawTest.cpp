// What the engine's own screens draw, pixel by pixel: the splash on white, the logo's trail,
// the board's pause, and lines in the sample content's fonts as the engine's tables load them.
// With BW_UPDATE_GOLDEN set in the environment the font test writes its pictures instead;
// look at them before committing.

#include "engine/Assets.h"
#include "engine/Board.h"
#include "engine/DistributorScreen.h"
#include "engine/Fonts.h"
#include "engine/Localization.h"
#include "engine/LogoBall.h"
#include "engine/LogoScreen.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "tests/engine/EngineAppTestSupport.h"
#include "tests/graphics/GoldenImageTestSupport.h"
#include "tests/graphics/RendererFixture.h"
#include "tests/support/TestEnv.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace {

const std::string kContent = std::string(BW_SOURCE_DIR) + "/content/data";
const std::string kGolden = std::string(BW_SOURCE_DIR) + "/tests/engine/golden/";

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

class PausedBoard : public Board {
public:
    void OpenMainMenu() override {}
    void OpenSceneMenu() override {}
};

// The graphics tests' renderer with its host, and beside it the engine application the
// screens belong to; the images stay with the renderer's host.
class EngineScreensDrawTest : public RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        mApp->mWidth = 1280;
        mApp->mHeight = 720;
        ASSERT_TRUE(StartRenderer());
        mGameApp = std::make_unique<TestGameApp>();
        gGraphicsHost = mApp;
        Assets::ResetTables();
    }
    void TearDown() override {
        Fonts::ReleaseAll();
        Assets::ReleaseAll();
        Assets::ResetTables();
        mGameApp.reset();
        RendererFixture::TearDown();
    }
    TestGameApp& App() { return *mGameApp; }

    // The widget drawn alone, as the dialogs' fade layers are made.
    std::vector<std::uint32_t> Render(Widget* widget) {
        std::unique_ptr<Image> image(App().mWidgetManager->RenderToImage(widget));
        return Pixels(image.get());
    }

    std::unique_ptr<TestGameApp> mGameApp;
};

} // namespace

TEST_F(EngineScreensDrawTest, ASmallSplashIsCentredOnWhiteAndAFullOneCoversTheScreenAlone) {
    const std::string folder = MakeTestFolder("splash-draw");
    ImageData small, full;
    ASSERT_TRUE(small.Create(4, 2));
    std::fill(small.Bits(), small.Bits() + 8, 0xFF204060u);
    ASSERT_TRUE(WritePngImage(folder + "/small.png", small));
    ASSERT_TRUE(full.Create(1280, 720));
    std::fill(full.Bits(), full.Bits() + 1280 * 720, 0u); // transparent: shows what lies beneath
    ASSERT_TRUE(WritePngImage(folder + "/full.png", full));
    InFolder in(folder);

    DistributorScreen smallSplash("small");
    std::vector<std::uint32_t> pixels = Render(&smallSplash);
    ASSERT_EQ(pixels.size(), 1280u * 720u);
    EXPECT_EQ(pixels[0], kWhite);
    EXPECT_EQ(pixels[359 * 1280 + 638], 0xFF204060u); // (638, 359): the picture's first pixel
    EXPECT_EQ(pixels[360 * 1280 + 641], 0xFF204060u);
    EXPECT_EQ(pixels[358 * 1280 + 638], kWhite);

    DistributorScreen fullSplash("full");
    pixels = Render(&fullSplash);
    EXPECT_EQ(pixels[0], 0u);
    EXPECT_EQ(pixels[360 * 1280 + 640], 0u);
}

TEST_F(EngineScreensDrawTest, TheLogosTrailDescendsOnlyOnceTheBallIsBelowItsTop) {
    {
        InFolder in(kContent);
        Assets firstPass(true);
    }
    LogoScreen logo;
    auto* ball = new LogoBall();
    logo.mBall = ball;
    logo.AddWidget(ball);
    const int bend = 640 + 179, top = 360 - 73;
    // The ball past the bend but still above the trail's top: no descent is drawn.
    ball->Resize(static_cast<float>(bend + 40), static_cast<float>(top - 80), ball->mWidth, ball->mHeight);
    std::vector<std::uint32_t> pixels = Render(&logo);
    bool descent = false;
    for (int y = top; y < top + 128; ++y)
        for (int x = bend; x < bend + 32; ++x)
            descent |= pixels[y * 1280 + x] != kWhite;
    EXPECT_FALSE(descent);
    bool along = false; // the part along the letters is there
    for (int y = top; y < top + 128; ++y)
        for (int x = bend - 408; x < bend; ++x)
            along |= pixels[y * 1280 + x] != kWhite;
    EXPECT_TRUE(along);

    ball->Resize(ball->mX, static_cast<float>(top + 60), ball->mWidth, ball->mHeight);
    pixels = Render(&logo);
    for (int y = top; y < top + 128; ++y)
        for (int x = bend; x < bend + 32; ++x)
            descent |= pixels[y * 1280 + x] != kWhite;
    EXPECT_TRUE(descent);
}

TEST_F(EngineScreensDrawTest, APausedBoardDimsTheScreenAndSaysSo) {
    gLocalizedTexts["paused"] = "Paused";
    PausedBoard board;
    std::vector<std::uint32_t> pixels = Render(&board);
    EXPECT_EQ(pixels[0], 0u); // not paused: nothing
    board.mPaused = true;
    pixels = Render(&board);
    EXPECT_EQ(pixels[0], 0x80000000u);
    EXPECT_EQ(pixels[719 * 1280 + 1279], 0x80000000u);
    gLocalizedTexts.erase("paused");
}

TEST_F(EngineScreensDrawTest, ALineInTheSampleImageFontAndInASystemFontMatchesItsGoldenPicture) {
    {
        InFolder in(kContent);
        Fonts fonts(false); // the sheets through the asset tables, as the application installs them
    }
    for (const char* name : {"menu", "text", "serif"}) {
        SCOPED_TRACE(name);
        Font* font = FindFont(name);
        ASSERT_NE(font, nullptr);
        const std::string text = "Light the lamp, Wren!";
        const int width = font->StringWidth(text) + 8, height = font->GetLineSpacing() + 8;
        Image* dest = MakeImage(width, height, 0xFF1B2A4Au);
        {
            Graphics g(dest);
            g.SetFont(font);
            g.SetColor(Color::White);
            g.DrawString(text, 4, 4 + font->GetAscent());
        }
        const std::vector<std::uint32_t> pixels = Pixels(dest);
        ExpectGoldenPixels(pixels, width, height, kGolden + name + "_line.png");
    }
}
