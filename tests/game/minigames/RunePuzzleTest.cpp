// The rune puzzle on a board of two places, A wanting the tide stone and B the star stone, each
// place holding a rune of either stone: drops from the inventory, the stone that lies on a place
// given back into the hand and put down again by a click through the widget manager, the
// solve, the skip offered once, and the saved board (a solved one, and one that needs no rune,
// solve at once).
#include "game/minigames/RunePuzzle.h"

#include "game/minigames/RuneSurface.h"
#include "tests/game/minigames/MinigameTestSupport.h"

namespace {

using minigametest::MinigameFixture;

constexpr int kPopupX = 440;
constexpr int kPopupY = 210;
// The places' centres in the minigame.
constexpr int kAX = 75, kAY = 75, kBX = 225, kBY = 75;

std::string Place(const std::string& name, int x) {
    return "<object name='" + name + "'><object-state name='s' image='stone' x='" + std::to_string(x) +
           "' y='50'/></object>";
}

class RunePuzzleTest : public MinigameFixture {
protected:
    void Board(const std::string& runes = "<rune name='a_tide' item='tide' correct='true'/>"
                                          "<rune name='a_star' item='star'/>"
                                          "<rune name='b_tide' item='tide'/>"
                                          "<rune name='b_star' item='star' correct='1'/>") {
        AddImage("stone", 100, 50, 0xFF606060u);
        const std::string plain = "<image name='stone' path='images'/>";
        mAssets.replace(mAssets.find(plain), plain.size(), "<image name='stone' path='images' cols='2'/>");
        Content("<scene name='r' minigame='rune-puzzle' background='bg' auto-start='true'>" +
                    Place("a_tide", 50) + Place("a_star", 50) + Place("b_tide", 200) + Place("b_star", 200) +
                    "<effect name='beam' state='glowing'/></scene>",
                "<minigame name='r' pause='2'>" + runes + "</minigame>");
    }
    RunePuzzle* Open() {
        auto* puzzle = dynamic_cast<RunePuzzle*>(Popup("r"));
        EXPECT_NE(puzzle, nullptr);
        return puzzle;
    }
    // Which runes show, in script order: 1 shown, 0 hidden, c carried.
    static std::string Shown(const RunePuzzle* puzzle) {
        std::string board;
        for (const Rune* rune : puzzle->GetRunes())
            board += rune->mLifted ? 'c' : rune->mPlaced && rune->mVisible ? '1' : '0';
        return board;
    }
    RuneSurface* Surface() {
        for (Widget* child : Manager()->mChildren)
            if (auto* surface = dynamic_cast<RuneSurface*>(child);
                surface != nullptr && !surface->mRemoveRequested)
                return surface;
        return nullptr;
    }
};

} // namespace

TEST_F(RunePuzzleTest, StonesDroppedOnTheBoardShowTheirRuneAndGiveBackTheStoneThatLayThere) {
    Board();
    RunePuzzle* puzzle = Open();
    EXPECT_EQ(puzzle->GetRequired(), 2);
    EXPECT_EQ(mHud.mPanel.back(), "push 1");
    struct Drop {
        const char* item;
        int x, y;
        bool taken;
        const char* board; // a_tide a_star b_tide b_star
    };
    const Drop drops[] = {
        {"tide", kAX, kAY, true, "1000"},
        // The same stone again changes nothing; no place lies under the point; a stone of no rune.
        {"tide", kAX, kAY, false, "1000"},
        {"tide", 350, 250, false, "1000"},
        {"rope", kBX, kBY, false, "1000"},
        // The star on A: the tide stone that lay there comes back into the hand.
        {"star", kAX, kAY, true, "c100"},
    };
    for (const Drop& drop : drops) {
        SCOPED_TRACE(drop.board);
        EXPECT_EQ(puzzle->UseItem(drop.item, drop.x, drop.y), drop.taken);
        EXPECT_EQ(Shown(puzzle), drop.board);
    }
    ASSERT_NE(Surface(), nullptr);
    EXPECT_EQ(Surface()->GetRune(), puzzle->GetRunes()[0]);
    // Carried over B and put down there: B shows the tide rune, A's stays hidden.
    Manager()->MouseMove(kPopupX + kBX, kPopupY + kBY);
    Click(kPopupX + kBX, kPopupY + kBY);
    Update();
    EXPECT_EQ(Surface(), nullptr);
    EXPECT_EQ(Shown(puzzle), "0110");
    EXPECT_EQ(puzzle->GetState(), kMinigamePlaying);
}

TEST_F(RunePuzzleTest, APressPicksARuneUpAndAClickOnNoPlaceOfItsStonePutsItBackHome) {
    Board();
    RunePuzzle* puzzle = Open();
    ASSERT_TRUE(puzzle->UseItem("tide", kAX, kAY));
    Click(kPopupX + kAX, kPopupY + kAY);
    ASSERT_NE(Surface(), nullptr);
    EXPECT_EQ(Shown(puzzle), "c000");
    // The rune follows the mouse, kept inside the minigame.
    Manager()->MouseMove(kPopupX + 2, kPopupY + 150);
    EXPECT_EQ(puzzle->GetRunes()[0]->mX, 0.0f);
    EXPECT_EQ(puzzle->GetRunes()[0]->mY, 125.0f);
    // While it is carried the board keeps it on the place it was lifted from.
    puzzle->SaveProgress();
    EXPECT_EQ(puzzle->GetProgress(), (MinigameProgress{1, 0, 0, 0}));
    Click(kPopupX + 350, kPopupY + 250);
    Update();
    EXPECT_EQ(Surface(), nullptr);
    EXPECT_EQ(Shown(puzzle), "1000");
    EXPECT_EQ(puzzle->GetRunes()[0]->mX, 50.0f);
    EXPECT_EQ(puzzle->GetRunes()[0]->mY, 50.0f);
}

TEST_F(RunePuzzleTest, EveryCorrectRuneShownSolvesAndAFullWrongBoardOffersTheSkipOnce) {
    Board();
    RunePuzzle* puzzle = Open();
    const auto offers = [this] {
        return std::count(mHud.mEnableCalls.begin(), mHud.mEnableCalls.end(), true);
    };
    EXPECT_EQ(offers(), 0);
    EXPECT_FALSE(puzzle->IsSkippable());
    ASSERT_TRUE(puzzle->UseItem("star", kAX, kAY));
    EXPECT_EQ(offers(), 0);
    ASSERT_TRUE(puzzle->UseItem("tide", kBX, kBY));
    EXPECT_TRUE(puzzle->IsSkippable());
    EXPECT_EQ(offers(), 1);
    // Put right: the star back on B, which hands back the tide stone, which goes on A.
    ASSERT_TRUE(puzzle->UseItem("star", kBX, kBY));
    EXPECT_EQ(offers(), 1);
    ASSERT_NE(Surface(), nullptr);
    // The star that lay on A goes into the hand in its turn.
    Click(kPopupX + kAX, kPopupY + kAY);
    EXPECT_EQ(Shown(puzzle), "1c01");
    EXPECT_TRUE(puzzle->IsSolvePending());
    for (const Rune* rune : puzzle->GetRunes())
        EXPECT_EQ(rune->mMouseVisible, !rune->mCorrect);
    EXPECT_EQ(UpdatesUntilComplete(puzzle), 2);
    mScreens.EndClose();
    EXPECT_EQ(Entry("beam").mState, "glowing");
}

TEST_F(RunePuzzleTest, TheSavedBoardComesBackAndOneSavedSolvedSolvesAtOnce) {
    Board();
    RunePuzzle* puzzle = Open();
    ASSERT_TRUE(puzzle->UseItem("star", kBX, kBY));
    mScreens.Remove();
    Update();
    EXPECT_EQ(World().mMinigames["r"], (MinigameProgress{0, 0, 0, 1}));
    // A shorter vector leaves the rest hidden.
    World().mMinigames["r"] = {0, 1};
    puzzle = Open();
    EXPECT_EQ(Shown(puzzle), "0100");
    Update(4);
    EXPECT_EQ(puzzle->GetState(), kMinigamePlaying);
    mScreens.Remove();
    Update();

    World().mMinigames["r"] = {1, 0, 0, 1};
    puzzle = Open();
    EXPECT_EQ(UpdatesUntilComplete(puzzle), 2);
}

TEST_F(RunePuzzleTest, ABoardThatNeedsNoRuneSolvesAtOnce) {
    Board("<rune name='a_tide' item='tide'/><rune name='b_star' item='star' correct='false'/>");
    RunePuzzle* puzzle = Open();
    EXPECT_EQ(puzzle->GetRequired(), 0);
    EXPECT_EQ(UpdatesUntilComplete(puzzle), 2);
}

TEST_F(RunePuzzleTest, AStoneCarriedWhenTheMinigameIsLeftComesBackOnItsPlaceAndTheBoardCanBeSolved) {
    Board();
    RunePuzzle* puzzle = Open();
    ASSERT_TRUE(puzzle->UseItem("tide", kAX, kAY));
    ASSERT_TRUE(puzzle->UseItem("star", kAX, kAY));
    ASSERT_NE(Surface(), nullptr);
    mScreens.Remove();
    Update();
    EXPECT_EQ(Surface(), nullptr);
    // The tide stone the star took the place of was used up when it was first dropped.
    EXPECT_EQ(World().mMinigames["r"], (MinigameProgress{1, 1, 0, 0}));
    // Nothing covers the screen: a click lands on what lies there.
    Click(kPopupX + kAX, kPopupY + kAY);
    Update();
    EXPECT_EQ(Surface(), nullptr);

    // Both stones lie on A; the star on top is picked up and put on B, which solves the board.
    puzzle = Open();
    EXPECT_EQ(Shown(puzzle), "1100");
    Click(kPopupX + kAX, kPopupY + kAY);
    ASSERT_NE(Surface(), nullptr);
    EXPECT_EQ(Shown(puzzle), "1c00");
    Manager()->MouseMove(kPopupX + kBX, kPopupY + kBY);
    Click(kPopupX + kBX, kPopupY + kBY);
    EXPECT_EQ(Shown(puzzle), "1001");
    EXPECT_TRUE(puzzle->IsSolvePending());
}
