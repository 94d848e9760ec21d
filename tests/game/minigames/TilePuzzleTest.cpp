// The tile puzzle: its deal (four tiles at each turn, never solved, from the shuffle generator),
// the turns of clicks in either direction, the solve once the last tile has stopped, and saved
// words that are not a board of sixteen turns.
#include "game/minigames/TilePuzzle.h"

#include "game/scenes/ShuffleGenerator.h"
#include "tests/game/minigames/MinigameTestSupport.h"

#include <array>
#include <cstdlib>

namespace {

using minigametest::MinigameFixture;

// The 400 x 300 board lies at (440, 210) in its popup; tile (m, n) at (20 + 60 (n - 1),
// 20 + 60 (m - 1)) of it, 50 pixels square.
constexpr int kLeft = 440;
constexpr int kTop = 210;

// The same draws every time: a small linear congruential sequence.
class SeededDraws : public ShuffleGenerator {
public:
    explicit SeededDraws(unsigned seed) : mState(seed) {}
    int Draw() override {
        mState = mState * 1103515245u + 12345u;
        return static_cast<int>((mState >> 16) & kMax);
    }

private:
    unsigned mState;
};

class TilePuzzleTest : public MinigameFixture {
protected:
    void TearDown() override {
        SetShuffleGenerator(nullptr);
        MinigameFixture::TearDown();
    }
    // The board with the tiles not named left out.
    void Board(const std::vector<int>& missing = {}) {
        AddImage("tile", 50, 50, 0xFF8040C0u);
        std::string tiles;
        for (int m = 1; m <= 4; ++m)
            for (int n = 1; n <= 4; ++n) {
                if (std::find(missing.begin(), missing.end(), (m - 1) * 4 + n - 1) != missing.end()) continue;
                tiles += "<object name='mg_tile_" + std::to_string(m) + "_" + std::to_string(n) +
                         "'><object-state name='s' image='tile' x='" + std::to_string(20 + 60 * (n - 1)) +
                         "' y='" + std::to_string(20 + 60 * (m - 1)) + "'/></object>";
            }
        Content("<scene name='knots' minigame='tile-puzzle' background='bg' auto-start='true'>" + tiles +
                    "</scene>",
                "<minigame name='knots' pause='3'/>",
                "<animation name='mg_tilepuzzle_tile_rotate'><multiply name='turn' value1='direction' "
                "value2='90'/><change id='self' property='angle' offset='turn' time='6'/><pause time='8'/>"
                "<signal message='tile-rotated'/></animation>");
    }
    TilePuzzle* Open() { return dynamic_cast<TilePuzzle*>(Popup("knots")); }
    void ClickTile(int index, int button = 1) {
        const int x = kLeft + 20 + 60 * (index % 4) + 25, y = kTop + 20 + 60 * (index / 4) + 25;
        Manager()->MouseMove(x, y);
        Manager()->MouseDown(x, y, button);
        Manager()->MouseUp(x, y, button);
    }
    static std::array<int, 4> CountTurns(const TilePuzzle* puzzle) {
        std::array<int, 4> counts{};
        for (int i = 0; i < TilePuzzle::kTiles; ++i)
            ++counts[static_cast<size_t>(puzzle->GetTurn(i))];
        return counts;
    }
};

} // namespace

TEST_F(TilePuzzleTest, ANewBoardHasFourTilesAtEachTurnAndIsDealtByTheShuffleGenerator) {
    Board();
    for (unsigned seed : {1u, 7u, 2024u}) {
        SCOPED_TRACE(seed);
        World().Reset();
        SeededDraws draws(seed);
        SetShuffleGenerator(&draws);
        TilePuzzle* puzzle = Open();
        ASSERT_NE(puzzle, nullptr);
        EXPECT_EQ(CountTurns(puzzle), (std::array<int, 4>{4, 4, 4, 4}));
        // The same deal from the same draws: the shuffle of 0 1 2 3 0 1 2 3 ...
        SeededDraws again(seed);
        SetShuffleGenerator(&again);
        MinigameProgress expected(16);
        for (size_t i = 0; i < 16; ++i)
            expected[i] = static_cast<uint32_t>(i % 4);
        RandomShuffle(expected);
        EXPECT_EQ(puzzle->GetProgress(), expected);
        // Each tile stands at its entity's place, turned by its word; the entities are gone.
        for (int i = 0; i < TilePuzzle::kTiles; ++i) {
            AnimationWidget* tile = puzzle->GetTile(i);
            ASSERT_NE(tile, nullptr);
            EXPECT_EQ(tile->mX, 20.0f + 60.0f * static_cast<float>(i % 4));
            EXPECT_EQ(tile->mY, 20.0f + 60.0f * static_cast<float>(i / 4));
            EXPECT_FLOAT_EQ(tile->mAngle, 90.0f * static_cast<float>(expected[static_cast<size_t>(i)]));
        }
        EXPECT_TRUE(puzzle->GetObjects().empty());
        mScreens.Remove();
        Update();
    }
}

TEST_F(TilePuzzleTest, AClickTurnsATileAQuarterAgainstTheButtonAndFourReturnItToItsTurn) {
    Board();
    World().mMinigames["knots"] = {1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0};
    TilePuzzle* puzzle = Open();
    ClickTile(1);
    EXPECT_EQ(puzzle->GetTurn(1), 1);
    EXPECT_EQ(puzzle->GetTile(1)->mVariables.at("direction"), "-1");
    Update(10);
    EXPECT_FLOAT_EQ(puzzle->GetTile(1)->mAngle, 90.0f);
    ClickTile(1, -1);
    EXPECT_EQ(puzzle->GetTurn(1), 2);
    EXPECT_EQ(puzzle->GetTile(1)->mVariables.at("direction"), "1");
    Update(10);
    EXPECT_FLOAT_EQ(puzzle->GetTile(1)->mAngle, 180.0f);
    for (int click = 0; click < 4; ++click) {
        ClickTile(6);
        Update(10);
    }
    EXPECT_EQ(puzzle->GetTurn(6), 3);
    EXPECT_FLOAT_EQ(puzzle->GetTile(6)->mAngle, 3 * 90.0f - 360.0f);
    // Clicked again while it turns, a tile still ends square.
    ClickTile(9);
    Update(3);
    ClickTile(9);
    Update(25);
    EXPECT_EQ(puzzle->GetTurn(9), 0);
    EXPECT_FLOAT_EQ(puzzle->GetTile(9)->mAngle, 0.0f);
    // Between the tiles nothing turns.
    Click(kLeft + 75, kTop + 25);
    EXPECT_EQ(puzzle->GetProgress(), (MinigameProgress{1, 2, 3, 0, 1, 2, 3, 0, 1, 0, 3, 0, 1, 2, 3, 0}));
    mScreens.Remove();
    Update();
    EXPECT_EQ(World().mMinigames.at("knots")[1], 2u);
}

TEST_F(TilePuzzleTest, ItIsSolvedOnTheSignalOfTheLastTileToStopAndNotBySetup) {
    Board();
    MinigameProgress saved(16, 0);
    World().mMinigames["knots"] = saved;
    TilePuzzle* puzzle = Open();
    // A board restored upright is not solved until a tile has turned and stopped.
    Update(20);
    EXPECT_FALSE(puzzle->IsSolvePending());
    mScreens.Remove();
    Update();

    saved[0] = 1;
    saved[5] = 3;
    World().mMinigames["knots"] = saved;
    puzzle = Open();
    ClickTile(0);
    Update(4);
    ClickTile(5, -1);
    EXPECT_EQ(puzzle->GetTurn(5), 0);
    // Tile 0's signal comes while tile 5 still turns.
    Update(5);
    EXPECT_FALSE(puzzle->IsSolvePending());
    Update(4);
    EXPECT_TRUE(puzzle->IsSolvePending());
    EXPECT_NE(puzzle->mFlagsRemoveMask & kWidgetFlagMouse, 0);
    // The pause of three updates may have begun in the update that brought the signal.
    const int updates = UpdatesUntilComplete(puzzle);
    EXPECT_GE(updates, 2);
    EXPECT_LE(updates, 3);
    mScreens.EndClose();
    Update();
    EXPECT_EQ(World().mMinigames.at("knots"), MinigameProgress{});
}

TEST_F(TilePuzzleTest, SavedWordsOfAnotherLengthDealAfreshAndOthersAreTakenAsQuarters) {
    Board();
    SeededDraws draws(5);
    SetShuffleGenerator(&draws);
    struct Case {
        MinigameProgress saved;
        bool dealt;
    };
    const Case cases[] = {
        {MinigameProgress(15, 1), true},
        {MinigameProgress(17, 1), true},
        {{4, 5, 6, 7, 0xFFFFFFFFu, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved.size());
        World().mMinigames["knots"] = c.saved;
        TilePuzzle* puzzle = Open();
        if (c.dealt) {
            EXPECT_EQ(CountTurns(puzzle), (std::array<int, 4>{4, 4, 4, 4}));
        } else {
            EXPECT_EQ(puzzle->GetProgress(),
                      (MinigameProgress{0, 1, 2, 3, 3, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}));
        }
        mScreens.Remove();
        Update();
    }
}

TEST_F(TilePuzzleTest, AMissingTileStandsUprightSoTheBoardCanStillBeSolved) {
    Board({3, 12});
    MinigameProgress saved(16, 0);
    saved[3] = 2;
    saved[12] = 1;
    saved[7] = 1;
    World().mMinigames["knots"] = saved;
    TilePuzzle* puzzle = Open();
    EXPECT_EQ(puzzle->GetTile(3), nullptr);
    EXPECT_EQ(puzzle->GetTurn(3), 0);
    EXPECT_EQ(puzzle->GetTurn(12), 0);
    ClickTile(7);
    EXPECT_GT(UpdatesUntilComplete(puzzle), 0);
}

namespace {

using minigametest::SampleMinigameFixture;

class SampleKnots : public SampleMinigameFixture {
protected:
    // With BW_MINIGAME_PICTURES naming a folder, the screen is drawn there to look at.
};

} // namespace

TEST_F(SampleKnots, TheHarboursKnotBoardOpensTheKnotsWhichLeftClicksTurnUprightAndSolve) {
    LoadResources("harbour_knots");
    EXPECT_TRUE(SceneItem::IsRunnableScript(TilePuzzle::kRotateScript));
    SeededDraws draws(11);
    SetShuffleGenerator(&draws);
    auto* knots = dynamic_cast<TilePuzzle*>(Popup("harbour_knots"));
    SetShuffleGenerator(nullptr);
    ASSERT_NE(knots, nullptr);
    ASSERT_EQ(knots->GetState(), kMinigamePlaying);
    Update(30);
    Picture("harbour_knots");
    // The test's popup centres the 500 x 540 frame at (390, 90); tile (m, n) at
    // (50 + 100 (n - 1), 88 + 100 (m - 1)).
    EXPECT_EQ(knots->mWidth, 500);
    for (int i = 0; i < TilePuzzle::kTiles; ++i) {
        ASSERT_NE(knots->GetTile(i), nullptr) << i;
        const int clicks = knots->GetTurn(i);
        for (int click = 0; click < clicks; ++click) {
            Click(390 + 50 + 100 * (i % 4) + 50, 90 + 88 + 100 * (i / 4) + 50);
            Update(25);
        }
        EXPECT_EQ(knots->GetTurn(i), 0) << i;
    }
    EXPECT_GT(UpdatesUntilComplete(knots), 0);
    mScreens.EndClose();
    EXPECT_EQ(Entry("knot_board").mState, "untied");

    // On the quay the board opens the puzzle.
    const SceneRecord* harbour = FindSceneDefinition("harbour");
    ASSERT_NE(harbour, nullptr);
    World().Reset();
    // Wren's first words already said: her dialog would take the clicks.
    World().mEntityStates["wren_with_you"].mState = Universe::kGone;
    const std::atomic<bool> abort{false};
    Assets::LoadAssetSet("harbour", harbour->mStates.front().mPreload, abort);
    Host()->AddWidget(new Scene(*harbour));
    Update(10);
    Picture("harbour");
    mHost.mCalls.clear();
    Click(340, 476);
    EXPECT_EQ(mHost.mCalls, std::vector<std::string>{"popup 2 harbour_knots"});
}
