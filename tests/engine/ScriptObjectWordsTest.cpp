// The words that add objects, play scripts beside and over them, re-parent, measure and sample
// them: scripts through the runner, and what the tree holds afterwards.
#include "engine/DebugLog.h"
#include "engine/NumericalTextWidget.h"
#include "engine/OverlayAnimation.h"
#include "engine/ValueReferences.h"
#include "framework/ButtonWidget.h"
#include "graphics/Image.h"
#include "tests/engine/ScriptTestSupport.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>

namespace {

// Alpha is the top byte here: 0xFF alpha, then red 0x30, green 0x60 and blue 0xC0. The three
// colour bytes differ, so swapped channels would change the value.
constexpr std::uint32_t kOpaque = 0xFF3060C0u;

// Counts matches that do not overlap, since each search resumes behind the last match: "aa" is
// found once in "aaa". The part must not be empty, because the search would then stay at the same
// place and never end.
int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A test passes script commands to Run, which publishes the pictures, the font and the scripts and
// starts the script "s". It then looks widgets up by name with Object or Button and compares their
// place or pixels as plain values. Scripts that pause need Update from the base fixture to get
// further. Lookups go through the current mRunner, so they see only the latest run.
class ScriptObjectWordsTest : public ScriptFixture {
protected:
    // "img" is 40 x 30 and opaque; "half" is 40 x 10 with its left half transparent; "clear"
    // is 10 x 10 and transparent; "btn" is a 40 x 20 button picture.
    void Content(const std::string& scripts) {
        ImageAsset("img", 40, 30, kOpaque);
        // Starts fully transparent, and the loops fill only columns 20 to 39. Rows follow each
        // other without gaps, so pixel (20, 1) is element 1 * 40 + 20 = 60.
        std::vector<std::uint32_t> half(40 * 10, 0u);
        for (int y = 0; y < 10; ++y)
            for (int x = 20; x < 40; ++x)
                half[static_cast<size_t>(y * 40 + x)] = kOpaque;
        ImageAsset("half", 40, 10, half);
        ImageAsset("clear", 10, 10, 0u);
        ImageAsset("btn", 40, 20, kOpaque);
        Library(scripts);
        // The expected sizes below rest on this font's measures: 10 for each character and 20 for
        // each line, so "hello" is 50 x 20 before any margin.
        gFonts["fixed"] = new TestFont;
    }

    // Wraps the commands into the script "s"; further scripts it plays or overlays go into others
    // as complete animation elements beside it. On return the commands up to the first wait have
    // taken effect, which is why many tests check results without an Update.
    HostWidget* Run(const std::string& commands, const std::string& others = "") {
        Content("<animation name='s'>" + commands + "</animation>" + others);
        return Start("s");
    }

    // Finds a widget by its script id in the root's own table and gives null for an unknown one.
    // The tree owns the widget and an update may delete it, so look it up again after Update
    // instead of keeping the pointer.
    Widget* Object(const std::string& name) const {
        const auto found = mRunner->mRoot->mObjects.find(name);
        return found == mRunner->mRoot->mObjects.end() ? nullptr : found->second;
    }

    // Buttons stand in a table of their own, apart from the other objects, and each entry wraps
    // the widget in mButton.
    ButtonWidget* Button(const std::string& name) const {
        const auto found = mRunner->mRoot->mButtonsByName.find(name);
        return found == mRunner->mRoot->mButtonsByName.end() ? nullptr : found->second.mButton;
    }

    // One string lets a test compare place and size at once and shows both when they differ. A
    // missing widget gives "none", so the comparison fails with a readable text instead of reading
    // through null. The position is relative to the parent, not to the screen.
    static std::string Geometry(const Widget* w) {
        if (w == nullptr) return "none";
        std::ostringstream out;
        out << w->mX << "," << w->mY << " " << w->mWidth << "x" << w->mHeight;
        return out.str();
    }

    // The pixel of the object's own image.
    static std::uint32_t PixelOf(Widget* object, int x, int y) {
        // 0xDEAD marks an object that is missing, has no picture or has no pixels. No test expects
        // that value, so such a case fails even where a transparent 0 is expected. The caller must
        // keep x and y inside the picture, as they are not checked.
        auto* dynamic = dynamic_cast<DynamicWidget*>(object);
        if (dynamic == nullptr || dynamic->mImage == nullptr) return 0xDEADu;
        const std::uint32_t* bits = dynamic->mImage->GetBits();
        return bits != nullptr ? bits[y * dynamic->mImage->mWidth + x] : 0xDEADu;
    }
};

TEST_F(ScriptObjectWordsTest, AddedObjectsStandWhereTheirAttributesPutThem) {
    // Scripts read this variable through the published number, so it must stay alive until
    // WithdrawValueReference at the end of the test.
    int score = 30;
    const std::string ref = std::to_string(PublishValueReference(&score));
    // The given point is the anchor, and alignment moves the object away from it. For the 40 x 30
    // picture at 100,100, center and bottom give 100 - 20 = 80 and 100 - 30 = 70. For "hello", 66
    // x 28 with its top 4 above y, the same alignment at 100,50 gives 100 - 33 = 67 and 50 - 4 -
    // 28 = 18. A width of 56 leaves 40 for the words, so "aaa bbb" breaks into two lines: 30 + 16
    // = 46 wide, 40 + 8 = 48 high.
    const struct Case {
        std::string command;
        std::string geometry;
    } cases[] = {
        {"<add id='o' image='img' x='10' y='20' depth='3'/>", "10,20 40x30"},
        {"<add id='o' image='img' x='100' y='100' align='center' valign='bottom'/>", "80,70 40x30"},
        {"<add id='o' image='img' x='100' y='100' align='right' valign='center'/>", "60,85 40x30"},
        {"<add id='o' image='missing' x='5' y='5'/>", "5,5 0x0"},
        {"<add-rect id='o' x='100' y='50' width='20' height='10' align='center' valign='bottom'/>",
         "90,40 20x10"},
        // A size no picture can have gives an object without one.
        {"<add-rect id='o' x='100' y='50' width='0' height='10'/>", "100,50 0x0"},
        {"<add-rect id='o' x='100' y='50' width='-5' height='-5'/>", "100,50 0x0"},
        {"<add-rect id='o' x='1' y='2' width='20' height='99999'/>", "1,2 0x0"},
        {"<add-rect id='o' x='1' y='2' width='16000' height='16000'/>", "1,2 0x0"},
        // A text is 16 wider than its widest line and 8 taller than its lines, 4 above y.
        {"<add id='o' text='hello' lookup='false' font='fixed' x='100' y='50'/>", "100,46 66x28"},
        {"<add id='o' text='hello' lookup='false' font='fixed' x='100' y='50' align='center' "
         "valign='bottom'/>",
         "67,18 66x28"},
        {"<add id='o' text='aaa bbb' lookup='false' font='fixed' x='0' y='0' width='56'/>", "0,-4 46x48"},
        {"<add id='o' text='hi' lookup='false' font='fixed' x='0' y='0' width='100' force-width='true'/>",
         "0,-4 116x28"},
        {"<add id='o' textbox='none' x='0' y='0'/>", "0,0 64x64"},
        // A counter stands 4 above its y.
        {"<add id='o' template='%d' lookup='false' font='fixed' integer='" + ref + "' x='50' y='40'/>",
         "50,36 0x20"},
        {"<add id='o' template='%d' lookup='false' font='fixed' integer='" + ref +
             "' x='50' y='40' valign='bottom'/>",
         "50,16 0x20"},
    };
    // Each case starts its script anew, so the id "o" can be used again. The command is printed on
    // failure, since the geometry alone would not tell the cases apart.
    for (const Case& c : cases) {
        Run(c.command + "<persist/>");
        EXPECT_EQ(Geometry(Object("o")), c.geometry) << c.command;
    }
    // With speed 0 the counter holds its value right after the start, without an update to count
    // up to it.
    Run("<add id='o' template='Score %d' lookup='false' font='fixed' integer='" + ref +
        "' speed='0' align='right'/>");
    auto* counter = dynamic_cast<NumericalTextWidget*>(Object("o"));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->mText, "Score 30");
    EXPECT_EQ(counter->mJustification, 1);
    WithdrawValueReference(std::stoi(ref));
}

// A framed text box whose top right corner has no picture: the other eight parts are drawn
// where they belong (corners as they are, edges and middle stretched), the right edge runs
// up into the missing corner's place, and the box keeps its size.
TEST_F(ScriptObjectWordsTest, ATextBoxWithoutOneOfItsNinePicturesDrawsTheOtherEight) {
    // Named because it is expected in two places: at the right edge itself and in the corner above
    // it, which the edge fills.
    constexpr std::uint32_t kRightEdge = 0xFFFFFF00u;
    // The pictures are 4 x 4, so in the 28 x 28 box the borders cover 0 to 3 and 24 to 27, with
    // the middle from 4 to 23. The coordinates 1, 10 and 25 each fall into one of these bands.
    const struct {
        const char* part;
        std::uint32_t colour; // of its picture; 0: it has none
        int x, y;             // a pixel of its place in the 28 x 28 box
        std::uint32_t shown;
    } parts[] = {
        {"lt", 0xFFFF0000u, 1, 1, 0xFFFF0000u},
        {"ct", 0xFF00FF00u, 10, 1, 0xFF00FF00u},
        {"rt", 0u, 25, 1, kRightEdge},
        {"lc", 0xFF0000FFu, 1, 10, 0xFF0000FFu},
        {"cc", 0xFFFFFFFFu, 10, 10, 0xFFFFFFFFu},
        {"rc", kRightEdge, 25, 10, kRightEdge},
        {"lb", 0xFF00FFFFu, 1, 25, 0xFF00FFFFu},
        {"cb", 0xFFFF00FFu, 10, 25, 0xFFFF00FFu},
        {"rb", 0xFF808080u, 25, 25, 0xFF808080u},
    };
    // Skipping colour 0 leaves "frame_rt" unpublished, which is the gap this test is about.
    for (const auto& p : parts)
        if (p.colour != 0) ImageAsset(std::string("frame_") + p.part, 4, 4, p.colour);
    Run("<add id='o' text='hi' lookup='false' font='fixed' textbox='frame' x='0' y='0'/><persist/>");
    // The text is 20 wide and 20 high, inside 4 on every side.
    EXPECT_EQ(Geometry(Object("o")), "0,0 28x28");
    // The missing corner is checked as well: its pixel must show the right edge's colour and not
    // stay empty.
    for (const auto& p : parts)
        EXPECT_EQ(PixelOf(Object("o"), p.x, p.y), p.shown) << p.part;
}

TEST_F(ScriptObjectWordsTest, RectanglesAreFilledWithTheirColour) {
    // Without colour attributes a rectangle is opaque black.
    Run("<add-rect id='black' width='4' height='4'/>"
        "<add-rect id='red' width='4' height='4' red='1' alpha='0.5'/><persist/>");
    EXPECT_EQ(PixelOf(Object("black"), 1, 1), 0xFF000000u);
    // Half of 255 is 127.5, cut down to 127 or 0x7F. Red is scaled by the alpha too, so both bytes
    // are 0x7F.
    EXPECT_EQ(PixelOf(Object("red"), 3, 3), 0x7F7F0000u);
}

// A button's label has neither the margin of 16 nor the shift of 4 that a text object has: "Hello"
// is 50 x 20, and centred on 100 it starts at 100 - 25 = 75. With a width of 30, "aaa bbb" breaks
// into two lines and gives 30 x 40.
TEST_F(ScriptObjectWordsTest, ButtonsAreBuiltCentredButPlacedByTheirAlignment) {
    Run("<add button='a' image='btn' x='100' y='50'/>"
        "<add button='b' image='btn' x='100' y='50' align='center' valign='bottom'/>"
        "<add button='c' image='btn' x='100' y='50' align='right' valign='center' depth='4'/>"
        "<add button='t' text='Hello' lookup='false' font='fixed' x='100' y='50' align='center'/>"
        "<add button='u' text='aaa bbb' lookup='false' font='fixed' x='0' y='0' width='30'/><persist/>");
    EXPECT_EQ(Geometry(Button("a")), "100,50 40x20");
    EXPECT_EQ(Geometry(Button("b")), "80,30 40x20");
    EXPECT_EQ(Geometry(Button("c")), "60,40 40x20");
    EXPECT_EQ(Button("c")->mZOrder, 4);
    // Without pictures a button is as large as its wrapped label.
    EXPECT_EQ(Geometry(Button("t")), "75,50 50x20");
    EXPECT_EQ(Geometry(Button("u")), "0,0 30x40");
    // A button without a down picture is pressed with its up picture; events come here.
    EXPECT_EQ(Button("a")->mDownImage, Button("a")->mUpImage);
    EXPECT_EQ(Button("a")->mListener, &mRunner->mRoot->mDispatch);
    EXPECT_TRUE(mRunner->mRoot->HasChild(Button("a")));
}

// The three targets differ: "pic" has a picture, "rect" exists without one because its image is
// unknown, and "nothing" names no object.
TEST_F(ScriptObjectWordsTest, TextPaintedIntoAnotherObjectMakesItsPictureItsOwn) {
    Run("<add id='pic' image='img' x='0' y='0'/><add text='x' lookup='false' font='fixed' to='pic'/>"
        "<add id='rect' image='missing'/><add id='t' text='x' lookup='false' font='fixed' to='rect'/>"
        "<add id='u' text='x' lookup='false' font='fixed' to='nothing'/><persist/>");
    auto* pic = dynamic_cast<DynamicWidget*>(Object("pic"));
    ASSERT_NE(pic, nullptr);
    // The object must paint on a picture of its own. Painting on the published "img" would show
    // the text in every other object that uses it.
    EXPECT_TRUE(pic->mOwnsImage);
    EXPECT_NE(pic->mImage, Assets::FindImage("img").value_or(nullptr));
    // No new object, and nothing for targets without a picture or without a name.
    EXPECT_EQ(Object("t"), nullptr);
    EXPECT_EQ(Object("u"), nullptr);
    EXPECT_EQ(mRunner->mRoot->mObjects.size(), 3u); // self, pic, rect
}

// The attribute speed='v' reaches the child as "7", because v is looked up among the caller's
// variables before the child starts. No variable is called red, so that word passes as it is. The
// place, depth and id are used for the child widget itself and do not become variables.
TEST_F(ScriptObjectWordsTest, PlayPassesItsOtherAttributesAsTheCallerSawThem) {
    HostWidget* host =
        Run("<define v='7'/><play animation='child' x='5' y='6' depth='2' id='p' speed='v' colour='red'/>"
            "<wait-for-animations/><define done='1'/>",
            "<animation name='child'><pause time='3'/></animation>");
    auto* child = dynamic_cast<AnimationWidget*>(Object("p"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(Geometry(child), "5,6 0x0");
    EXPECT_EQ(child->mZOrder, 2);
    EXPECT_EQ(child->mVariables, (ScriptVariables{{"colour", "red"}, {"speed", "7"}}));
    // The host keeps the play in this list and listens to the child, and the list is empty again
    // once the child is done.
    EXPECT_EQ(host->mRunningPlays.size(), 1u);
    EXPECT_EQ(child->mListener, static_cast<AnimationListener*>(host));
    // Two updates fall short of the child's pause of 3, so the host still waits; Var gives "-" for
    // a variable that was never defined. The next three go past the pause, and the child ends and
    // leaves the table.
    Update(2);
    EXPECT_EQ(Var("done"), "-");
    Update(3);
    EXPECT_EQ(Var("done"), "1");
    EXPECT_TRUE(host->mRunningPlays.empty());
    EXPECT_EQ(Object("p"), nullptr);
}

// The child finds the caller's "o" and "gone" through entries in its own table. The caller removes
// "gone" while the child pauses, so the child's second move comes after the widget is deleted and
// must find no entry for it.
TEST_F(ScriptObjectWordsTest, ASameLayerPlayAddressesTheCallersObjectsOnlyWhileTheyLive) {
    HostWidget* host =
        Run("<add id='o' image='img' x='1' y='1'/><add id='gone' image='img'/>"
            "<play animation='child' same-layer='true' id='c'/><remove id='gone'/><persist/>",
            "<animation name='child'><move id='o' x='50' speed='0'/><add id='mine' image='img'/>"
            "<pause time='2'/><move id='gone' x='70' speed='0'/><persist/></animation>");
    auto* child = dynamic_cast<AnimationWidget*>(Object("c"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(Object("o")->mX, 50.0f);
    // Its own objects go into the caller's layer, named in its own table only.
    ASSERT_EQ(child->mObjects.count("mine"), 1u);
    EXPECT_TRUE(host->HasChild(child->mObjects.at("mine")));
    EXPECT_EQ(Object("mine"), nullptr);
    // The removed object is deleted by the update; the copy never reaches it afterwards.
    Update(4);
    // The entry for the deleted widget has to leave the child's table as well, while "o", which
    // still lives, stays.
    EXPECT_EQ(child->mObjects.count("gone"), 0u);
    EXPECT_EQ(child->mObjects.count("o"), 1u);
}

// When "o" and "q" are removed, "o" is the current layer and "q" the one saved by push-layer. The
// pause lets both be deleted, so "n" tests a lost current layer and "m" a lost saved one after
// pop-layer.
TEST_F(ScriptObjectWordsTest, ALayerThatGoesGivesWayToTheScriptsOwnWidget) {
    HostWidget* host =
        Run("<add id='o' image='img'/><add id='q' image='img'/><set-layer id='q'/><push-layer/>"
            "<set-layer id='o'/><remove id='o'/><remove id='q'/><pause time='2'/>"
            "<add id='n' image='img'/><pop-layer/><add id='m' image='img'/><persist/>");
    Update(3);
    ASSERT_NE(Object("n"), nullptr);
    EXPECT_EQ(Object("n")->mParent, host);
    ASSERT_NE(Object("m"), nullptr);
    EXPECT_EQ(Object("m")->mParent, host);
}

// Unlike a play, where x and y place the child, an overlay receives them as variables.
TEST_F(ScriptObjectWordsTest, AnOverlayGetsItsAttributesAsVariablesAndGoesWhenDone) {
    HostWidget* host = Run("<overlay animation='cover' id='ov' x='3' y='4'/><wait-for-animations/>"
                           "<define done='1'/>",
                           "<animation name='cover'><pause time='2'/></animation>");
    auto* overlay = dynamic_cast<OverlayAnimation*>(Object("ov"));
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->mVariables, (ScriptVariables{{"x", "3"}, {"y", "4"}}));
    // The overlay hangs under the manager and not under the host. The host still finds it by name,
    // yet does not list it among its objects by number.
    EXPECT_EQ(overlay->mParent, Manager());
    EXPECT_EQ(host->mObjectsById.count(overlay->mId), 0u);
    Update(4);
    EXPECT_EQ(Var("done"), "1");
    EXPECT_EQ(Object("ov"), nullptr);
}

// A script that overlays or plays itself starts the new copy at once, inside its own start:
// the copies end at a bounded depth instead of running the stack out, and then go. Starting
// itself twice would branch out beyond any depth limit: the pass of runs has a bound of its
// own, which ends them all and the script that began them, with one line in the log.
TEST_F(ScriptObjectWordsTest, AScriptThatStartsItselfAtOnceEndsAtABoundedDepth) {
    OpenDebugLog(true, "ScriptObjectWordsTest");
    const std::string logPath = GetDebugLogPath();
    // Clears what an earlier run may have left, so the counts at the end see only this test's
    // lines.
    std::filesystem::remove(logPath);
    // The scripts' widgets anywhere in the tree, the host's own included.
    const std::function<size_t(const WidgetContainer*)> animations = [&](const WidgetContainer* in) {
        // Walks the whole tree below the container, adding 1 for each script widget and then what
        // lies under it. Calling itself by name is why it is a std::function and not a plain
        // lambda.
        size_t count = 0;
        for (const Widget* w : in->mChildren)
            count += (dynamic_cast<const AnimationWidget*>(w) != nullptr) + animations(w);
        return count;
    };
    for (const std::string word : {"overlay", "play"}) {
        for (const int copies : {1, 2}) {
            SCOPED_TRACE(word + " x" + std::to_string(copies));
            // With two copies the script holds the same command twice, so the number of starts
            // could double at each level.
            std::string again;
            for (int i = 0; i < copies; ++i)
                again += "<" + word + " animation='again'/>";
            HostWidget* host = Run("<" + word + " animation='again'/><define after='1'/><persist/>",
                                   "<animation name='again'>" + again + "</animation>");
            // One copy stops at the depth limit and the outer script goes on to its define. Two
            // copies hit the limit of the whole pass, which ends the outer script before it gets
            // there.
            EXPECT_EQ(Var("after"), copies == 1 ? "1" : "-");
            EXPECT_EQ(host->IsFinished(), copies != 1);
            Update(3);
            // The one script widget left is the host's own; all the nested copies are gone.
            EXPECT_EQ(animations(Manager()), 1u);
            // The old runner is destroyed before the new one is built. A single assignment would
            // build the new one first and have both alive for a moment.
            mRunner.reset();
            mRunner = std::make_unique<ScriptRunner>();
        }
    }
    // The log is closed before it is read back.
    CloseDebugLog();
    const std::string log = ReadTestFile(logPath);
    // Two lines: one for each word, from its run with two copies.
    EXPECT_EQ(Occurrences(log, "The scripts started by \"s\" ran 100000 commands in one pass without waiting "
                               "and were ended, \"again\" the first"),
              2)
        << log;
    // Four lines: each of the four runs reports the depth limit once, however many branches reach
    // it.
    EXPECT_EQ(Occurrences(log, "was started inside 64 running scripts"), 4) << log;
}

// Only the first attach may take effect. The others would hang "a" under itself, close a ring
// through "p", or name a target that does not exist.
TEST_F(ScriptObjectWordsTest, AttachKeepsTheScreenPositionAndAnalyzeReportsIt) {
    Run("<add id='a' image='img' x='10' y='10'/><add id='p' image='img' x='100' y='50'/>"
        "<attach id='a' to='p'/><attach id='a' to='a'/><attach id='p' to='a'/><attach id='a' to='none'/>"
        "<flip id='a'/>"
        "<analyze id='a' x='ax' y='ay' right='ar' center-y='acy' width='aw' image='an' frames='af' "
        "flip-x='fx' flip-y='fy' changing='ch' x-ptr='xp'/><persist/>");
    Widget* a = Object("a");
    ASSERT_NE(a, nullptr);
    // The parent is still "p" after the three attaches that must do nothing.
    EXPECT_EQ(a->mParent, Object("p"));
    const WidgetPoint absolute = a->GetAbsolutePosition();
    EXPECT_EQ(absolute.x, 10.0f);
    EXPECT_EQ(absolute.y, 10.0f);
    // Positions are reported relative to the new parent: 10 - 100 = -90 and 10 - 50 = -40. The
    // right side is -90 + 40 = -50 and the vertical centre -40 + 15 = -25.
    EXPECT_EQ(Var("ax"), "-90.000000");
    EXPECT_EQ(Var("ay"), "-40.000000");
    EXPECT_EQ(Var("ar"), "-50.000000");
    EXPECT_EQ(Var("acy"), "-25.000000");
    EXPECT_EQ(Var("aw"), "40");
    EXPECT_EQ(Var("an"), "img");
    EXPECT_EQ(Var("af"), "1");
    EXPECT_EQ(Var("fx"), "1");
    EXPECT_EQ(Var("fy"), "0");
    EXPECT_EQ(Var("ch"), "0");
    // The variable named by x-ptr holds the number of a value reference and not the position, so
    // it is read through ReadFloatReference.
    EXPECT_EQ(ReadFloatReference(std::stoi(Var("xp"))), -90.0f);
}

// The batch command names no object, so it acts on the script's own widget, while the others take
// an id or a button name.
TEST_F(ScriptObjectWordsTest, WidgetWordsWorkOnObjectsButtonsAndTheLayer) {
    HostWidget* host =
        Run("<add id='o' image='img'/><add button='b' image='btn'/><add id='r' image='img'/>"
            "<hide button='b'/><disable id='o'/><set-depth id='o' depth='5'/>"
            "<crossfade id='r' disable='false'/><crossfade id='o'/><allow-mouse id='r' disable='true'/>"
            "<batch enable='true' depth='3'/><replace id='r' image='clear'/><persist/>");
    EXPECT_FALSE(Button("b")->mVisible);
    EXPECT_TRUE(Object("o")->mDisabled);
    // The children are kept in depth order, so depth 5 puts "o" last although "r" was added after
    // it.
    EXPECT_EQ(host->mChildren.back(), Object("o"));
    EXPECT_EQ(Object("r")->mFlagsRemoveMask, kWidgetFlagMouse);
    EXPECT_EQ(Object("o")->mFlagsAddMask, kWidgetFlagOffscreen);
    // Only the batch bit is compared, so other flags in this mask do not matter.
    EXPECT_EQ(host->mFlagsAddMask & kWidgetFlagBatch, kWidgetFlagBatch);
    EXPECT_EQ(host->mBatchDepthStep, 3);
    // The object takes the size of its new picture, 10 x 10 instead of 40 x 30.
    EXPECT_EQ(Geometry(Object("r")), "0,0 10x10");
}

// Only columns 20 to 39 of "half" are visible, so a px below 20 is wrong. The loop draws twenty
// points and defines "missed" or "wrong" at the first failure, so one bad round is enough to show.
TEST_F(ScriptObjectWordsTest, PointsArePickedOnlyWhereThePictureShows) {
    HostWidget* host =
        Run("<add id='h' image='half' x='0' y='0'/><add id='c' image='clear'/>"
            "<loop count='20'><get-point id='h' x='px' y='py' found='f'/>"
            "<unless cond='f'><define missed='1'/></unless>"
            "<less-than name='left' value1='px' value2='20'/><if cond='left'><define wrong='1'/></if>"
            "</loop>"
            "<get-point id='c' found='cf' tries='1000000000'/><get-point id='h' found='zf' tries='0'/>"
            "<pick id='c' animation='spark' points='3'/><pick id='h' target='none' animation='spark'/>"
            "<pick id='h' animation='spark' points='2'/><persist/>",
            "<animation name='spark'><persist/></animation>");
    EXPECT_EQ(Var("missed"), "-");
    EXPECT_EQ(Var("wrong"), "-");
    // The clear picture has no visible pixel to find, however many tries are allowed. The other
    // picture has some, but zero tries find none.
    EXPECT_EQ(Var("cf"), "0");
    EXPECT_EQ(Var("zf"), "0");
    EXPECT_TRUE(Object("c")->mChildren.empty());
    // Only the last pick adds children here: two points give two sparks, and the pick with target
    // 'none' adds nothing.
    EXPECT_EQ(Object("h")->mChildren.size(), 2u);
    for (Widget* spark : Object("h")->mChildren)
        EXPECT_GE(spark->mX, 20.0f);
    (void)host;
}

// The dot lies at 2,3 and colours just that pixel of the base. The second rectangle has no
// position or colour, so it bakes opaque black into 0,0. Pixel 5,5 is under neither and stays
// transparent.
TEST_F(ScriptObjectWordsTest, MergeBakesAWidgetIntoAnotherPicture) {
    Run("<add id='base' image='clear' x='0' y='0'/><add-rect id='dot' x='2' y='3' width='1' height='1' "
        "red='1'/>"
        "<merge id='dot' with='base' remove='false'/><add-rect id='gone' width='1' height='1'/>"
        "<merge id='gone' with='base'/><merge id='base' with='nothing'/><persist/>");
    EXPECT_EQ(PixelOf(Object("base"), 2, 3), 0xFFFF0000u);
    EXPECT_EQ(PixelOf(Object("base"), 0, 0), 0xFF000000u);
    EXPECT_EQ(PixelOf(Object("base"), 5, 5), 0u);
    // It stays because of remove='false'. Without that attribute the merged widget is removed, and
    // it is out of the table after the next update.
    EXPECT_NE(Object("dot"), nullptr);
    Update();
    EXPECT_EQ(Object("gone"), nullptr);
}

} // namespace
