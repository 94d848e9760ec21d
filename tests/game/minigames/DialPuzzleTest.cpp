// The dial puzzle: rolls by the pressed button with wrap-around, the strips following through
// their script; solved only once a roll has played with every dial at its goal; the window
// alone takes clicks; the saved positions come back wrapped; bad dials add nothing.
#include "game/minigames/DialPuzzle.h"

#include "tests/game/minigames/MinigameTestSupport.h"

namespace {

using minigametest::MinigameFixture;

// The popup's 400 x 300 minigame lies at (440, 210). Each dial's strip is 400 wide with four
// positions of 100, seen through a window of 100 x 50.
constexpr int kLeft = 440;
constexpr int kTop = 210;
// The middles of the two windows.
constexpr int kTens = 100;
constexpr int kOnes = 250;

const char* const kScroll =
    "<animation name='mg_dial_scroll'><change id='self' property='x' end='new-x' time='4'/><wait/>"
    "<signal message='dial-scrolled'/></animation>";

std::string DialObject(const std::string& name, int x, int y) {
    const std::string x2 = std::to_string(x + 100), y2 = std::to_string(y + 50);
    const std::string x1 = std::to_string(x), y1 = std::to_string(y);
    return "<object name='" + name + "'><object-state name='s' image='strip' x='" + x1 + "' y='" + y1 +
           "' trigger='true'><point x='" + x1 + "' y='" + y1 + "'/><point x='" + x2 + "' y='" + y1 +
           "'/><point x='" + x2 + "' y='" + y2 + "'/><point x='" + x1 + "' y='" + y2 +
           "'/></object-state></object>";
}

class DialPuzzleTest : public MinigameFixture {
protected:
    void SetUp() override {
        MinigameFixture::SetUp();
        AddImage("strip", 400, 50, 0xFF808080u);
    }
    void TwoDials(const std::string& library = kScroll) {
        Content("<scene name='dials' minigame='dial-puzzle' background='bg' auto-start='true'>" +
                    DialObject("tens", 50, 100) + DialObject("ones", 200, 100) +
                    DialObject("spare", 50, 200) + "<effect name='post' state='set'/></scene>",
                "<minigame name='dials' pause='5'><dial name='tens' goal='3' digits='4'/>"
                "<dial name='ones' goal='2' digits='4'/><dial name='nowhere' goal='1' digits='4'/>"
                "<dial name='spare' goal='1' digits='0'/><note name='ones'/></minigame>",
                library);
    }
    DialPuzzle* Open() {
        auto* puzzle = dynamic_cast<DialPuzzle*>(Popup("dials"));
        EXPECT_NE(puzzle, nullptr);
        return puzzle;
    }
    // A press at x of the minigame, level with the windows, with the button's click count (1
    // left, -1 right, 0 middle).
    void Press(int x0, int clickCount) {
        const int x = kLeft + x0, y = kTop + 125;
        Manager()->MouseMove(x, y);
        Manager()->MouseDown(x, y, clickCount);
        Manager()->MouseUp(x, y, clickCount);
    }
    // The position that shows in the window of the dial whose window starts at 50.
    static int Shown(const DialPuzzle::Dial& dial) {
        int shown = 0;
        for (const AnimationWidget* strip : {dial.centre.Get(), dial.right.Get(), dial.left.Get()}) {
            const int offset = 50 - static_cast<int>(strip->mX);
            if (offset >= 0 && offset < 400) shown = offset / 100 + 1;
        }
        return shown;
    }
    static std::vector<int> Values(const DialPuzzle* puzzle) {
        std::vector<int> values;
        for (const DialPuzzle::Dial& dial : puzzle->GetDials())
            values.push_back(dial.value);
        return values;
    }
};

} // namespace

TEST_F(DialPuzzleTest, PressesRollForwardBackOrNotAtAllWrappingRoundAndTheStripsFollow) {
    TwoDials();
    DialPuzzle* puzzle = Open();
    ASSERT_NE(puzzle, nullptr);
    // The missing object and the dial of no digits add nothing; the scene objects of real dials go.
    ASSERT_EQ(puzzle->GetDials().size(), 2u);
    EXPECT_EQ(puzzle->FindObject("tens"), nullptr);
    EXPECT_NE(puzzle->FindObject("spare"), nullptr);
    const DialPuzzle::Dial& tens = puzzle->GetDials()[0];
    EXPECT_EQ(tens.baseX, 50);
    EXPECT_EQ(tens.right.Get()->mX, 450.0f);
    EXPECT_EQ(tens.left.Get()->mX, -350.0f);

    const struct {
        int clickCount;
        int value;
    } presses[] = {{-1, 4}, {1, 1}, {1, 2}, {0, 2}, {-1, 1}, {1, 2}, {1, 3}};
    for (const auto& press : presses) {
        SCOPED_TRACE(press.value);
        Press(kTens, press.clickCount);
        // The value changes with the press; the strips arrive when the roll has played.
        EXPECT_EQ(tens.value, press.value);
        Update(8);
        // The window shows the value, from the strip that rolled in (a neighbour after a wrap),
        // and the three stay a strip's width apart.
        EXPECT_EQ(Shown(tens), press.value);
        EXPECT_EQ(tens.right.Get()->mX - tens.centre.Get()->mX, 400.0f);
        EXPECT_EQ(tens.centre.Get()->mX - tens.left.Get()->mX, 400.0f);
    }
    // Between the windows, where both dials' strips lie unseen, nothing is hit.
    Press(170, 1);
    EXPECT_EQ(Values(puzzle), (std::vector<int>{3, 1}));
    EXPECT_FALSE(puzzle->IsSolvePending());
}

TEST_F(DialPuzzleTest, TheRollThatSetsTheLastGoalSolvesOnceItHasPlayed) {
    TwoDials();
    DialPuzzle* puzzle = Open();
    ASSERT_NE(puzzle, nullptr);
    Press(kTens, 1);
    Press(kTens, 1);
    Press(kOnes, 1);
    EXPECT_EQ(Values(puzzle), (std::vector<int>{3, 2}));
    EXPECT_FALSE(puzzle->IsSolvePending());
    EXPECT_FALSE(MouseBlocked());
    Update(8);
    EXPECT_TRUE(puzzle->IsSolvePending());
    EXPECT_TRUE(MouseBlocked());
    EXPECT_GT(UpdatesUntilComplete(puzzle), 0);
    ASSERT_EQ(mScreens.mCloses.size(), 1u);
}

TEST_F(DialPuzzleTest, WithoutItsScrollScriptARollShowsAndChecksAtOnce) {
    TwoDials("");
    DialPuzzle* puzzle = Open();
    ASSERT_NE(puzzle, nullptr);
    Press(kTens, 1);
    EXPECT_EQ(puzzle->GetDials()[0].centre.Get()->mX, -50.0f);
    Press(kTens, 1);
    Press(kOnes, 1);
    EXPECT_TRUE(puzzle->IsSolvePending());
}

TEST_F(DialPuzzleTest, TheSavedPositionsComeBackWrappedWithoutAnimationAndOnlyForTheirLayout) {
    TwoDials();
    const struct {
        MinigameProgress saved;
        std::vector<int> values;
    } cases[] = {
        {{2, 4}, {2, 4}},
        // Above the digits reads as 1, 0 and below as the last position.
        {{9, 0}, {1, 4}},
        {{0xFFFFFFFFu, 1}, {4, 1}},
        // Another length than the dials' is no board.
        {{2}, {1, 1}},
        {{2, 3, 4}, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.saved));
        World().mMinigames["dials"] = c.saved;
        DialPuzzle* puzzle = Open();
        ASSERT_NE(puzzle, nullptr);
        EXPECT_EQ(Values(puzzle), c.values);
        EXPECT_EQ(puzzle->GetDials()[0].centre.Get()->mX, static_cast<float>(50 - (c.values[0] - 1) * 100));
        Press(kOnes, 1);
        mScreens.Remove();
        Update();
        const std::vector<int> after = {c.values[0], c.values[1] % 4 + 1};
        EXPECT_EQ(World().mMinigames["dials"],
                  (MinigameProgress{static_cast<uint32_t>(after[0]), static_cast<uint32_t>(after[1])}));
    }
}

namespace {

using minigametest::SampleMinigameFixture;

class SampleTideDial : public SampleMinigameFixture {};

} // namespace

TEST_F(SampleTideDial, NineFourAndFiveClicksOnTheWindowsSetTheTidePost) {
    LoadResources("tide_dial");
    World().mEntityStates["tide_post"] = {"stuck", 0};
    auto* dial = dynamic_cast<DialPuzzle*>(Popup("tide_dial"));
    ASSERT_NE(dial, nullptr);
    EXPECT_EQ(dial->GetState(), kMinigamePlaying);
    ASSERT_EQ(dial->GetDials().size(), 3u);
    // The 900 x 560 close-up lies at (190, 80); its windows' middles at 330, 470 and 570, 255.
    const struct {
        int x;
        int clicks;
    } windows[] = {{330, 9}, {470, 4}, {570, 5}};
    for (const auto& window : windows)
        for (int i = 0; i < window.clicks; ++i) {
            Click(190 + window.x, 80 + 255);
            Update(20);
        }
    EXPECT_GT(UpdatesUntilComplete(dial), 0);
    mScreens.EndClose();
    Update();
    EXPECT_EQ(Entry("tide_post").mState, "set");
}
