/*
 * Loads font descriptors through FontData and checks the layers, character data and defines they
 * produce, and how faulty commands are reported. A test writes a descriptor, registers the images
 * it names in a FontImageTable, calls Load and then reads the font's public members. Two results
 * must be kept apart: Load returns true even when the file is missing or a command fails, while
 * mInitialized tells whether the whole descriptor was accepted. RecordingFontData collects the
 * texts passed to Error. Fonts are made with new and held by one reference, which the test or
 * LoadedFont gives back.
 */
#include "graphics/FontData.h"

#include "tests/graphics/FakeGraphicsHost.h"
#include "tests/graphics/FontTestSupport.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Records every reported command error (there is no application, so no box).
class RecordingFontData : public FontData {
public:
    // The base class result is passed on, so recording does not change whether the load goes on.
    bool Error(const std::string& text) override {
        mReports.push_back(text);
        return FontData::Error(text);
    }
    // In the order reported; one faulty command can add two entries.
    std::vector<std::string> mReports;
};

// Owns a FontData the way fonts do: one reference.
struct LoadedFont {
    // The batched flag is set before Load because the commands that use it run inside Load. Load
    // returns true for a faulty descriptor too, so callers check mInitialized themselves.
    explicit LoadedFont(const std::string& text, bool batched = false) {
        data->AddRef();
        data->mBatched = batched;
        path = WriteFontFile(text);
        EXPECT_TRUE(data->Load(nullptr, path));
    }
    ~LoadedFont() { data->Release(); }
    // The name must be given in upper case, as the map's keys are. Using find instead of
    // operator[] keeps a missing name from adding a null entry.
    FontLayer* Layer(const std::string& name) {
        auto found = data->mFontLayerMap.find(name);
        return found == data->mFontLayerMap.end() ? nullptr : found->second;
    }
    RecordingFontData* data = new RecordingFontData();
    std::string path;
};

TEST(FontDataTest, ReadsEveryCommandOfADescriptor) {
    FontImageTable images;
    const std::string folder = MakeTestFolder("complete");
    // The descriptor names only glyphs.png; the font looks for it in the descriptor's own folder,
    // so the image is registered under that full path. Its height of 50 is just enough for
    // rectangles that start at 20 and are 30 high.
    Image* glyphs = images.Add(folder + "/glyphs.png", 40, 50);
    auto* data = new RecordingFontData();
    data->AddRef();
    // The order of commands matters: defines come before their use, and the layer's image before
    // its image map. The last command changes Main after Copy was made, to show that the two are
    // separate. Command and layer names vary in case on purpose.
    const std::string path = WriteFontFile("# a small font\n"
                                           "SetDefaultPointSize 12;\n"
                                           "Define Letters ('A' 'B' 'V');\n"
                                           "CreateHorzSpanRectList Rects (10 20 0 30) (5 7 9);\n"
                                           "createlayer Main;\n"
                                           "LayerSetImage main 'glyphs.png';\n"
                                           "LayerSetImageMap Main Letters Rects;\n"
                                           "LayerSetCharWidths Main Letters (6 8 10);\n"
                                           "LayerSetCharOffsets Main ('A' 'B') ((1 -2) (0 3));\n"
                                           "LayerSetKerningPairs Main ('AV' 'VA' 'AB') (300 -3 1);\n"
                                           "LayerSetCharOrders Main ('V') (-5);\n"
                                           "LayerSetColorMult Main (1 0.5 0.5 1);\n"
                                           "LayerSetColorAdd Main (0 0 0.1 0);\n"
                                           "LayerSetDrawMode Main 1;\n"
                                           "LayerSetOffset Main (2 -1);\n"
                                           "LayerSetAscent Main 9;\n"
                                           "LayerSetAscentPadding Main 1;\n"
                                           "LayerSetLineSpacingOffset Main 2;\n"
                                           "LayerSetSpacing Main 1;\n"
                                           "LayerSetBaseOrder Main -1;\n"
                                           "LayerPointRange Main 10 0x14;\n"
                                           "LayerSetPointSize Main 12;\n"
                                           "LayerRequireTags Main ('bold');\n"
                                           "LayerExcludeTags Main ('Shadow');\n"
                                           "SetCharMap ('a' 'b' '\xE9') ('A' 'B' 'e');\n"
                                           "LayerSetCharWidths Main ('\xE9') (4);\n"
                                           "CreateLayerFrom Copy Main;\n"
                                           "LayerSetCharWidths Main ('A') (99);\n",
                                           folder);
    ASSERT_TRUE(data->Load(nullptr, path));
    EXPECT_TRUE(data->mInitialized) << data->GetErrorText();
    EXPECT_TRUE(data->mReports.empty());
    EXPECT_FALSE(data->Load(nullptr, path)); // once only

    EXPECT_EQ(data->mDefaultPointSize, 12);
    // Characters listed in SetCharMap are replaced by their partners; one that is not listed, such
    // as 'c', stands for itself.
    EXPECT_EQ(data->mCharMap[0x61], 'A');
    EXPECT_EQ(data->mCharMap[0x62], 'B');
    EXPECT_EQ(data->mCharMap[0xE9], 'e');
    EXPECT_EQ(data->mCharMap[0x63], 'c');
    ASSERT_EQ(data->mFontLayerList.size(), 2u);
    // The count is checked first because operator[] below would quietly add a null layer for a
    // missing key.
    ASSERT_EQ(data->mFontLayerMap.count("MAIN"), 1u);
    FontLayer* main = data->mFontLayerMap["MAIN"];
    FontLayer* copy = data->mFontLayerMap["COPY"];
    // The map points at the layer held in the list; it has no layer of its own.
    EXPECT_EQ(main, &data->mFontLayerList.front());
    // Making Copy from Main does not request the image a second time.
    EXPECT_EQ(images.mRequests[folder + "/glyphs.png"], 1);
    EXPECT_EQ(main->mImage, glyphs);
    EXPECT_EQ(glyphs->mFlags & kImageFlagMinimalSubdivision, 0u); // not batched

    const CharData* a = main->GetCharData('A');
    const CharData* b = main->GetCharData('B');
    const CharData* v = main->GetCharData('V');
    ASSERT_TRUE(a && b && v);
    // The list starts at x 10, and each rectangle begins where the one before it ends: 10, then
    // 10+5=15, then 15+7=22. The widths come from the second list, in place of the 0 in the
    // starting rectangle.
    EXPECT_EQ(a->mImageRect, Rect(10, 20, 5, 30));
    EXPECT_EQ(b->mImageRect, Rect(15, 20, 7, 30));
    EXPECT_EQ(v->mImageRect, Rect(22, 20, 9, 30));
    EXPECT_EQ(a->mWidth, 99);
    EXPECT_EQ(b->mWidth, 8);
    EXPECT_EQ(a->mOffsetX, 1);
    EXPECT_EQ(a->mOffsetY, -2);
    EXPECT_EQ(b->mOffsetY, 3);
    EXPECT_EQ(a->GetKerning('V'), 44); // the low byte of 300
    EXPECT_EQ(v->GetKerning('A'), -3);
    EXPECT_EQ(a->GetKerning('B'), 1);
    // Kerning depends on the order of the pair: 'AB' was set, 'BA' was not and reads as 0.
    EXPECT_EQ(b->GetKerning('A'), 0);
    EXPECT_EQ(v->mOrder, -5);
    // Offsets set after the image map do not count toward the height.
    EXPECT_EQ(main->mHeight, 30);

    // Channels are scaled by 255 and cut down to whole numbers: 0.5 gives 127.5 and so 127, and
    // 0.1 gives 25.5 and so 25.
    EXPECT_EQ(main->mColorMult, Color(255, 127, 127, 255));
    EXPECT_EQ(main->mColorAdd, Color(0, 0, 25, 0));
    EXPECT_EQ(main->mDrawMode, 1);
    EXPECT_EQ(main->mOffsetX, 2);
    EXPECT_EQ(main->mOffsetY, -1);
    EXPECT_EQ(main->mAscent, 9);
    EXPECT_EQ(main->mAscentPadding, 1);
    EXPECT_EQ(main->mLineSpacingOffset, 2);
    EXPECT_EQ(main->mSpacing, 1);
    EXPECT_EQ(main->mBaseOrder, -1);
    EXPECT_EQ(main->mMinPointSize, 10);
    // The upper limit was written as 0x14, so hex is accepted in command arguments as well.
    EXPECT_EQ(main->mMaxPointSize, 20);
    EXPECT_EQ(main->mPointSize, 12);
    // Tags are stored unquoted and in upper case.
    EXPECT_EQ(main->mRequiredTags, std::vector<std::string>{"BOLD"});
    EXPECT_EQ(main->mExcludedTags, std::vector<std::string>{"SHADOW"});

    // The byte 0xE9 is the key 0xFFE9: page 0xFF, index 0xE9; 'A' lives in page 0.
    EXPECT_TRUE(main->HasGlyphPage(GlyphKey('\xE9')));
    EXPECT_EQ(GlyphKey('\xE9'), 0xFFE9);
    EXPECT_EQ(&main->GetGlyphPage(0xFF)[0xE9], main->GetCharData(0xFFE9));
    EXPECT_EQ(&main->GetGlyphPage(0)[0x41], a);
    EXPECT_EQ(main->GetCharData(0xFFE9)->mWidth, 4);
    // No command touched page 1, and asking for a character there returns null instead of making
    // the page.
    EXPECT_EQ(main->GetCharData(0x0100), nullptr);

    // The copy has its own glyphs and kerning, and shares the image.
    EXPECT_EQ(copy->GetCharData('A')->mWidth, 6);
    EXPECT_EQ(copy->GetCharData('A')->GetKerning('V'), 44);
    EXPECT_NE(copy->GetCharData('A'), a);
    EXPECT_EQ(copy->mImage, glyphs);
    EXPECT_EQ(copy->mRequiredTags, main->mRequiredTags);
    // The layer and character pointers used above lead into the font, so the reference is given
    // back last.
    data->Release();
}

TEST(FontDataTest, DefinesAndRectangleLists) {
    // Five defines in order, of which only the last fails. Those before it stay readable
    // afterwards.
    LoadedFont font("CreateHorzSpanRectList R (10 20 0 30) (5 7 9);\n"
                    "Define Word 'a b';\n"
                    "Define Alias R;\n"
                    "Define R (1 2);\n"
                    "Define Self (Self2);\n");
    EXPECT_FALSE(font.data->mInitialized); // Self2 is undefined
    EXPECT_EQ(font.data->GetErrorText(), "Unable to Dereference \"Self2\"");
    EXPECT_TRUE(font.data->mReports.empty()); // the parser's own errors get no report
    // Alias took the value R had at that moment, so giving R a new value later does not change it.
    EXPECT_EQ(DescParser::ElementToString(font.data->GetDefine("alias")),
              "((10, 20, 5, 30), (15, 20, 7, 30), (22, 20, 9, 30))");
    EXPECT_EQ(DescParser::ElementToString(font.data->GetDefine("R")), "(1, 2)");
    // A quoted word is stored with its quotes.
    EXPECT_EQ(DescParser::ElementToString(font.data->GetDefine("word")), "'a b'");
    // A define that fails to resolve stores nothing.
    EXPECT_EQ(font.data->GetDefine("self"), nullptr);
}

// An empty reports list means that Error must not be called at all, whereas an empty parserError
// leaves the parser's text unchecked.
struct ErrorCase {
    const char* what;
    std::string commands; // after "CreateLayer L;"
    std::vector<std::string> reports;
    std::string parserError; // empty: not checked
};

TEST(FontDataTest, CommandErrorsAreReportedAndStopTheLoad) {
    // An unquoted A is looked up as a define, which is why characters are written in quotes.
    // Integer words are the other way round: Size is refused even though it is defined as 12. For
    // an undefined layer both reports are expected, in the order shown.
    const ErrorCase cases[] = {
        {"draw mode 2", "LayerSetDrawMode L 2;", {"Invalid Paramater Type"}, ""},
        {"unknown command after a good one", "LayerSetDrawMode L 1;\nFoo 1;", {"Unknown Command"}, ""},
        {"word count", "CreateLayer;", {"Invalid Number of Parameters"}, ""},
        {"word count of a layer command", "LayerSetAscent L;", {"Invalid Number of Parameters"}, ""},
        {"undefined layer is reported twice",
         "LayerSetAscent Missing 3;",
         {"Undefined Layer", "Invalid Paramater Type"},
         ""},
        {"layer written as a list", "LayerSetAscent (L) 3;", {"Invalid Paramater Type"}, ""},
        {"bare character is a define name",
         "LayerSetCharWidths L (A) (1);",
         {"Invalid Paramater Type"},
         "Unable to Dereference \"A\""},
        {"paired lists of different length",
         "LayerSetCharWidths L ('A' 'B') (1);",
         {"List Size Mismatch"},
         ""},
        {"image map without image", "LayerSetImageMap L ('A') ((0 0 1 1));", {"Layer image not set"}, ""},
        {"integer words are not dereferenced",
         "Define Size 12;\nSetDefaultPointSize Size;",
         {"Invalid Paramater Type"},
         ""},
        {"integer word with a suffix", "LayerSetAscent L 12px;", {"Invalid Paramater Type"}, ""},
        {"three colour channels", "LayerSetColorMult L (1 1 1);", {"Invalid Paramater Type"}, ""},
        {"three offsets", "LayerSetOffset L (1 2 3);", {"Invalid Paramater Type"}, ""},
        {"literal define name", "Define 12 (1);", {"Invalid Paramater Type"}, ""},
        {"kerning pair of three",
         "LayerSetKerningPairs L ('AB' 'ABC') (1 2);",
         {"Invalid Paramater Type"},
         ""},
        {"char offset of three", "LayerSetCharOffsets L ('A') ((1 2 3));", {"Invalid Paramater Type"}, ""},
        {"char map entry of two", "SetCharMap ('a' 'bb') ('x' 'y');", {"Invalid Paramater Type"}, ""},
        {"span start of three", "CreateHorzSpanRectList R (1 2 3) (4);", {"Invalid Paramater Type"}, ""},
        {"copy of an undefined layer",
         "CreateLayerFrom C Missing;",
         {"Undefined Layer", "Invalid Paramater Type"},
         ""},
        {"syntax error: no report", "LayerSetAscent L 3;\nCmd (a", {}, "Unterminated List"},
    };
    for (const ErrorCase& c : cases) {
        // Layer L exists before the tested commands run, so a report about a layer concerns the
        // command under test.
        LoadedFont font("CreateLayer L;\n" + c.commands);
        EXPECT_FALSE(font.data->mInitialized) << c.what;
        EXPECT_EQ(font.data->mReports, c.reports) << c.what;
        if (!c.parserError.empty()) {
            EXPECT_EQ(font.data->GetErrorText(), c.parserError) << c.what;
        }
    }
}

TEST(FontDataTest, PairedListsApplyTheGoodEntriesBeforeFailing) {
    FontImageTable images;
    const std::string folder = MakeTestFolder("paired");
    images.Add(folder + "/img.png", 16, 8);
    auto* data = new RecordingFontData();
    data->AddRef();
    // 'BC' is not a single character, so its entry is passed over, 'D' still gets its width, and
    // the command then fails with a single report. The unquoted img.png has no define and is taken
    // as the file name itself.
    ASSERT_TRUE(data->Load(nullptr, WriteFontFile("CreateLayer L;\n"
                                                  "LayerSetImage L img.png;\n"
                                                  "LayerSetCharWidths L ('A' 'BC' 'D') (1 2 3);\n",
                                                  folder)));
    EXPECT_EQ(data->mReports, std::vector<std::string>{"Invalid Paramater Type"});
    FontLayer* layer = data->mFontLayerMap["L"];
    EXPECT_EQ(layer->GetCharData('A')->mWidth, 1);
    EXPECT_EQ(layer->GetCharData('D')->mWidth, 3);
    data->Release();

    // A rectangle one pixel too wide stops the command at once; the ones before it stay.
    for (const char* rects : {"((0 0 16 8) (1 0 16 8) (0 0 1 1))", "((0 0 16 8) (1 0 -1 8) (0 0 1 1))",
                              "((0 0 16 8) (-1 0 1 8) (0 0 1 1))", "((0 0 16 8) (0 1 1 8) (0 0 1 1))"}) {
        data = new RecordingFontData();
        data->AddRef();
        ASSERT_TRUE(data->Load(nullptr, WriteFontFile("CreateLayer L;\n"
                                                      "LayerSetImage L 'img.png';\n"
                                                      "LayerSetImageMap L ('A' 'B' 'C') " +
                                                          std::string(rects) + ";\n",
                                                      folder, "rects.txt")));
        // The image is 16 by 8. The second rectangle ends at 1+16=17, has a negative width, starts
        // left of the image, or ends at 1+8=9.
        EXPECT_EQ(data->mReports, std::vector<std::string>{"Image rectangle out of bounds"}) << rects;
        layer = data->mFontLayerMap["L"];
        EXPECT_EQ(layer->GetCharData('A')->mImageRect, Rect(0, 0, 16, 8)) << rects;
        // 'C' was given a valid rectangle but is never reached. Its entry can still be read
        // because it shares a page with 'A'.
        EXPECT_EQ(layer->GetCharData('C')->mImageRect, Rect()) << rects;
        data->Release();
    }
}

TEST(FontDataTest, KerningOfACharacterWithoutGlyphsIsSkippedAlone) {
    // The literal is broken after \xE9 because the A that follows is a hex digit and would be
    // taken into the escape.
    LoadedFont font("CreateLayer L;\n"
                    "LayerSetCharWidths L ('A') (5);\n"
                    "LayerSetKerningPairs L ('\xE9"
                    "A' 'AB') (5 6);\n");
    // The skipped pair is no error: the load succeeds and the 'AB' pair after it is still applied.
    EXPECT_TRUE(font.data->mInitialized);
    FontLayer* layer = font.Layer("L");
    EXPECT_FALSE(layer->HasGlyphPage(GlyphKey('\xE9'))); // no page made for the pair
    EXPECT_EQ(layer->GetCharData('A')->GetKerning('B'), 6);
}

TEST(FontDataTest, ALayerNamedTwiceIsReportedButKept) {
    // The names L and l are the same once in upper case. The second layer joins the list, but the
    // map keeps the first, so the ascent of 4 goes to the front layer. This report does not stop
    // the load.
    LoadedFont font("CreateLayer L;\nCreateLayer l;\nLayerSetAscent L 4;\n");
    EXPECT_TRUE(font.data->mInitialized);
    EXPECT_EQ(font.data->mReports, std::vector<std::string>{"Layer Already Exists"});
    ASSERT_EQ(font.data->mFontLayerList.size(), 2u);
    EXPECT_EQ(font.Layer("L"), &font.data->mFontLayerList.front());
    EXPECT_EQ(font.data->mFontLayerList.front().mAscent, 4);
    EXPECT_EQ(font.data->mFontLayerList.back().mAscent, 0);
}

TEST(FontDataTest, BatchedFontsAskForMinimalSubdivision) {
    FontImageTable images;
    const std::string folder = MakeTestFolder("batched");
    Image* image = images.Add(folder + "/sub/img.png", 4, 4);
    auto* data = new FontData();
    data->AddRef();
    // Must be set before Load, because the image is fetched and flagged while the descriptor is
    // being read.
    data->mBatched = true;
    ASSERT_TRUE(
        data->Load(nullptr, WriteFontFile("CreateLayer L;\nLayerSetImage L 'sub/img.png';\n", folder)));
    EXPECT_TRUE(data->mInitialized);
    EXPECT_EQ(data->mFontLayerMap["L"]->mImage, image);
    EXPECT_NE(image->mFlags & kImageFlagMinimalSubdivision, 0u);
    data->Release();
}

TEST(FontDataTest, MissingFileLeavesAnUnloadedFont) {
    auto* data = new RecordingFontData();
    data->AddRef();
    // Load still returns true here; only mInitialized shows that nothing was loaded. Failing to
    // open the file is the parser's own error, so Error is not called.
    EXPECT_TRUE(data->Load(nullptr, TestHome() + "/fonts/none.txt"));
    EXPECT_FALSE(data->mInitialized);
    EXPECT_TRUE(data->mReports.empty());
    data->Release();
}

TEST(FontDataTest, ErrorMessageNamesFileLineAndCommand) {
    // Handed to Load below, the host collects the message the font would show. It is declared
    // first and so outlives the font.
    FakeGraphicsHost host;
    auto* data = new FontData();
    data->AddRef();
    // The command begins on line 12 and its ';' is on line 13.
    std::string text = "CreateLayer L;\n";
    for (int line = 2; line <= 11; ++line)
        text += "# line " + std::to_string(line) + "\n";
    text += "Foo 1\n  2;\n";
    const std::string path = WriteFontFile(text);
    ASSERT_TRUE(data->Load(&host, path));
    EXPECT_FALSE(data->mInitialized);
    // The command is quoted with its own line break, but without the blanks that led its second
    // line. The message around it uses CR LF.
    EXPECT_EQ(host.mFatalErrors, std::vector<std::string>{"Font Descriptor Error in " + path +
                                                          "\r\nUnknown Command on Line 13:\r\n\r\nFoo 1\n2"});
    data->Release();
}

} // namespace
