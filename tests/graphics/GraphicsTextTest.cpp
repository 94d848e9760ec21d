/*
 * Checks how the context lays out text: where lines break, how they are justified, what height and
 * width are reported, and what the font and a text listener are told. The fixture joins a
 * FixedFont and a RecordingImage to one Graphics, so a result can be read from the font's list of
 * strings or from the blocks that reached the destination. Both lists build up across calls, so
 * the tests empty them between steps. Because a plain glyph is 10 wide, the expected figures can
 * be worked out by hand.
 */
#include "base/Matrix4.h"
#include "graphics/TextListener.h"
#include "tests/graphics/GraphicsTestSupport.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Drawn = FixedFont::Drawn;

// The fixed font's first baseline lies ascent - padding = 8 below the rectangle's top, and
// lines are 16 apart; the descent is 4.
constexpr int kFirstBaseline = 8;
// Equals the font's height of 14 plus its line spacing offset of 2.
constexpr int kSpacing = 16;

class GraphicsTextTest : public ::testing::Test {
protected:
    GraphicsTextTest() : mDest(400, 300), mGraphics(&mDest) { mGraphics.SetFont(&mFont); }

    // The destination and the font are declared before the context that points to them, so they
    // are built first and destroyed last.
    RecordingImage mDest;
    FixedFont mFont;
    Graphics mGraphics;
};

// One row of the table: the text and its limits, then the lines the font must be handed with their
// baselines, the returned height and the widest line.
struct WrapCase {
    const char* name;
    std::string text;
    int width;
    int justification;
    std::vector<Drawn> lines;
    int height;
    int widest;
};

// The height is 8 to the first baseline, 16 for each further line and 4 of descent: 28 for two
// lines, 44 for three. Empty text counts as no line, hence 8 - 16 + 4 = -4, and a final line feed
// adds 16 without drawing anything.
TEST_F(GraphicsTextTest, WordWrapTable) {
    const int b0 = kFirstBaseline;
    const int b1 = b0 + kSpacing;
    const int b2 = b1 + kSpacing;
    // In "abc def" at width 50, "abc d" just fits with 50 and the next glyph makes 60, so the line
    // goes back to the blank. Without a blank or hyphen, "abcdef" at 35 is cut after three glyphs.
    // A glyph of 50 on a line of 35 still gets a line to itself, so the widest line can exceed the
    // limit. Centring "de" in 50 gives (50 - 20) / 2 = 15.
    const std::vector<WrapCase> cases = {
        // The blank at the break is not drawn.
        {"break at a blank", "abc def", 50, kJustifyLeft, {{0, b0, "abc"}, {0, b1, "def"}}, 28, 30},
        {"break after a hyphen", "ab-cd", 40, kJustifyLeft, {{0, b0, "ab-"}, {0, b1, "cd"}}, 28, 30},
        {"word cut where it overflows", "abcdef", 35, kJustifyLeft, {{0, b0, "abc"}, {0, b1, "def"}}, 28, 30},
        {"a glyph wider than the line",
         "aWb",
         35,
         kJustifyLeft,
         {{0, b0, "a"}, {0, b1, "W"}, {0, b2, "b"}},
         44,
         50},
        {"two line feeds", "a\n\nb", 100, kJustifyLeft, {{0, b0, "a"}, {0, b1, ""}, {0, b2, "b"}}, 44, 10},
        {"a final line feed adds a line", "a\n", 100, kJustifyLeft, {{0, b0, "a"}}, 28, 10},
        {"empty text", "", 100, kJustifyLeft, {}, 10 - 2 - 16 + 4, 0},
        // Blanks after a break and one line feed right after them start no further line.
        {"blanks and a line feed after a break",
         "abc  \ndef",
         30,
         kJustifyLeft,
         {{0, b0, "abc"}, {0, b1, "def"}},
         28,
         30},
        {"break, then a line feed",
         "abc def\nghi",
         50,
         kJustifyLeft,
         {{0, b0, "abc"}, {0, b1, "def"}, {0, b2, "ghi"}},
         44,
         30},
        // The widest line is what was written, not the width that forced the line feed's break.
        {"widest line beside line feeds",
         "aaaa\nbb",
         1000,
         kJustifyLeft,
         {{0, b0, "aaaa"}, {0, b1, "bb"}},
         28,
         40},
        {"centred", "abc de", 50, kJustifyCentre, {{10, b0, "abc"}, {15, b1, "de"}}, 28, 30},
        {"right", "abc de", 50, kJustifyRight, {{20, b0, "abc"}, {30, b1, "de"}}, 28, 30},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        mFont.mDrawn.clear();
        // Starts at -1 so that the 0 expected for empty text shows the value was really written.
        int widest = -1;
        // The rectangle's height is 0 in every row and does not limit the lines. A spacing of -1
        // selects the font's own 16.
        const int height =
            mGraphics.WriteWordWrapped(&widest, Rect(0, 0, c.width, 0), c.text, -1, c.justification);
        EXPECT_EQ(mFont.mDrawn, c.lines);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(widest, c.widest);

        // Measuring gives the same figures and draws nothing.
        mDest.TakeCalls();
        // The draws from writing were discarded just above, so whatever is recorded from here on
        // would come from measuring.
        int measuredWidest = -1;
        EXPECT_EQ(mGraphics.GetWordWrappedHeight(c.width, c.text, -1, &measuredWidest), c.height);
        EXPECT_EQ(measuredWidest, c.widest);
        EXPECT_TRUE(mDest.TakeCalls().empty());
    }
}

TEST_F(GraphicsTextTest, WordWrapPlacesLinesInTheRectangleWithTheGivenSpacing) {
    // The given spacing of 20 replaces the font's 16 both in the height and between the baselines,
    // 100 + 8 = 108 and 108 + 20 = 128.
    EXPECT_EQ(mGraphics.WriteWordWrapped(nullptr, Rect(5, 100, 50, 0), "abc def", 20), 8 + 20 + 4);
    EXPECT_EQ(mFont.mDrawn, (std::vector<Drawn>{{5, 108, "abc"}, {5, 128, "def"}}));

    // The point form puts the first baseline at y.
    mFont.mDrawn.clear();
    int widest = 0;
    // No 8 is added here: the lines sit at 100 and, with the font's own spacing, at 116.
    mGraphics.WriteWordWrapped("abc def", 5, 100, 50, -1, kJustifyLeft, &widest);
    EXPECT_EQ(mFont.mDrawn, (std::vector<Drawn>{{5, 100, "abc"}, {5, 116, "def"}}));
    EXPECT_EQ(widest, 30);
}

TEST_F(GraphicsTextTest, WordWrapWithABatchedFontBatchesOnlyWhileWriting) {
    bool batchingSeen = false;
    // Batching is over by the time the call returns, so it has to be observed from inside the
    // font's DrawString. Setting mBatched is what makes the context batch for this font.
    class Probe : public FixedFont {
    public:
        explicit Probe(bool* seen) : mSeen(seen) { mBatched = true; }
        int DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                       const FRect& clip) override {
            *mSeen = g->mBatching;
            // Drawing still goes through the base class, so the layout gets the usual advance
            // back.
            return FixedFont::DrawString(g, x, y, text, color, clip);
        }
        bool* mSeen;
    } probe(&batchingSeen);
    mGraphics.SetFont(&probe);
    mGraphics.WriteWordWrapped(nullptr, Rect(0, 0, 100, 0), "abc", -1, kJustifyLeft);
    EXPECT_TRUE(batchingSeen);
    EXPECT_FALSE(mGraphics.mBatching);
    // The depth must return to 0 as well, which shows that every start of a batch was matched by
    // an end.
    EXPECT_EQ(mGraphics.mBatchDepth, 0);
}

// The offset comes from the substring's width, not the whole text's: "de" centred in 100 starts at
// (100 - 20) / 2 = 40. A count of -1 runs to the end and one of 99 stops there. A start beyond the
// end yields an empty string, which is still handed to the font and returns 0.
TEST_F(GraphicsTextTest, WriteStringJustifiesAndCutsTheSubstring) {
    struct Case {
        int width;
        int justification;
        int start;
        int count;
        int x;
        const char* drawn;
        int result;
    };
    // "abcde" is 50 pixels wide.
    const Case cases[] = {
        {101, kJustifyCentre, 0, -1, 25, "abcde", 50},
        {-1, kJustifyCentre, 0, -1, -25, "abcde", 50}, // (-1 - 50) / 2 truncates toward zero
        {80, kJustifyRight, 0, -1, 30, "abcde", 50},
        {80, kJustifyLeft, 0, -1, 0, "abcde", 50},
        {0, kJustifyLeft, 1, 3, 0, "bcd", 30},
        {0, kJustifyLeft, 3, 99, 0, "de", 20},
        {100, kJustifyCentre, 3, -1, 40, "de", 20},
        {0, kJustifyLeft, 9, 2, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << " " << c.justification << " " << c.start << " " << c.count);
        mFont.mDrawn.clear();
        EXPECT_EQ(mGraphics.WriteString("abcde", 0, 7, c.width, c.justification, true, c.start, c.count),
                  c.result);
        EXPECT_EQ(mFont.mDrawn, (std::vector<Drawn>{{c.x, 7, c.drawn}}));
    }
    mFont.mDrawn.clear();
    // With the drawing flag off, the width is still returned but the font is not asked to draw.
    EXPECT_EQ(mGraphics.WriteString("abcde", 0, 7, 101, kJustifyCentre, false), 50);
    EXPECT_TRUE(mFont.mDrawn.empty());
}

TEST_F(GraphicsTextTest, TextWithoutAFontDrawsNothing) {
    // A fresh context is needed because the fixture's already has a font. Every call returns 0,
    // including the wrapped height, which would be 12 for one line with the font set.
    Graphics g(&mDest);
    EXPECT_EQ(g.DrawString("abc", 0, 10), 0);
    EXPECT_EQ(g.WriteString("abc", 0, 10, 100, kJustifyCentre), 0);
    EXPECT_EQ(g.WriteWordWrapped(nullptr, Rect(0, 0, 100, 0), "abc"), 0);
    EXPECT_EQ(g.GetWordWrappedHeight(100, "abc"), 0);
    EXPECT_TRUE(mDest.TakeCalls().empty());
}

TEST_F(GraphicsTextTest, DrawStringHandsTheFontTheColourClipAndBaseline) {
    mGraphics.Translate(3, 4);
    mGraphics.SetColor(Color(10, 20, 30));
    // White leaves the drawing colour unchanged when the font multiplies the two, so the recorded
    // colour can be compared directly.
    mFont.mColor = Color(255, 255, 255);
    EXPECT_EQ(mGraphics.DrawString("ab", 1, 12), 20);
    const std::vector<SlotCall> calls = mDest.TakeCalls();
    ASSERT_EQ(calls.size(), 2u);
    // Glyph blocks from the ascent line, translated, in the drawing colour.
    EXPECT_EQ(calls[0].rect, Rect(4, 6, 10, 14));
    // The baseline is 12 + 4 = 16 and the ascent 10, so the blocks start at y = 6; x begins at 1 +
    // 3 = 4 and moves on by 10 for the second glyph.
    EXPECT_EQ(calls[1].rect, Rect(14, 6, 10, 14));
    EXPECT_EQ(calls[0].color, Color(10, 20, 30));
}

// Writes down every line it hears: the text, its extent and its clip.
class LineLog : public TextListener {
public:
    // The listener is set for the Graphics class as a whole, not for one context. The destructor
    // clears it, so the object's scope decides how long lines are heard and no pointer to it is
    // left behind.
    LineLog() { Graphics::SetTextListener(this); }
    ~LineLog() override { Graphics::SetTextListener(nullptr); }
    // The line is turned into text at once, so nothing of it is kept by reference. Only the clip's
    // size is written, not its position.
    void TextDrawn(const Line& line) override {
        std::ostringstream out;
        out << line.mText << " " << line.mExtent.x << "," << line.mExtent.y << " " << line.mExtent.width
            << "x" << line.mExtent.height << " clip " << line.mClip.width << "x" << line.mClip.height;
        mLines.push_back(out.str());
    }
    std::vector<std::string> mLines;
};

// Each line drawn reaches the listener where it lands on the destination, the translation
// and the transform applied (a font that cannot tell its glyphs' box gives its advance by its
// ascent and descent); a measure draws nothing it would hear, and without a listener none.
TEST_F(GraphicsTextTest, AListenerHearsEachLineWhereItLandsAndNoMeasure) {
    {
        // The inner block ends the log's life before the last check, which needs drawing to happen
        // with no listener set.
        LineLog log;
        // The first baseline is 7 + 8 = 15 and the block's top 15 - 10 = 5; the second line lies
        // 16 lower at 21. The extent is the advance of 30 by the font's height of 14.
        mGraphics.Translate(5, 7);
        mGraphics.ClipRect(0, 0, 100, 50);
        mGraphics.WriteWordWrapped(nullptr, Rect(0, 0, 50, 0), "abc def");
        EXPECT_EQ(log.mLines,
                  (std::vector<std::string>{"abc 5,5 30x14 clip 100x50", "def 5,21 30x14 clip 100x50"}));
        log.mLines.clear();
        EXPECT_EQ(mGraphics.GetWordWrappedHeight(50, "abc def"), 28);
        EXPECT_TRUE(log.mLines.empty());

        Graphics turned(&mDest);
        turned.SetFont(&mFont);
        Matrix4 doubled;
        // Elements 0 and 5 scale x and y. The translation is added before the matrix acts: the box
        // (1, 2) of 20 x 14 becomes (2, 4) of 40 x 28. The clip is in destination coordinates and
        // is not scaled.
        doubled.m[0] = 2.0f;
        doubled.m[5] = 2.0f;
        turned.SetTransform(doubled);
        turned.Translate(1, 2);
        turned.DrawString("ab", 0, 10);
        EXPECT_EQ(log.mLines, (std::vector<std::string>{"ab 2,4 40x28 clip 400x300"}));
    }
    mDest.TakeCalls();
    // Drawing without a listener must still return the advance and paint both glyphs.
    EXPECT_EQ(mGraphics.DrawString("ab", 0, 10), 20);
    EXPECT_EQ(mDest.TakeCalls().size(), 2u);
}

} // namespace
