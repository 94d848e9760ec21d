// The sample content's image fonts (made by tools/fontgen) draw a line of text exactly as the
// golden pictures in tests/graphics/golden show: shadow layer under the main layer, tinted by
// the drawing colour, kerned and spaced by the descriptor. With BW_UPDATE_GOLDEN set in the
// environment the test writes the pictures instead; look at them before committing.
#include "graphics/FontData.h"
#include "graphics/Graphics.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "graphics/ImageFont.h"
#include "tests/graphics/GoldenImageTestSupport.h"
#include "tests/graphics/RendererFixture.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

namespace {

const std::string kFonts = std::string(BW_SOURCE_DIR) + "/content/data/fonts/";
const std::string kGolden = std::string(BW_SOURCE_DIR) + "/tests/graphics/golden/";

class SampleFontTest : public RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        ASSERT_TRUE(StartRenderer());
        sImages = &mLayerImages;
        FontData::SetImageSource(&SampleFontTest::LayerImage);
    }
    void TearDown() override {
        FontData::SetImageSource(nullptr);
        mLayerImages.clear();
        sImages = nullptr;
        RendererFixture::TearDown();
    }

    // The layer images, read from the content folder as the game's loader reads them.
    static Image* LayerImage(const std::string& path, const std::string&) {
        std::unique_ptr<Image>& image = (*sImages)[path];
        if (!image) image.reset(LoadImageFile(path, true, 1, 1, 0));
        return image.get();
    }

    std::map<std::string, std::unique_ptr<Image>> mLayerImages;
    static inline std::map<std::string, std::unique_ptr<Image>>* sImages = nullptr;
};

TEST_F(SampleFontTest, ALineOfEachSizeMatchesItsGoldenPicture) {
    const struct {
        const char* font;
        Color color;
    } cases[] = {{"brindle22", Color(251, 238, 214)}, {"brindle36", Color(243, 192, 90)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        ImageFont font(kFonts + c.font + ".txt");
        ASSERT_TRUE(font.mFontData->mInitialized);
        // The picture is the line's measure with a margin, so a change of widths or line
        // spacing shows as a change of size; dusk blue under the text, so the shadow shows.
        const std::string text = "Brindlewick: Wren's lamp, AV!";
        const int width = font.StringWidth(text) + 8, height = font.GetLineSpacing() + 8;
        Image* dest = MakeImage(width, height, 0xFF1B2A4Au);
        Graphics g(dest);
        font.DrawString(&g, 4, 4 + font.GetAscent(), text, c.color, g.mClipRect);
        const std::vector<std::uint32_t> pixels = Pixels(dest);
        ExpectGoldenPixels(pixels, width, height, kGolden + c.font + "_line.png");
    }
}

} // namespace
