// The block puzzle through the widget manager's own input: drags step one cell at a time along
// one axis, never onto another block nor off the grid, and only as the pointer moves; an orb
// released on its goal opens the doors and freezes the board, and the minigame completes once
// the "done" entity is done; the reset button, a skip, the saved board and scripts with steps of
// nothing.
#include "game/minigames/BlockPuzzle.h"

#include "engine/Script.h"
#include "framework/ButtonWidget.h"
#include "game/minigames/SlidingBlock.h"
#include "tests/game/minigames/MinigameTestSupport.h"

namespace {

using minigametest::MinigameFixture;

// The popup's 400 x 300 minigame lies at (440, 210); its grid of 4 x 4 cells of 50 at (50, 50).
constexpr int kLeft = 440;
constexpr int kTop = 210;

// The blocks in script order: the orb (0, 0), the bar of two cells (1, 2), the box (0, 3) and the
// hidden pin (2, 0); the red goal lies at (3, 3).
enum Block : size_t { kOrb, kBar, kBox, kPin };

std::string Object(const std::string& name, const std::string& image, int x, int y) {
    return "<object name='" + name + "'><object-state name='s' image='" + image + "' x='" +
           std::to_string(x) + "' y='" + std::to_string(y) + "'/></object>";
}

const char* const kGateScript =
    "<animation name='gate_open'><change id='self' property='y' end='0' time='5'/>"
    "</animation>";

class BlockPuzzleTest : public MinigameFixture {
protected:
    void SetUp() override {
        MinigameFixture::SetUp();
        AddImage("orbs", 100, 50, 0xFFE0A020u);
        AddImage("tile", 50, 50, 0xFF806040u);
        AddImage("bar", 100, 50, 0xFF604020u);
        AddImage("ButtonUp", 60, 30, 0xFF404040u);
        AddImage("ButtonOver", 60, 30, 0xFF606060u);
        AddImage("ButtonDisabled", 60, 30, 0xFF202020u);
        // The orb's picture holds two frames: off and on its goal.
        const std::string plain = "<image name='orbs' path='images'/>";
        mAssets.replace(mAssets.find(plain), plain.size(), "<image name='orbs' path='images' cols='2'/>");
    }
    // The shelf under that name, its grid placed by the parameters.
    static std::pair<std::string, std::string>
    ShelfXml(const std::string& name,
             const std::string& parameters =
                 "grid-x='50' grid-y='50' grid-dx='50' grid-dy='50' cols='4' rows='4'") {
        return {"<scene name='" + name + "' minigame='block-puzzle' background='bg' auto-start='true'>" +
                    Object("orb", "orbs", 50, 50) + Object("bar", "bar", 100, 150) +
                    Object("box", "tile", 50, 200) + Object("pin", "tile", 150, 50) +
                    Object("goal", "tile", 200, 200) + Object("gate", "tile", 320, 60) +
                    Object("frame", "tile", 320, 140) + Object("reset_here", "", 310, 240) +
                    "<effect name='shelf' state='solved'/></scene>",
                "<minigame name='" + name + "' pause='4' done='gate' reset='reset_here' " + parameters +
                    "><orb name='orb' color='red'/><block name='bar'/><block name='box'/><pin name='pin'/>"
                    "<goal name='goal' color='red'/><door name='gate' animation='gate_open'/>"
                    "<image name='frame'/><block name='nowhere'/></minigame>"};
    }
    void Shelf() {
        const auto [scene, script] = ShelfXml("shelf");
        Content(scene, script, kGateScript);
    }
    BlockPuzzle* Open(const std::string& name = "shelf") {
        auto* puzzle = dynamic_cast<BlockPuzzle*>(Popup(name));
        EXPECT_NE(puzzle, nullptr);
        return puzzle;
    }
    // Takes the block by its middle and moves the pointer by (dx, dy); the block is still held.
    void Grab(const SlidingBlock* block, int dx, int dy) {
        const int x = kLeft + static_cast<int>(block->mX) + 25, y = kTop + static_cast<int>(block->mY) + 25;
        Manager()->MouseMove(x, y);
        Manager()->MouseDown(x, y, 1);
        Manager()->MouseMove(x + dx, y + dy);
    }
    void Release() {
        Manager()->MouseUp(static_cast<int>(Manager()->mLastMouseX), static_cast<int>(Manager()->mLastMouseY),
                           1);
    }
    static Rect CellAt(int column, int row, int width = 1) { return Rect{column, row, width, 1}; }
    static void ExpectCell(const SlidingBlock* block, const Rect& cell) {
        EXPECT_EQ(block->GetCell().x, cell.x);
        EXPECT_EQ(block->GetCell().y, cell.y);
    }
};

} // namespace

TEST_F(BlockPuzzleTest, AMoveOfThePointerStepsTheHeldBlockOneCellAlongTheFurtherAxisAtMost) {
    Shelf();
    const struct {
        const char* what;
        Block block;
        int dx, dy;
        Rect cell; // where the held block comes to rest
    } cases[] = {
        // Rows further: down, and no further without another move.
        {"diagonal", kOrb, 30, 80, CellAt(0, 1)},
        {"tie", kOrb, 40, 40, CellAt(1, 0)},
        {"blocked by the pin", kOrb, 110, 0, CellAt(1, 0)},
        {"off the left edge", kOrb, -120, 0, CellAt(0, 0)},
        {"under half a cell", kOrb, 24, 0, CellAt(0, 0)},
        // Goals do not block.
        {"beyond the right edge", kBox, 400, 0, CellAt(1, 3)},
        {"two cells at the edge", kBar, 200, 0, CellAt(2, 2, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World().mMinigames.erase("shelf");
        BlockPuzzle* puzzle = Open();
        ASSERT_NE(puzzle, nullptr);
        SlidingBlock* block = puzzle->GetBlock(c.block);
        ASSERT_NE(block, nullptr);
        const Rect start = block->GetCell();
        Grab(block, c.dx, c.dy);
        ExpectCell(block, c.cell);
        Update(60);
        ExpectCell(block, c.cell);
        // Square on its cell, with the cell's offset of the picture.
        EXPECT_EQ(block->mX, static_cast<float>(50 + 50 * c.cell.x));
        EXPECT_EQ(block->mY, static_cast<float>(50 + 50 * c.cell.y));
        Release();
        Update(20);
        ExpectCell(block, c.cell);
        EXPECT_EQ(block->GetCell().width, start.width);
        EXPECT_FALSE(puzzle->IsSolved());
        mScreens.Remove();
        Update();
    }
}

TEST_F(BlockPuzzleTest, TheBlockFollowsTheHandCellByCellAndStopsWhereTheDragLeftIt) {
    Shelf();
    const int kHold = -1; // in the moves: sixty updates with the pointer still
    const struct {
        const char* what;
        std::vector<int> moves; // the pointer's distance to the right, an update after each
        bool quick;             // no updates between the moves: all of them come during one slide
        int column;             // of the box, once everything has settled
    } cases[] = {
        {"under half a cell", {5, 10, 15, 20, 24, kHold}, false, 0},
        {"one cell", {10, 20, 30, 40, 50}, false, 1},
        {"three cells", {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150}, false, 3},
        {"three cells in one move, held", {150, kHold}, false, 1},
        // The point that came during the slide is the pointer's own place, not one cell on.
        {"a cell and a little more", {60, 70}, true, 1},
        // Let go, the block still answers the last move it had to wait for.
        {"three cells flung and let go", {50, 100, 150}, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World().mMinigames.erase("shelf");
        BlockPuzzle* puzzle = Open();
        ASSERT_NE(puzzle, nullptr);
        SlidingBlock* box = puzzle->GetBlock(kBox);
        const int x = kLeft + 75, y = kTop + 225;
        Manager()->MouseMove(x, y);
        Manager()->MouseDown(x, y, 1);
        for (const int dx : c.moves) {
            if (dx == kHold)
                Update(60);
            else
                Manager()->MouseMove(x + dx, y);
            if (!c.quick) Update();
        }
        Release();
        Update(60);
        ExpectCell(box, CellAt(c.column, 3));
        EXPECT_EQ(box->mX, static_cast<float>(50 + 50 * c.column));
        EXPECT_EQ(box->mY, 200.0f);
        mScreens.Remove();
        Update();
        EXPECT_EQ(World().mMinigames["shelf"],
                  (MinigameProgress{0, 0, 0, 1, 2, static_cast<uint32_t>(c.column), 3, 2, 0}));
    }
}

TEST_F(BlockPuzzleTest, AnOrbThatReachesItsGoalAfterTheReleaseStillSolvesThePuzzle) {
    Shelf();
    // The orb two cells above its goal; let go while the first of the two slides runs.
    World().mMinigames["shelf"] = {0, 3, 1, 1, 2, 0, 3, 2, 0};
    BlockPuzzle* puzzle = Open();
    ASSERT_NE(puzzle, nullptr);
    SlidingBlock* orb = puzzle->GetBlock(kOrb);
    Grab(orb, 0, 100);
    Manager()->MouseMove(kLeft + 225, kTop + 230);
    Release();
    EXPECT_FALSE(puzzle->IsSolved());
    Update(30);
    ExpectCell(orb, CellAt(3, 3));
    EXPECT_EQ(orb->mImageStrip.frame, 1);
    EXPECT_TRUE(puzzle->IsSolved());
}

TEST_F(BlockPuzzleTest, AnOrbReleasedOnItsGoalOpensTheDoorsAndTheMinigameEndsWhenDoneIsDone) {
    Shelf();
    // The orb one cell above its goal, the box moved aside.
    World().mMinigames["shelf"] = {0, 3, 2, 1, 2, 0, 0, 2, 0};
    BlockPuzzle* puzzle = Open();
    ASSERT_NE(puzzle, nullptr);
    SlidingBlock* orb = puzzle->GetBlock(kOrb);
    ExpectCell(orb, CellAt(3, 2));
    EXPECT_EQ(orb->mImageStrip.frame, 0);
    EXPECT_TRUE(mHud.mEnabled);

    Grab(orb, 0, 50);
    ExpectCell(orb, CellAt(3, 3));
    EXPECT_EQ(orb->mImageStrip.frame, 1);
    Update(20);
    Release();
    ASSERT_TRUE(puzzle->IsSolved());
    // The door's picture opens, the board freezes, the reset and the skip are gone.
    AnimationWidget* gate = puzzle->FindObject("gate")->GetObjectWidget();
    ASSERT_NE(gate->mScript, nullptr);
    EXPECT_EQ(gate->mScript->mName, "gate_open");
    EXPECT_FALSE(orb->mMovable);
    EXPECT_FALSE(orb->mMouseVisible);
    EXPECT_TRUE(puzzle->GetResetButton()->mDisabled);
    EXPECT_FALSE(mHud.mEnabled);
    Grab(orb, 0, -50);
    Update(20);
    Release();
    ExpectCell(orb, CellAt(3, 3));
    EXPECT_EQ(UpdatesUntilComplete(puzzle, 50), -1);

    // The game data sets "done"; the next refresh reports and the base's pause follows.
    World().mEntityStates["gate"] = {"done", 0};
    puzzle->RefreshState();
    EXPECT_TRUE(puzzle->IsSolvePending());
    EXPECT_EQ(UpdatesUntilComplete(puzzle), 4);
    EXPECT_EQ(mScreens.mCloses.size(), 1u);
}

TEST_F(BlockPuzzleTest, PickingAnOrbUpFromItsGoalShowsItOffAndReleasingItElsewhereSolvesNothing) {
    Shelf();
    World().mMinigames["shelf"] = {0, 3, 3, 1, 2, 0, 0, 2, 0};
    BlockPuzzle* puzzle = Open();
    ASSERT_NE(puzzle, nullptr);
    SlidingBlock* orb = puzzle->GetBlock(kOrb);
    // Restored on its goal, the board opened as it came back.
    EXPECT_EQ(orb->mImageStrip.frame, 1);
    EXPECT_TRUE(puzzle->IsSolved());

    mScreens.Remove();
    Update();
    World().mMinigames["shelf"] = {0, 3, 2, 1, 2, 0, 0, 2, 0};
    puzzle = Open();
    orb = puzzle->GetBlock(kOrb);
    Grab(orb, 0, 50);
    Update(20);
    Manager()->MouseMove(kLeft + 225, kTop + 175);
    Update(20);
    ExpectCell(orb, CellAt(3, 2));
    EXPECT_EQ(orb->mImageStrip.frame, 0);
    Release();
    EXPECT_FALSE(puzzle->IsSolved());
}

TEST_F(BlockPuzzleTest, ResetPutsEveryBlockBackAtOnceAndStopsASlideUnderWay) {
    Shelf();
    BlockPuzzle* puzzle = Open();
    ASSERT_NE(puzzle, nullptr);
    SlidingBlock* orb = puzzle->GetBlock(kOrb);
    SlidingBlock* box = puzzle->GetBlock(kBox);
    Grab(orb, 0, 50);
    Update(20);
    Release();
    ExpectCell(orb, CellAt(0, 1));
    // The box let go in the middle of its slide.
    Grab(box, 60, 0);
    Release();
    ASSERT_TRUE(box->IsMoving());
    ButtonWidget* reset = puzzle->GetResetButton();
    ASSERT_NE(reset, nullptr);
    // At the reset object's place.
    EXPECT_EQ(reset->mX, 310.0f);
    Click(kLeft + 310 + 30, kTop + 240 + 15);
    ExpectCell(orb, CellAt(0, 0));
    ExpectCell(box, CellAt(0, 3));
    Update(20);
    EXPECT_EQ(box->mX, 50.0f);
    EXPECT_EQ(orb->mY, 50.0f);
    EXPECT_FALSE(puzzle->IsSolved());
}

TEST_F(BlockPuzzleTest, ASkipOpensTheDoorsFirstAndCompletesOnceDoneIsDone) {
    Shelf();
    BlockPuzzle* puzzle = Open();
    ASSERT_NE(puzzle, nullptr);
    ASSERT_TRUE(puzzle->IsSkippable());
    puzzle->FinishMinigame();
    EXPECT_TRUE(puzzle->IsSolved());
    EXPECT_EQ(puzzle->GetState(), kMinigamePlaying);
    EXPECT_FALSE(puzzle->IsSkippable());
    World().mEntityStates["gate"] = {"done", 0};
    puzzle->RefreshState();
    EXPECT_GT(UpdatesUntilComplete(puzzle), 0);
    // Complete, the board is not kept.
    mScreens.EndClose();
    Update();
    EXPECT_TRUE(World().mMinigames["shelf"].empty());
    EXPECT_EQ(Entry("shelf").mState, "solved");
}

TEST_F(BlockPuzzleTest, TheSavedBoardComesBackWithinTheGridAndOnlyForItsLayout) {
    Shelf();
    const struct {
        const char* what;
        MinigameProgress saved;
        MinigameProgress stored;
    } cases[] = {
        {"mid-game", {0, 1, 0, 1, 2, 2, 3, 2, 0}, {0, 1, 0, 1, 2, 2, 3, 2, 0}},
        // Cells beyond the grid come back at its edge.
        {"out of range", {0, 9, 0xFFFFFFFFu, 7, 2, 0, 0, 2, 0}, {0, 3, 0, 2, 2, 0, 0, 2, 0}},
        // Solved but not done: frozen, and still waiting.
        {"solved", {1, 0, 0, 1, 2, 0, 3, 2, 0}, {1, 0, 0, 1, 2, 0, 3, 2, 0}},
        {"short", {0, 1, 0}, {0, 0, 0, 1, 2, 0, 3, 2, 0}},
        {"long", {0, 1, 0, 1, 2, 0, 3, 2, 0, 5}, {0, 0, 0, 1, 2, 0, 3, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World().mMinigames["shelf"] = c.saved;
        BlockPuzzle* puzzle = Open();
        ASSERT_NE(puzzle, nullptr);
        EXPECT_EQ(puzzle->IsSolved(), c.stored[0] == 1);
        EXPECT_EQ(puzzle->GetBlock(kOrb)->mMovable, c.stored[0] == 0);
        mScreens.Remove();
        Update();
        EXPECT_EQ(World().mMinigames["shelf"], c.stored);
    }
    // A solved board whose door was done already completes by itself.
    World().mMinigames["shelf"] = {1, 0, 0, 1, 2, 0, 3, 2, 0};
    World().mEntityStates["gate"] = {"done", 0};
    BlockPuzzle* puzzle = Open();
    ASSERT_NE(puzzle, nullptr);
    EXPECT_TRUE(puzzle->IsSolvePending());
    EXPECT_EQ(UpdatesUntilComplete(puzzle), 4);
}

TEST_F(BlockPuzzleTest, AGridOfStepsOfNothingHoldsNoBlocksAndTheBoardStillShows) {
    const char* const steps[] = {
        "grid-dx='0' grid-dy='50' cols='4' rows='4'", "grid-dx='50' grid-dy='-3' cols='4' rows='4'",
        "grid-dx='50' cols='4' rows='4'", "grid-dx='50' grid-dy='50' cols='2000000000' rows='4'"};
    std::string scenes, scripts;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const auto [scene, script] =
            ShelfXml("shelf" + std::to_string(i), std::string("grid-x='50' grid-y='50' ") + steps[i]);
        scenes += scene;
        scripts += script;
    }
    Content(scenes, scripts, kGateScript);
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i]);
        BlockPuzzle* puzzle = Open("shelf" + std::to_string(i));
        ASSERT_NE(puzzle, nullptr);
        EXPECT_EQ(puzzle->GetBlockCount(), 0u);
        EXPECT_NE(puzzle->GetResetButton(), nullptr);
        Click(kLeft + 75, kTop + 75);
        Update(10);
        EXPECT_FALSE(MouseBlocked());
        mScreens.Remove();
        Update();
    }
}

namespace {

using minigametest::SampleMinigameFixture;

class SampleShelfBlocks : public SampleMinigameFixture {
protected:
    // A drag between two points of the 900 x 560 close-up, which lies at (190, 80), by a hand
    // that moves no quicker than the blocks slide.
    void Drag(int fromX, int fromY, int toX, int toY) {
        Manager()->MouseMove(190 + fromX, 80 + fromY);
        Manager()->MouseDown(190 + fromX, 80 + fromY, 1);
        const int moves = std::max(std::abs(toX - fromX), std::abs(toY - fromY)) / 15 + 1;
        for (int move = 1; move <= moves; ++move) {
            Manager()->MouseMove(190 + fromX + (toX - fromX) * move / moves,
                                 80 + fromY + (toY - fromY) * move / moves);
            Update();
        }
        Update(60);
        Manager()->MouseUp(190 + toX, 80 + toY, 1);
        Update(5);
    }
};

} // namespace

TEST_F(SampleShelfBlocks, FiveDragsRollTheFloatIntoItsCupAndTheNoteBehindTheGateEndsIt) {
    LoadResources("shelf_blocks");
    World().mEntityStates["keeper_shelf"] = {"shut", 0};
    auto* shelf = dynamic_cast<BlockPuzzle*>(Popup("shelf_blocks"));
    ASSERT_NE(shelf, nullptr);
    ASSERT_EQ(shelf->GetBlockCount(), 6u);
    // The pieces a player drags go by their scene objects' names.
    EXPECT_EQ(shelf->mObjects["shelf_float"], shelf->GetBlock(0));
    EXPECT_EQ(shelf->mObjects.count("shelf_fixed"), 0u);
    // The gate lies over the note until the float is in its cup.
    Click(190 + 745, 80 + 365);
    EXPECT_NE(Entry("shelf_note").mState, "done");

    Drag(495, 395, 405, 395); // the jar left
    Drag(495, 170, 495, 350); // the chest down two
    Drag(585, 215, 495, 215); // the crate left
    Drag(225, 125, 585, 125); // the float right four
    EXPECT_FALSE(shelf->IsSolved());
    Drag(585, 125, 585, 395); // and down three into its cup
    ASSERT_TRUE(shelf->IsSolved());
    Update(80);
    Click(190 + 745, 80 + 365);
    // The note is read first; the word on it goes with a click.
    EXPECT_NE(Entry("shelf_note").mState, "done");
    Update(30);
    Click(640, 360);
    Update(30);
    EXPECT_EQ(Entry("shelf_note").mState, "done");
    EXPECT_GT(UpdatesUntilComplete(shelf), 0);
    mScreens.EndClose();
    Update();
    EXPECT_EQ(Entry("keeper_shelf").mState, "open");
}
