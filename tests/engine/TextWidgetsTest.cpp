// The text label, the counter and the overlay animation, in the script runner's widget tree,
// with a font that records what it is asked to draw.
#include "engine/Fonts.h"
#include "engine/NumericalTextWidget.h"
#include "engine/OverlayAnimation.h"
#include "engine/TextLabel.h"
#include "engine/ValueReferences.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "tests/engine/ScriptTestSupport.h"

#include <climits>
#include <vector>

namespace {

using RecordingFont = TestFont;

// The tests share a script library, a recording font and a host widget. Those that need updates or
// hit testing add their widgets under mHost; the others make them as locals and read or draw them
// directly.
class TextWidgetsTest : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        // The host runs 'idle', whose persist keeps it in the tree during a test; 'brief' ends
        // after its pause, for the overlay that must go away.
        Library("<animation name='idle'><persist/></animation><animation name='brief'><pause time='2'/>"
                "</animation>");
        gFonts["rec"] = new TestFont(&mCalls);
        mHost = Start("idle");
    }

    // What the widget draws, alone.
    std::vector<RecordingFont::Call> DrawOf(Widget* widget) {
        mCalls.clear();
        Graphics g;
        widget->Draw(&g);
        return mCalls;
    }

    std::vector<RecordingFont::Call> mCalls;
    HostWidget* mHost = nullptr;
    int mWatched = 0;
};

TEST_F(TextWidgetsTest, ALabelIsAsLargeAsItsTextAndPlacedByItsJustification) {
    // The font takes 10 pixels per character, so "hello" is 50 wide: centred it starts at 100 - 25
    // = 75, right-justified at 100 - 50 = 50. The out-of-range 7 is placed like -1.
    struct Case {
        int justification;
        float x;
    } cases[] = {{-1, 100.0f}, {0, 75.0f}, {1, 50.0f}, {7, 100.0f}};
    for (const Case& c : cases) {
        TextLabel label("hello", 100, 40, "rec", c.justification);
        EXPECT_EQ(label.mX, c.x) << c.justification;
        EXPECT_EQ(label.mY, 40.0f);
        EXPECT_EQ(label.mWidth, 50);
        EXPECT_EQ(label.mHeight, 20);
    }
    // An odd width is halved in whole pixels.
    EXPECT_EQ(TextLabel("abc", 100, 0, "rec", 0).mX, 85.0f);
    // A font the table lacks gives an empty label that draws nothing.
    TextLabel none("hello", 100, 40, "missing", 0);
    EXPECT_EQ(none.mWidth, 0);
    EXPECT_TRUE(DrawOf(&none).empty());
}

TEST_F(TextWidgetsTest, TextIsWhiteFadedByTheOpacityWithItsTopAtTheWidgetsTop) {
    const int reference = PublishValueReference(&mWatched);
    // Set before the counter is made, since no update runs in this test: the constructor already
    // reads the reference and formats the number.
    mWatched = 42;
    TextLabel label("hi", 0, 0, "rec", -1);
    NumericalTextWidget counter(0, 0, 1, "rec", "%d pts", reference, 1);
    for (DynamicWidget* widget :
         {static_cast<DynamicWidget*>(&label), static_cast<DynamicWidget*>(&counter)}) {
        widget->mOpacity = 1.0f;
        auto calls = DrawOf(widget);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].y, 15);
        EXPECT_EQ(calls[0].color, Color::White);
        widget->mOpacity = 0.5f;
        calls = DrawOf(widget);
        ASSERT_EQ(calls.size(), 1u);
        // 255 * 0.5 is 127.5, cut to 127 and not rounded up.
        EXPECT_EQ(calls[0].color.a, 127);
        widget->mOpacity = 0.0f;
        EXPECT_TRUE(DrawOf(widget).empty());
    }
    // The counter's text ends at its x (right justification).
    counter.mOpacity = 1.0f;
    const auto calls = DrawOf(&counter);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "42 pts");
    EXPECT_EQ(calls[0].x, -60);
    EXPECT_EQ(counter.mHeight, 20);
    // Unlike a label, the counter keeps width 0 although its text is 60 pixels wide, so mWidth
    // does not tell how far it reaches.
    EXPECT_EQ(counter.mWidth, 0);
    WithdrawValueReference(reference);
}

TEST_F(TextWidgetsTest, ACounterRunsTowardTheWatchedNumberByItsStep) {
    const int reference = PublishValueReference(&mWatched);
    auto* counter = new NumericalTextWidget(10, 10, -1, "rec", "%03d", reference, 7);
    mHost->AddWidget(counter);
    EXPECT_EQ(counter->mText, "000");

    auto shownAfterEachUpdate = [&](int updates) {
        std::vector<int> shown;
        for (int i = 0; i < updates; ++i) {
            Update();
            shown.push_back(counter->mShown);
        }
        return shown;
    };
    mWatched = 100;
    // By 7 from 0 the counter shows 7, 14 and so on to 98; the last step is shortened to 2 so that
    // it lands on 100. The second 100 shows that it then rests, with mChanged false.
    std::vector<int> expected;
    for (int n = 7; n < 100; n += 7)
        expected.push_back(n);
    expected.push_back(100);
    expected.push_back(100);
    EXPECT_EQ(shownAfterEachUpdate(static_cast<int>(expected.size())), expected);
    EXPECT_EQ(counter->mText, "100");
    EXPECT_FALSE(counter->mChanged);

    mWatched = 90;
    EXPECT_EQ(shownAfterEachUpdate(3), (std::vector<int>{93, 90, 90}));

    // Near the ends of the int range a step neither overflows nor passes the number.
    mWatched = INT_MIN;
    counter->mShown = INT_MIN + 3;
    // INT_MIN + 3 minus INT_MAX lies below the int range, so a plain subtraction would overflow
    // although just 3 remain to go.
    counter->mStep = INT_MAX;
    EXPECT_EQ(shownAfterEachUpdate(1), (std::vector<int>{INT_MIN}));

    // A withdrawn reference reads as 0; a step of 0 or less jumps.
    counter->mShown = 5;
    counter->mStep = 0;
    // mWatched still holds INT_MIN, so reading 0 proves that the withdrawn reference no longer
    // leads to the variable.
    WithdrawValueReference(reference);
    EXPECT_EQ(shownAfterEachUpdate(1), (std::vector<int>{0}));
    EXPECT_EQ(counter->mText, "000");
}

TEST_F(TextWidgetsTest, AFormatFromDataIsUsedOnlyWhenItFitsOneNumber) {
    const int reference = PublishValueReference(&mWatched);
    mWatched = 7;
    // A format that does not take exactly one int is shown as it stands. Formatting "%d%d%d" or
    // "%s%n" with a single int would use arguments that were never passed.
    struct Case {
        const char* format;
        const char* text;
    } cases[] = {{"%d%%", "7%"}, {"Score: %5d", "Score:     7"}, {"%s%n", "%s%n"}, {"%d%d%d", "%d%d%d"},
                 {"%f", "%f"},   {"no number", "no number"}};
    for (const Case& c : cases)
        EXPECT_EQ(NumericalTextWidget(0, 0, -1, "rec", c.format, reference, 1).mText, c.text) << c.format;
    WithdrawValueReference(reference);
}

TEST_F(TextWidgetsTest, AnOverlayCoversTheScreenAboveItsSiblingsAndGoesWhenItsScriptEnds) {
    auto* panel = new DynamicWidget(300, 200, nullptr, 1.0f);
    mHost->AddWidget(panel);
    auto* beneath = new DynamicWidget(0, 0, nullptr, 1.0f);
    // On the screen this covers 300 to 350 by 200 to 250, which holds the point (310, 210) probed
    // below.
    beneath->Resize(0, 0, 50, 50);
    beneath->mPixelHitTest = false;
    beneath->mMouseVisible = true;
    panel->AddWidget(beneath);
    auto* overlay = new OverlayAnimation("brief");
    panel->AddWidget(overlay);
    panel->AddWidget(new DynamicWidget(0, 0, nullptr, 1.0f)); // added later, still below it

    // A child's position is relative to its parent, so the panel's (300, 200) is taken off to put
    // the overlay at the screen's corner.
    EXPECT_EQ(overlay->mX, -300.0f);
    EXPECT_EQ(overlay->mY, -200.0f);
    EXPECT_EQ(overlay->mWidth, 1280);
    EXPECT_EQ(overlay->mHeight, 720);
    EXPECT_EQ(panel->mChildren.back(), overlay);
    EXPECT_FALSE(overlay->IsFinished());
    // Everywhere on the screen, also outside its own rectangle, the overlay is hit.
    for (const auto& [x, y] : {std::pair{310.0f, 210.0f}, std::pair{5.0f, 5.0f}, std::pair{2000.0f, -40.0f}})
        EXPECT_EQ(Manager()->GetWidgetAt(x, y, nullptr, nullptr), overlay) << x << "," << y;

    Manager()->MouseMove(310, 210);
    EXPECT_EQ(Manager()->mOverWidget, overlay);
    // Three updates outlast the pause of 2. No mouse event follows, so mOverWidget has to be found
    // anew without one.
    Update(3);
    EXPECT_FALSE(panel->HasChild(overlay));
    EXPECT_EQ(Manager()->GetWidgetAt(310.0f, 210.0f, nullptr, nullptr), beneath);
    EXPECT_EQ(Manager()->mOverWidget, beneath);
}

} // namespace
