// The lantern puzzle on a row of four lamps, the first two overlapping: clicks through the
// widget manager turn a lamp and its neighbours over, the row solves when all are lit (and a
// row that starts all lit waits for a click that lights it again), the saved row comes back,
// lamps whose entity is missing are left out, and the scripted cursor comes and goes with the
// mouse.
#include "game/minigames/LanternPuzzle.h"

#include "tests/game/minigames/MinigameTestSupport.h"

namespace {

using minigametest::MinigameFixture;

constexpr int kPopupX = 440;
constexpr int kPopupY = 210;
// Lamp i lies from x = 20 + 40 i (50 wide: each overlaps the next by 10), y = 100 to 180.
int LampX(int i) {
    return 20 + 40 * i;
}

class LanternPuzzleTest : public MinigameFixture {
protected:
    void Row(const std::string& lit = "0000", const std::string& extraCommand = "") {
        AddImage("lamp", 50, 80, 0xFFFFC040u);
        AddImage("halo", 80, 80, 0x80FFE080u);
        std::string entities, commands;
        for (int i = 0; i < 4; ++i) {
            const std::string n = std::to_string(i + 1);
            entities += "<object name='lamp" + n + "'><object-state name='s' image='lamp' x='" +
                        std::to_string(LampX(i)) + "' y='100'/></object><object name='glow" + n +
                        "'><object-state name='s' image='halo' x='" + std::to_string(LampX(i) - 15) +
                        "' y='80'/></object>";
            commands += "<lantern name='lamp" + n + "' glow='glow" + n + "' lit='" + lit.substr(i, 1) + "'/>";
        }
        Content("<scene name='l' minigame='lantern-puzzle' background='bg' auto-start='true'>" + entities +
                    "<effect name='shelf' state='burning'/></scene>",
                "<minigame name='l' pause='2' cursor='taper'>" + extraCommand + commands + "</minigame>",
                "<animation name='taper'><add id='flame' image='dot'/><persist/></animation>");
    }
    LanternPuzzle* Open() {
        auto* puzzle = dynamic_cast<LanternPuzzle*>(Popup("l"));
        EXPECT_NE(puzzle, nullptr);
        return puzzle;
    }
    void ClickAt(int x) { Click(kPopupX + x, kPopupY + 140); }
    static std::string Lit(const LanternPuzzle* puzzle) {
        std::string row;
        for (const LanternPuzzle::Lantern& lantern : puzzle->GetLanterns())
            row += lantern.mLit ? '1' : '0';
        return row;
    }
};

} // namespace

TEST(LanternToggle, ALampTurnsOverWithTheNeighboursItHas) {
    struct Case {
        size_t index;
        std::vector<bool> after;
    };
    const Case cases[] = {
        {0, {true, true, false, false, false}},
        {2, {false, true, true, true, false}},
        {4, {false, false, false, true, true}},
        {5, {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        std::vector<bool> row(5, false);
        LanternPuzzle::Toggle(row, c.index);
        EXPECT_EQ(row, c.after) << c.index;
    }
}

TEST_F(LanternPuzzleTest, ClicksTurnLampsOverAndLightingTheWholeRowSolvesIt) {
    Row();
    LanternPuzzle* puzzle = Open();
    ASSERT_EQ(puzzle->GetLanterns().size(), 4u);
    // The lit picture (its glow inside it) fades in over the dark lamp.
    AnimationWidget* overlay = puzzle->GetLanterns()[0].mOverlay.Get();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->mOpacity, 0.0f);
    EXPECT_EQ(overlay->mChildren.size(), 1u);
    // Where the first two overlap, the first takes the click.
    ClickAt(65);
    EXPECT_EQ(Lit(puzzle), "1100");
    Update(20);
    EXPECT_EQ(overlay->mOpacity, 1.0f);
    // A click beside every lamp does nothing.
    ClickAt(300);
    EXPECT_EQ(Lit(puzzle), "1100");
    EXPECT_FALSE(MouseBlocked());
    ClickAt(LampX(3) + 40);
    EXPECT_EQ(Lit(puzzle), "1111");
    EXPECT_TRUE(MouseBlocked());
    EXPECT_EQ(UpdatesUntilComplete(puzzle), 2);
    mScreens.EndClose();
    EXPECT_EQ(Entry("shelf").mState, "burning");
}

TEST_F(LanternPuzzleTest, ARowThatStartsAllLitWaitsForAClickThatLightsItAgain) {
    Row("1111");
    LanternPuzzle* puzzle = Open();
    Update(5);
    EXPECT_EQ(puzzle->GetState(), kMinigamePlaying);
    ClickAt(LampX(0) + 5);
    EXPECT_EQ(Lit(puzzle), "0011");
    ClickAt(LampX(0) + 5);
    EXPECT_EQ(Lit(puzzle), "1111");
    EXPECT_TRUE(puzzle->IsSolvePending());
}

TEST_F(LanternPuzzleTest, TheSavedRowComesBackAndASavedAllLitRowIsNotSolvedByIt) {
    Row();
    LanternPuzzle* puzzle = Open();
    ClickAt(LampX(2) + 25);
    mScreens.Remove();
    Update();
    EXPECT_EQ(World().mMinigames["l"], (MinigameProgress{0, 1, 1, 1}));
    struct Case {
        MinigameProgress saved;
        const char* row;
    };
    // Words other than 1 are dark; a vector of another length is another row's.
    const Case cases[] = {
        {{0, 1, 1, 1}, "0111"}, {{1, 7, 0, 1}, "1001"}, {{1, 1}, "0000"}, {{1, 1, 1, 1}, "1111"}};
    for (const Case& c : cases) {
        World().mMinigames["l"] = c.saved;
        puzzle = Open();
        EXPECT_EQ(Lit(puzzle), c.row);
        Update(4);
        EXPECT_EQ(puzzle->GetState(), kMinigamePlaying) << c.row;
        mScreens.Remove();
        Update();
    }
}

TEST_F(LanternPuzzleTest, ALampWhoseEntityIsMissingIsLeftOutAndOneWithoutGlowStays) {
    Row("0000", "<lantern name='nowhere' glow='glow1'/><lantern name='lamp1'/>");
    LanternPuzzle* puzzle = Open();
    // lamp1 was read first without its glow; its second command finds it gone.
    ASSERT_EQ(puzzle->GetLanterns().size(), 4u);
    EXPECT_TRUE(puzzle->GetLanterns()[0].mOverlay.Get()->mChildren.empty());
    EXPECT_EQ(puzzle->GetLanterns()[1].mOverlay.Get()->mChildren.size(), 1u);
}

TEST_F(LanternPuzzleTest, TheScriptedCursorShowsWhileTheMouseIsOverTheMinigame) {
    Row();
    LanternPuzzle* puzzle = Open();
    EXPECT_EQ(puzzle->GetCursorWidget(), nullptr);
    Manager()->MouseMove(kPopupX + 300, kPopupY + 250);
    AnimationWidget* cursor = puzzle->GetCursorWidget();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->mScript->mName, "taper");
    EXPECT_FALSE(cursor->mVisible);
    // Entering again without leaving keeps the running one.
    puzzle->MouseEnter();
    EXPECT_EQ(puzzle->GetCursorWidget(), cursor);
    Manager()->MouseMove(5, 5);
    EXPECT_EQ(puzzle->GetCursorWidget(), nullptr);
    Manager()->MouseMove(kPopupX + 300, kPopupY + 250);
    ASSERT_NE(puzzle->GetCursorWidget(), nullptr);
    EXPECT_NE(puzzle->GetCursorWidget(), cursor);
    const WeakWidget<AnimationWidget> last = [&] {
        WeakWidget<AnimationWidget> w;
        w.Set(puzzle->GetCursorWidget());
        return w;
    }();
    mScreens.Remove();
    Update();
    EXPECT_EQ(last.Get(), nullptr);
}

TEST_F(LanternPuzzleTest, AMinigamePlacedInsideItsScreenIsHitWhereItsLampsShow) {
    Row();
    LanternPuzzle* puzzle = Open();
    puzzle->mX = 100.0f;
    Click(kPopupX + 100 + LampX(3) + 40, kPopupY + 140);
    EXPECT_EQ(Lit(puzzle), "0011");
}
