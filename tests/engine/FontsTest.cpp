#include "engine/Fonts.h"

#include "engine/LoadingStep.h"
#include "graphics/FontData.h"
#include "graphics/ImageFont.h"
#include "graphics/SysFont.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A layer without glyphs: enough to tell that the font read it from "fonts/".
const char* const kDescriptor = "SetDefaultPointSize 10;\n"
                                "CreateLayer Main;\n"
                                "LayerSetPointSize Main 10;\n";

int gSteps = 0;

// fonts.xml (inside a <fonts> root) and a descriptor "fonts/main.txt" in a fresh folder of
// the test, read from there; the table is emptied before and after.
class FontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Fonts::ReleaseAll();
        gSteps = 0;
        SetLoadingStepHook([] { ++gSteps; });
        static int counter = 0;
        mFolder = MakeTestFolder("fonts" + std::to_string(++counter));
        ASSERT_TRUE(WriteTestFile(mFolder + "/fonts/main.txt", kDescriptor));
    }
    void TearDown() override {
        Fonts::ReleaseAll();
        SetLoadingStepHook(nullptr);
    }

    // The elements are written with ' for readability; the file gets ".
    int Read(std::string elements, bool firstPass = false) {
        for (char& c : elements)
            if (c == '\'') c = '"';
        EXPECT_TRUE(WriteTestFile(mFolder + "/properties/fonts.xml", "<fonts>" + elements + "</fonts>"));
        InFolder in(mFolder);
        Fonts fonts(firstPass);
        return fonts.mCount;
    }

    static Font* Get(const std::string& name) { return FindFont(name); }

    std::string mFolder;
};

TEST_F(FontsTest, FirstPassOnlyCountsAndTheSecondStepsOncePerEntry) {
    const std::string elements = "<font name='a' face='Arial' size='10'/><other name='x'/>"
                                 "<alias name='b' font='a'/><alias name='c' font='missing'/>"
                                 "<font name='d' path='main.txt'/>";
    EXPECT_EQ(Read(elements, true), 4);
    EXPECT_TRUE(gFonts.empty());
    EXPECT_EQ(gSteps, 0);

    EXPECT_EQ(Read(elements), 0);
    EXPECT_EQ(gSteps, 4); // the alias of a missing font steps too, so the bar still fills
}

TEST_F(FontsTest, SystemFontTakesItsStyleAndShadow) {
    struct Case {
        std::string attributes;
        bool bold, italic, underline, shadow;
    } cases[] = {
        {"", false, false, false, false},
        {"bold='true' italics='1' underline='true' shadow='1'", true, true, true, true},
        {"bold='TRUE' italics='yes' shadow='0'", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Read("<font name='s' face='Arial' size='12' " + c.attributes + "/>");
        auto* font = dynamic_cast<SysFont*>(Get("s"));
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->mFaceName, "Arial");
        EXPECT_EQ(font->mBold, c.bold);
        EXPECT_EQ(font->mItalic, c.italic);
        EXPECT_EQ(font->mDropShadow, c.shadow);
        LOGFONTA description{};
        ASSERT_GT(GetObjectA(font->mGdiFont, sizeof description, &description), 0);
        EXPECT_EQ(description.lfHeight, -16); // 12 points at 96 pixels per inch
        EXPECT_EQ(description.lfUnderline != 0, c.underline);
        Fonts::ReleaseAll();
    }
}

TEST_F(FontsTest, ImageFontReadsFromTheFontsFolderWithBatchAndScale) {
    struct Case {
        std::string attributes;
        bool batched;
        double scale;
    } cases[] = {
        {"", true, 1.0},
        {"batch='false'", false, 1.0},
        {"batch='TRUE'", false, 1.0},
        {"batch='1' scale='1.5'", true, 1.5},
        {"scale='0.25'", true, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Read("<font name='i' path='main.txt' " + c.attributes + "/>");
        auto* font = dynamic_cast<ImageFont*>(Get("i"));
        ASSERT_NE(font, nullptr);
        EXPECT_TRUE(font->mFontData->mInitialized);
        EXPECT_EQ(font->mPointSize, 10);
        EXPECT_EQ(font->mBatched, c.batched);
        EXPECT_EQ(font->mFontData->mBatched, c.batched);
        EXPECT_DOUBLE_EQ(font->mScale, c.scale);
        Fonts::ReleaseAll();
    }
}

TEST_F(FontsTest, AliasCopiesTheFontItsNameHoldsAtThatMoment) {
    Read("<alias name='early' font='a'/>"
         "<font name='a' face='Arial' size='10' red='10'/>"
         "<alias name='b' font='a'/>"
         "<font name='a' path='main.txt' red='20'/>"
         "<alias name='c' font='a'/>"
         "<alias name='c' font='misspelt'/>");
    EXPECT_EQ(Get("early"), nullptr);
    EXPECT_EQ(Get("misspelt"), nullptr);
    EXPECT_EQ(gFonts.count("misspelt"), 0u); // looking a name up makes no entry
    auto* b = dynamic_cast<SysFont*>(Get("b"));
    auto* c = dynamic_cast<ImageFont*>(Get("c")); // the skipped alias left c as it was
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(static_cast<Font*>(c), Get("a"));
    EXPECT_EQ(b->mColor.r, 10);
    EXPECT_EQ(c->mColor.r, 20);
    EXPECT_EQ(gFonts.size(), 4u); // "", a, b, c
}

TEST_F(FontsTest, FirstFontIsAlsoTheDefaultUnderTheEmptyName) {
    Read("<font name='first' face='Arial' size='10' green='7' line-spacing-offset='2'/>"
         "<font name='second' path='main.txt'/>");
    auto* fallback = dynamic_cast<SysFont*>(Get(""));
    ASSERT_NE(fallback, nullptr);
    EXPECT_NE(static_cast<Font*>(fallback), Get("first")); // a copy of its own
    EXPECT_EQ(fallback->mFaceName, "Arial");
    EXPECT_EQ(fallback->mColor.g, 7); // the colour is set before the copy is made
    ASSERT_NE(Get("second"), nullptr);
    EXPECT_EQ(gFonts.size(), 3u);
}

TEST_F(FontsTest, ColourDefaultsTo255AndLineSpacingOffsetOnlyWhenGiven) {
    struct Case {
        std::string attributes;
        Color color;
        int lineSpacingOffset;
    } cases[] = {
        {"", Color(255, 255, 255, 255), 0},
        {"red='10' alpha='128'", Color(10, 255, 255, 128), 0},
        {"red='1' green='2' blue='3' alpha='4' line-spacing-offset='-3'", Color(1, 2, 3, 4), -3},
        {"line-spacing-offset='5'", Color(255, 255, 255, 255), 5},
    };
    for (const char* kind : {"face='Arial' size='10'", "path='main.txt'"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind) + " " + c.attributes);
            Read(std::string("<font name='f' ") + kind + " " + c.attributes + "/>");
            Font* font = Get("f");
            ASSERT_NE(font, nullptr);
            EXPECT_EQ(font->mColor.r, c.color.r);
            EXPECT_EQ(font->mColor.g, c.color.g);
            EXPECT_EQ(font->mColor.b, c.color.b);
            EXPECT_EQ(font->mColor.a, c.color.a);
            EXPECT_EQ(font->mLineSpacingOffset, c.lineSpacingOffset);
            Fonts::ReleaseAll();
        }
    }
}

TEST_F(FontsTest, FontWhoseDescriptorFailsStillEntersTheTable) {
    Read("<font name='gone' path='none.txt'/>");
    auto* font = dynamic_cast<ImageFont*>(Get("gone"));
    ASSERT_NE(font, nullptr);
    EXPECT_FALSE(font->mFontData->mInitialized);
    EXPECT_TRUE(font->mActiveLayerList.empty());
    EXPECT_EQ(font->StringWidth("A"), 0);
    EXPECT_NE(Get(""), nullptr);
}

// The sanitizer build reports the earlier fonts if a repeated name leaked them, and a
// double delete if an entry were shared.
TEST_F(FontsTest, NameGivenAgainReplacesItsFontAndReleaseAllEmptiesTheTable) {
    Read("<font name='a' face='Arial' size='10' red='1'/>"
         "<font name='a' path='main.txt' red='2'/>"
         "<alias name='a' font='a'/>"
         "<font name='' face='Arial' size='10' red='3'/>"
         "<alias name='b' font=''/>");
    ASSERT_EQ(gFonts.size(), 3u);
    auto* a = dynamic_cast<ImageFont*>(Get("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mColor.r, 2);
    EXPECT_EQ(Get("")->mColor.r, 3);
    EXPECT_EQ(Get("b")->mColor.r, 3);

    // A font handed out before its name was given again stays usable until ReleaseAll (the
    // sanitizer build reports a use after free otherwise).
    Read("<font name='a' face='Arial' size='10' red='4'/>");
    EXPECT_EQ(Get("a")->mColor.r, 4);
    EXPECT_EQ(a->mColor.r, 2);
    Fonts::ReleaseAll();
    EXPECT_TRUE(gFonts.empty());
    Fonts::ReleaseAll();
    EXPECT_TRUE(gFonts.empty());
}

std::vector<std::string> gRequested; // picture files the fonts asked their image source for

Image* RecordRequest(const std::string& path, const std::string&) {
    gRequested.push_back(path);
    return nullptr;
}

// The pictures listed for decoding ahead are the very files the fonts' loading asks for, each
// once: a descriptor shared by several fonts, one in a folder of its own with a define, and
// a system font (no pictures). Nothing is loaded while listing. The fonts of one descriptor
// share what it describes, read once, and each keeps its own colour and line spacing.
TEST_F(FontsTest, TheListedFontPicturesAreTheFilesTheirLoadingAsksFor) {
    ASSERT_TRUE(WriteTestFile(mFolder + "/fonts/sheet.txt", "CreateLayer Main;\n"
                                                            "LayerSetImage Main 'sheet.png';\n"
                                                            "CreateLayer Shadow;\n"
                                                            "LayerSetImage Shadow 'sheet.png';\n"));
    ASSERT_TRUE(WriteTestFile(mFolder + "/fonts/big/big.txt", "Define Picture 'glyphs.png';\n"
                                                              "CreateLayer Main;\n"
                                                              "LayerSetImage Main Picture;\n"));
    const std::string elements = "<font name='a' path='sheet.txt' red='1' line-spacing-offset='7'/>"
                                 "<font name='b' path='sheet.txt' red='2'/>"
                                 "<font name='s' face='Arial' size='10'/><font name='c' path='big/big.txt'/>"
                                 "<font name='d' path='main.txt'/>";
    Read(elements, true);
    std::vector<std::string> listed;
    {
        InFolder in(mFolder);
        listed = Fonts::ImageFontFiles();
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"fonts/sheet.png", "fonts/big/glyphs.png"}));
    EXPECT_TRUE(gFonts.empty());

    gRequested.clear();
    FontData::SetImageSource(RecordRequest);
    Read(elements);
    FontData::SetImageSource(nullptr);
    std::vector<std::string> requested;
    for (const std::string& path : gRequested)
        if (std::find(requested.begin(), requested.end(), path) == requested.end()) requested.push_back(path);
    EXPECT_EQ(requested, listed);
    EXPECT_EQ(gRequested.size(), 3u); // the shared descriptor's two layers, the other's one

    auto* a = dynamic_cast<ImageFont*>(Get("a"));
    auto* b = dynamic_cast<ImageFont*>(Get("b"));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->mFontData, b->mFontData);
    EXPECT_EQ(a->mColor.r, 1);
    EXPECT_EQ(b->mColor.r, 2);
    EXPECT_EQ(a->mLineSpacingOffset, 7);
    EXPECT_EQ(b->mLineSpacingOffset, 0);
}

} // namespace
