// The light puzzle: a click switches a light and its orthogonal neighbours inside the grid, the
// marks of the script light the start pattern, the reset brings it back without a solve, the
// last light put out solves, and the grid comes back as it was left (a dark one stays until a
// click solves it again). Bad grids build nothing or what can be shown.
#include "game/minigames/LightPuzzle.h"

#include "framework/ButtonWidget.h"
#include "tests/game/minigames/MinigameTestSupport.h"

#include <set>

namespace {

using minigametest::MinigameFixture;

// The container of a popup minigame 400 x 300 lies at (440, 210); the cells are 40 x 40, a
// column every 50 pixels and a row every 60 from (10, 20).
constexpr int kPopupX = 440;
constexpr int kPopupY = 210;

class LightPuzzleTest : public MinigameFixture {
protected:
    // The grid of rows x cols lights, with a mark on each listed cell and the reset object.
    LightPuzzle* Open(int rows, int cols, const std::vector<std::pair<int, int>>& marks = {},
                      const std::string& extra = "") {
        mAssets.clear();
        AddImage("cell", 80, 40, 0xFFFFFF00u);
        mAssets.replace(mAssets.find("name='cell' path='images'"), 25, "name='cell' path='images' cols='2'");
        AddImage("mark", 10, 10, 0xFF00FF00u);
        AddImage("ButtonUp", 60, 20, 0xFF808080u);
        std::string objects =
            "<object name='light'><object-state name='s' image='cell' x='10' y='20'/></object>"
            "<object name='reset_place'><object-state name='s' image='mark' x='300' y='250'/>"
            "</object>";
        std::string commands;
        for (size_t i = 0; i < marks.size(); ++i) {
            const std::string name = "mark" + std::to_string(i);
            // The mark's centre lies on the cell's.
            objects += "<object name='" + name + "'><object-state name='s' image='mark' x='" +
                       std::to_string(10 + marks[i].second * 50 + 15) + "' y='" +
                       std::to_string(20 + marks[i].first * 60 + 15) + "'/></object>";
            commands += "<light name='" + name + "'/>";
        }
        Content("<scene name='m' minigame='light-puzzle' background='bg' auto-start='true'>" + objects +
                    "</scene>",
                "<minigame name='m' pause='5' light='light' grid-dx='60' grid-dy='50' cols='" +
                    std::to_string(cols) + "' rows='" + std::to_string(rows) + "' reset='reset_place' " +
                    extra + ">" + commands + "</minigame>");
        // The content is loaded afresh, and the host with it.
        mHostWidget = nullptr;
        auto* puzzle = dynamic_cast<LightPuzzle*>(Popup("m"));
        EXPECT_NE(puzzle, nullptr);
        return puzzle;
    }
    void ClickCell(int row, int col) { Click(kPopupX + 10 + col * 50 + 20, kPopupY + 20 + row * 60 + 20); }
    static std::set<int> Lit(const LightPuzzle* puzzle) {
        std::set<int> on;
        for (int i = 0; i < puzzle->CellCount(); ++i)
            if (puzzle->IsOn(i)) on.insert(i);
        return on;
    }
};

} // namespace

TEST_F(LightPuzzleTest, AClickSwitchesTheLightAndItsNeighboursInsideTheGrid) {
    struct Case {
        int rows, cols, row, col;
        std::set<int> lit;
    };
    const Case cases[] = {
        {3, 3, 0, 0, {0, 1, 3}},       // a corner: three
        {3, 3, 0, 1, {0, 1, 2, 4}},    // an edge: four
        {3, 3, 1, 1, {1, 3, 4, 5, 7}}, // inside: five
        {3, 3, 2, 2, {5, 7, 8}},       // the far corner
        {2, 4, 1, 3, {3, 6, 7}},       // a wide grid's last cell
        {2, 4, 0, 1, {0, 1, 2, 5}},    // its top edge: no wrap to the row below's ends
        {4, 2, 3, 0, {4, 6, 7}},       // a tall grid's bottom left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols) + " at " + std::to_string(c.row) +
                     "," + std::to_string(c.col));
        TearDown();
        SetUp();
        LightPuzzle* puzzle = Open(c.rows, c.cols);
        ASSERT_NE(puzzle, nullptr);
        ASSERT_EQ(puzzle->CellCount(), c.rows * c.cols);
        ClickCell(c.row, c.col);
        EXPECT_EQ(Lit(puzzle), c.lit);
        // Switched again, all are dark, and that solves.
        ClickCell(c.row, c.col);
        EXPECT_TRUE(Lit(puzzle).empty());
        EXPECT_TRUE(puzzle->IsSolvePending());
    }
}

TEST_F(LightPuzzleTest, TheMarksLightTheStartTheLastLightOutSolvesAndResetBringsTheStartBack) {
    // Two marks on one cell leave it lit; the start is what a click on (0, 0) and one on (1, 1)
    // make of a dark grid.
    LightPuzzle* puzzle = Open(3, 3, {{0, 0}, {1, 1}, {1, 2}, {2, 1}, {2, 1}});
    ASSERT_NE(puzzle, nullptr);
    EXPECT_EQ(Lit(puzzle), (std::set<int>{0, 4, 5, 7}));
    // The template and the marks are gone: only the cells and the reset button take clicks.
    EXPECT_EQ(puzzle->FindObject("light"), nullptr);
    EXPECT_EQ(puzzle->FindObject("mark4"), nullptr);
    EXPECT_EQ(puzzle->FindObject("reset_place"), nullptr);
    ASSERT_NE(puzzle->GetResetButton(), nullptr);
    EXPECT_EQ(puzzle->GetResetButton()->mLabel, "Reset");
    // The button's left edge stands on its picture's, not its middle.
    EXPECT_EQ(puzzle->GetResetButton()->mX, 300.0f);
    EXPECT_EQ(puzzle->GetResetButton()->mY, 250.0f);
    EXPECT_EQ(puzzle->GetCellWidget(4)->mX, 60.0f);
    EXPECT_EQ(puzzle->GetCellWidget(4)->mY, 80.0f);

    ClickCell(0, 0);
    EXPECT_EQ(Lit(puzzle), (std::set<int>{1, 3, 4, 5, 7}));
    // The reset, clicked near its right end, gives the start back and is no solve.
    Click(kPopupX + 350, kPopupY + 260);
    EXPECT_EQ(Lit(puzzle), (std::set<int>{0, 4, 5, 7}));
    ClickCell(0, 0);
    EXPECT_FALSE(puzzle->IsSolvePending());
    ClickCell(1, 1);
    EXPECT_TRUE(Lit(puzzle).empty());
    EXPECT_TRUE(puzzle->IsSolvePending());
    EXPECT_EQ(UpdatesUntilComplete(puzzle), 5);
    EXPECT_EQ(Entry("m").mState, "start");
}

TEST_F(LightPuzzleTest, TheGridComesBackAsLeftAndADarkOneStaysUntilAClickSolvesIt) {
    LightPuzzle* puzzle = Open(3, 3, {{0, 0}});
    ASSERT_NE(puzzle, nullptr);
    ClickCell(2, 2);
    mScreens.Remove();
    Update();
    EXPECT_EQ(World().mMinigames["m"], (MinigameProgress{1, 0, 0, 0, 0, 1, 0, 1, 1}));

    puzzle = dynamic_cast<LightPuzzle*>(Popup("m"));
    ASSERT_NE(puzzle, nullptr);
    EXPECT_EQ(Lit(puzzle), (std::set<int>{0, 5, 7, 8}));
    mScreens.Remove();
    Update();

    // A dark grid saved during its pause is not solved by coming back.
    World().mMinigames["m"] = MinigameProgress(9, 0);
    puzzle = dynamic_cast<LightPuzzle*>(Popup("m"));
    ASSERT_NE(puzzle, nullptr);
    EXPECT_TRUE(Lit(puzzle).empty());
    EXPECT_FALSE(puzzle->IsSolvePending());
    ClickCell(1, 1);
    ClickCell(1, 1);
    EXPECT_TRUE(puzzle->IsSolvePending());
    mScreens.Remove();
    Update();

    // Words of another grid are no grid: the start comes back.
    for (const MinigameProgress& words : {MinigameProgress{1, 1}, MinigameProgress(10, 1)}) {
        World().mMinigames["m"] = words;
        puzzle = dynamic_cast<LightPuzzle*>(Popup("m"));
        ASSERT_NE(puzzle, nullptr);
        EXPECT_EQ(Lit(puzzle), std::set<int>{0});
        mScreens.Remove();
        Update();
    }
}

TEST_F(LightPuzzleTest, GridsThatCannotBeShownBuildNothingOrWhatCanBe) {
    struct Case {
        int rows, cols;
        std::string extra;
        int cells;
    };
    const Case cases[] = {
        {0, 3, "", 0},
        {3, -2, "", 0},
        {1000000, 1000000, "", LightPuzzle::kMaxSide * LightPuzzle::kMaxSide},
        {3, 3, "light='nothing'", 0}, // no template: no lights
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols) + " " + c.extra);
        TearDown();
        SetUp();
        LightPuzzle* puzzle = nullptr;
        if (c.extra.empty()) {
            puzzle = Open(c.rows, c.cols, {{0, 0}});
        } else {
            mAssets.clear();
            AddImage("cell", 80, 40, 0xFFFFFF00u);
            Content("<scene name='m' minigame='light-puzzle' background='bg' auto-start='true'/>",
                    "<minigame name='m' " + c.extra + " cols='3' rows='3' grid-dx='10' grid-dy='10'/>");
            mHostWidget = nullptr;
            puzzle = dynamic_cast<LightPuzzle*>(Popup("m"));
        }
        ASSERT_NE(puzzle, nullptr);
        EXPECT_EQ(puzzle->CellCount(), c.cells);
        Click(kPopupX + 30, kPopupY + 40);
        Update(3);
        EXPECT_FALSE(MouseBlocked());
    }
}
