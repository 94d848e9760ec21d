// The equation puzzle on a small clock face of its own: tiles 3, 4, 7 and 5, a group "a" of an
// assigning slot and an adding one, and a result slot, played by drags through the widget
// manager.
#include "game/minigames/EquationPuzzle.h"

#include "game/scenes/DraggableWidget.h"
#include "tests/game/minigames/MinigameTestSupport.h"

#include <cstdlib>

namespace {

using minigametest::MinigameFixture;

// The popup of a 400 x 300 minigame lies at (440, 210).
constexpr int kLeft = 440;
constexpr int kTop = 210;

const char* const kLibrary = R"(
<animation name='slot_shine'><fade id='self' opacity='1' speed='0'/><pause time='1000'/></animation>
<animation name='lid_open'><pause time='40'/></animation>
)";

std::string Object(const std::string& name, const std::string& image, int x, int y,
                   const std::string& animation = "") {
    return "<object name='" + name + "'><object-state name='s' image='" + image + "' x='" +
           std::to_string(x) + "' y='" + std::to_string(y) + "'" +
           (animation.empty() ? "" : " animation='" + animation + "'") + "/></object>";
}

std::string Tile(const std::string& name, int number) {
    return "<tile name='" + name + "' number='" + std::to_string(number) + "'/>";
}
std::string Slot(const std::string& glow, const std::string& operation, const std::string& group) {
    return "<slot glow='" + glow + "' operation='" + operation + "' group='" + group + "'/>";
}

const std::string kStandard = Tile("t3", 3) + Tile("t4", 4) + Tile("t7", 7) + Tile("t5", 5) +
                              Slot("g1", "assign", "a") + Slot("g2", "add", "a") + Slot("r", "result", "r");

// Tiles at (20 + 60 i, 20); slots at (20, 150), (100, 150), (200, 150).
const int kSlotX[] = {20, 100, 200};
constexpr int kSlotY = 150;

// The four tiles, the three slots and a fourth slot "g3" at (330, 20).
const std::string kEntities =
    Object("t3", "tile", 20, 20) + Object("t4", "tile", 80, 20) + Object("t7", "tile", 140, 20) +
    Object("t5", "tile", 200, 20) + Object("g1", "slotglow", kSlotX[0], kSlotY, "slot_shine") +
    Object("g2", "slotglow", kSlotX[1], kSlotY, "slot_shine") +
    Object("r", "slotglow", kSlotX[2], kSlotY, "slot_shine") + Object("g3", "slotglow", 330, 20);

bool AllLitOf(const EquationPuzzle* puzzle) {
    return puzzle->AllLit();
}

class EquationPuzzleTest : public MinigameFixture {
protected:
    // The clock with these commands after the first (its "done"), once a test.
    EquationPuzzle* Open(const std::string& commands = kStandard, const std::string& objects = kEntities) {
        if (!mLoaded) {
            AddImage("tile", 40, 40, 0xFFE0D0A0u);
            AddImage("slotglow", 50, 50, 0xFFFFF0A0u);
            const std::string entities =
                objects + "<object name='lid'><object-state name='shut' image='red' x='300' y='200'/>"
                          "<object-state name='done' image='red' x='300' y='200'/></object>";
            Content("<scene name='clock' minigame='equation-puzzle' background='bg'>" + entities +
                        "<effect name='clock' state='##GONE##'/></scene>",
                    "<minigame name='clock' pause='4' done='lid'>" + commands +
                        "<door name='lid' animation='lid_open'/></minigame>",
                    kLibrary);
            mLoaded = true;
        }
        World().mEntityStates["clock"] = {"start", 0};
        auto* puzzle = dynamic_cast<EquationPuzzle*>(Popup("clock"));
        EXPECT_NE(puzzle, nullptr);
        return puzzle;
    }
    DraggableWidget* TileWidget(EquationPuzzle* puzzle, int tile) { return puzzle->GetTiles()[tile].widget; }
    // Drags the tile by its top-left corner to (x, y) of the minigame and lets it go there.
    void Drag(EquationPuzzle* puzzle, int tile, int x, int y) {
        const DraggableWidget* widget = TileWidget(puzzle, tile);
        const int fromX = kLeft + static_cast<int>(widget->mX) + 5,
                  fromY = kTop + static_cast<int>(widget->mY) + 5;
        Manager()->MouseMove(fromX, fromY);
        Manager()->MouseDown(fromX, fromY, 1);
        Manager()->MouseMove(kLeft + x + 5, kTop + y + 5);
        Manager()->MouseUp(kLeft + x + 5, kTop + y + 5, 1);
    }
    // Into slot s, a little off its corner.
    void ToSlot(EquationPuzzle* puzzle, int tile, int slot) {
        Drag(puzzle, tile, kSlotX[slot] + 6, kSlotY + 4);
    }
    static std::vector<bool> Lit(const EquationPuzzle* puzzle) {
        std::vector<bool> lit;
        for (const EquationPuzzle::Slot& slot : puzzle->GetSlots())
            lit.push_back(slot.lit);
        return lit;
    }
    static std::vector<int> Occupants(const EquationPuzzle* puzzle) {
        std::vector<int> tiles;
        for (const EquationPuzzle::Slot& slot : puzzle->GetSlots())
            tiles.push_back(slot.tile);
        return tiles;
    }
    bool mLoaded = false;
};

} // namespace

TEST_F(EquationPuzzleTest, TilesDraggedIntoSlotsLightTheirGroupsAndTheFullEquationIsPriedOpen) {
    EquationPuzzle* puzzle = Open();
    ASSERT_EQ(puzzle->GetTiles().size(), 4u);
    ASSERT_EQ(puzzle->GetSlots().size(), 3u);
    // The tiles' and slots' pictures gave way; the lid and the unused slot stay.
    EXPECT_EQ(puzzle->GetObjects().size(), 2u);
    // A shine that lights its glow first is stopped before it runs: the empty slots are dark.
    Update(2);
    for (const EquationPuzzle::Slot& slot : puzzle->GetSlots())
        EXPECT_EQ(slot.glow.Get()->mOpacity, 0.0f);

    ToSlot(puzzle, 0, 0);
    ToSlot(puzzle, 1, 1);
    EXPECT_EQ(Occupants(puzzle), (std::vector<int>{0, 1, -1}));
    // The tile snaps to the slot's corner.
    EXPECT_EQ(TileWidget(puzzle, 1)->mX, kSlotX[1]);
    EXPECT_EQ(TileWidget(puzzle, 1)->mY, kSlotY);
    EXPECT_EQ(puzzle->GroupValue(puzzle->GetGroups().at("a")), 7u);
    EXPECT_EQ(Lit(puzzle), (std::vector<bool>{false, false, false}));

    // 5 as the result lights only the result slot; 5 dropped on the occupied first slot flies
    // home and leaves the 3 there.
    ToSlot(puzzle, 3, 2);
    EXPECT_EQ(Lit(puzzle), (std::vector<bool>{false, false, true}));
    ToSlot(puzzle, 3, 0);
    EXPECT_EQ(Occupants(puzzle), (std::vector<int>{0, 1, -1}));
    EXPECT_EQ(Lit(puzzle), (std::vector<bool>{false, false, false}));
    // Caught on its way home it stays in the hand; let go, it flies on.
    Update(2);
    const DraggableWidget* five = TileWidget(puzzle, 3);
    const int x = kLeft + static_cast<int>(five->mX) + 5, y = kTop + static_cast<int>(five->mY) + 5;
    const float caughtX = five->mX;
    Manager()->MouseMove(x, y);
    Manager()->MouseDown(x, y, 1);
    Update(3);
    EXPECT_EQ(five->mX, caughtX);
    Manager()->MouseUp(x, y, 1);
    Update(20);
    EXPECT_EQ(TileWidget(puzzle, 3)->mX, 200);
    EXPECT_EQ(TileWidget(puzzle, 3)->mY, 20);

    ToSlot(puzzle, 2, 2);
    EXPECT_EQ(Lit(puzzle), (std::vector<bool>{true, true, true}));
    // Solved: the result and its glow are pried out, the tiles go inert, the lid opens.
    EXPECT_FALSE(TileWidget(puzzle, 2)->mVisible);
    EXPECT_FALSE(puzzle->GetSlots()[2].glow.Get()->mVisible);
    EXPECT_FALSE(TileWidget(puzzle, 0)->mDraggable);
    EXPECT_FALSE(TileWidget(puzzle, 0)->mMouseVisible);
    EXPECT_EQ(Running(puzzle->GetDoors()[0].picture.Get()->mParent, "lid_open").size(), 1u);
    EXPECT_FALSE(puzzle->IsSolvePending());

    World().mEntityStates["lid"] = {"done", 0};
    puzzle->RefreshState();
    EXPECT_EQ(UpdatesUntilComplete(puzzle), 4);
}

TEST_F(EquationPuzzleTest, PickingATileOutOfALitGroupDarkensItAndTheResultTileDarkensAll) {
    // A group "b" of one slot beside "a" keeps the board from solving.
    EquationPuzzle* puzzle =
        Open(Tile("t3", 3) + Tile("t4", 4) + Tile("t7", 7) + Tile("t5", 7) + Slot("g1", "assign", "a") +
             Slot("g2", "add", "a") + Slot("r", "result", "r") + Slot("g3", "assign", "b"));
    ToSlot(puzzle, 0, 0);
    ToSlot(puzzle, 2, 2);
    EXPECT_EQ(Lit(puzzle), (std::vector<bool>{false, false, true, false}));
    ToSlot(puzzle, 1, 1);
    EXPECT_EQ(Lit(puzzle), (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(puzzle->GetSlots()[0].glow.Get()->mScript->mName, "slot_shine");
    // A press alone takes the tile out of its slot; let go there, it lies in it again.
    const DraggableWidget* four = TileWidget(puzzle, 1);
    const int x = kLeft + static_cast<int>(four->mX) + 5, y = kTop + static_cast<int>(four->mY) + 5;
    Manager()->MouseMove(x, y);
    Manager()->MouseDown(x, y, 1);
    EXPECT_EQ(Lit(puzzle), (std::vector<bool>{false, false, true, false}));
    Manager()->MouseUp(x, y, 1);
    EXPECT_EQ(Lit(puzzle), (std::vector<bool>{true, true, true, false}));
    // Without its result every group is dark.
    Drag(puzzle, 2, 250, 90);
    EXPECT_EQ(Lit(puzzle), (std::vector<bool>{false, false, false, false}));
    ToSlot(puzzle, 3, 2);
    Drag(puzzle, 2, 335, 25);
    EXPECT_EQ(Lit(puzzle), (std::vector<bool>{true, true, true, true}));
    EXPECT_FALSE(TileWidget(puzzle, 3)->mVisible);
}

TEST_F(EquationPuzzleTest, GroupValuesWorkLeftToRightInWrappingWords) {
    struct Case {
        const char* name;
        const char* operations[2]; // of the group's two slots
        int numbers[2];            // the tiles in them
        uint32_t value;
    };
    const Case cases[] = {
        {"assign then add", {"assign", "add"}, {3, 4}, 7u},
        {"assign then multiply", {"set", "multiply"}, {6, 5}, 30u},
        {"the second assigns again", {"add", "result-like"}, {3, 9}, 9u},
        // From no value: 0x10000000 + 3, and 0x10000000 * 16 wrapping to 0.
        {"add first", {"add", "add"}, {3, 0}, EquationPuzzle::kNoValue + 3u},
        {"multiply first wraps", {"multiply", "multiply"}, {16, 1}, 0u},
        {"negative numbers wrap", {"assign", "multiply"}, {-2, 3}, static_cast<uint32_t>(-6)},
    };
    // One group of two slots a case, in a row of columns 65 pixels apart.
    std::string objects, commands;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 2; ++j) {
            const std::string n = std::to_string(i) + "_" + std::to_string(j);
            objects +=
                Object("s" + n, "slotglow", 10 + 65 * i, 100 + 70 * j) + Object("n" + n, "tile", 0, 250);
            commands += Tile("n" + n, cases[i].numbers[j]) +
                        Slot("s" + n, cases[i].operations[j], std::string("group") + cases[i].name);
        }
    EquationPuzzle* puzzle = Open(commands, objects);
    ASSERT_EQ(puzzle->GetSlots().size(), 12u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(cases[i].name);
        const EquationPuzzle::Group& group = puzzle->GetGroups().at(std::string("group") + cases[i].name);
        puzzle->Drop(2 * i, 10 + 65 * i, 100);
        EXPECT_EQ(puzzle->GroupValue(group), EquationPuzzle::kNoValue);
        puzzle->Drop(2 * i + 1, 10 + 65 * i, 170);
        EXPECT_EQ(puzzle->GroupValue(group), cases[i].value);
    }
}

TEST_F(EquationPuzzleTest, TilesComeBackToTheirSlotsAndOnlyATwoWordsPerTileVectorIsRestored) {
    EquationPuzzle* puzzle = Open();
    ToSlot(puzzle, 0, 0);
    ToSlot(puzzle, 3, 2);
    // Let go far from any slot, and left while it flies home.
    Drag(puzzle, 1, 320, 100);
    Update(2);
    mScreens.Remove();
    Update();
    const MinigameProgress saved = World().mMinigames["clock"];
    ASSERT_EQ(saved.size(), 8u);
    EXPECT_EQ(saved[0], static_cast<uint32_t>(kSlotX[0]));

    puzzle = Open();
    EXPECT_EQ(Occupants(puzzle), (std::vector<int>{0, -1, 3}));
    EXPECT_EQ(Lit(puzzle), (std::vector<bool>{false, false, true}));
    Update(20);
    EXPECT_EQ(TileWidget(puzzle, 1)->mX, 80);
    mScreens.Remove();
    Update();

    struct Case {
        const char* name;
        MinigameProgress words;
        std::vector<int> occupants;
    };
    const Case cases[] = {
        {"short", {20, 150, 100, 150}, {-1, -1, -1}},
        {"long", MinigameProgress(9, 150u), {-1, -1, -1}},
        // Far outside the screen: clamped to it, so the flight home ends.
        {"out of range", {0x7FFFFFFFu, 0x80000000u, 100, 150, 20, 20, 80, 20}, {-1, 1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World().mMinigames["clock"] = c.words;
        puzzle = Open();
        EXPECT_EQ(Occupants(puzzle), c.occupants);
        Update(100);
        EXPECT_EQ(TileWidget(puzzle, 0)->mX, 20);
        EXPECT_EQ(TileWidget(puzzle, 0)->mY, 20);
        mScreens.Remove();
        Update();
    }
}

TEST_F(EquationPuzzleTest, ASolvedBoardWhoseDoorIsDoneCompletesOnReentry) {
    World().mMinigames["clock"] = {20, 150, 100, 150, 200, 150, 200, 20};
    World().mEntityStates["lid"] = {"done", 0};
    EquationPuzzle* puzzle = Open();
    EXPECT_EQ(Lit(puzzle), (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(puzzle->IsSolvePending());
    EXPECT_EQ(UpdatesUntilComplete(puzzle), 4);
}

TEST_F(EquationPuzzleTest, CommandsWithoutTheirObjectsAddNothingAndNoSlotsNeverSolve) {
    EquationPuzzle* puzzle =
        Open(Tile("nothing", 1) + Tile("t3", 3) + Slot("none", "add", "a") + "<unknown/>");
    ASSERT_EQ(puzzle->GetTiles().size(), 1u);
    EXPECT_TRUE(puzzle->GetSlots().empty());
    EXPECT_EQ(puzzle->GroupValue(puzzle->GetResultGroup()), EquationPuzzle::kNoValue);
    Drag(puzzle, 0, 150, 150);
    EXPECT_TRUE(TileWidget(puzzle, 0)->mDraggable);
    EXPECT_TRUE(TileWidget(puzzle, 0)->mVisible);
    EXPECT_TRUE(Running(puzzle->GetDoors()[0].picture.Get()->mParent, "lid_open").empty());
}

namespace {

// The keeper's clock as content/data holds it: a popup of 900 x 560 at (190, 80), its tiles
// 5, 2, 12, 3, 7, 6 and 4 in a row at (200 + 80 i, 430).
class SampleClock : public minigametest::SampleMinigameFixture {
protected:
    // With BW_MINIGAME_PICTURES naming a folder, the popup drawn there as a PNG file to look at.
    void DragSample(int tile, int x, int y) {
        const int fromX = 190 + 200 + 80 * tile + 10, fromY = 80 + 430 + 10;
        Manager()->MouseMove(fromX, fromY);
        Manager()->MouseDown(fromX, fromY, 1);
        Manager()->MouseMove(190 + x + 10, 80 + y + 10);
        Manager()->MouseUp(190 + x + 10, 80 + y + 10, 1);
        Update(5);
    }
};

} // namespace

TEST_F(SampleClock, TheKeepersClockIsSolvedByFivePlusSevenAndThreeTimesFourMakingTwelve) {
    LoadResources("clock_equation");
    auto* clock = dynamic_cast<EquationPuzzle*>(Popup("clock_equation"));
    ASSERT_NE(clock, nullptr);
    ASSERT_EQ(clock->GetTiles().size(), 7u);
    ASSERT_EQ(clock->GetSlots().size(), 5u);
    Update(30);
    Picture("clock_equation");
    Click(190 + 800, 80 + 280);
    EXPECT_NE(Entry("clock_hatch").mState, "done");
    DragSample(0, 230, 150);
    DragSample(4, 370, 150);
    DragSample(3, 230, 300);
    DragSample(6, 370, 300);
    EXPECT_FALSE(AllLitOf(clock));
    Update(30);
    Picture("clock_equation_placed");
    DragSample(2, 560, 225);
    EXPECT_TRUE(AllLitOf(clock));
    Update(60);
    Picture("clock_equation_solved");
    Click(190 + 800, 80 + 280);
    EXPECT_EQ(Entry("clock_hatch").mState, "done");
    EXPECT_EQ(UpdatesUntilComplete(clock), 60);
    mScreens.EndClose();
    EXPECT_EQ(Entry("keeper_clock").mState, "wound");
}

TEST_F(SampleClock, TheClockInTheCottageOpensItsPuzzleAndOnceSolvedOnlySaysSo) {
    const SceneRecord* cottage = FindSceneDefinition("cottage");
    ASSERT_NE(cottage, nullptr);
    const std::atomic<bool> abort{false};
    Assets::LoadAssetSet("cottage", cottage->mStates.front().mPreload, abort);
    Host()->AddWidget(new Scene(*cottage));
    Update(10);
    Click(920, 400);
    EXPECT_EQ(mHost.mCalls.back(), "popup 2 clock_equation");
    World().mEntityStates["keeper_clock"] = {"wound", 0};
    sRunner->Start(nullptr);
    mHostWidget = nullptr;
    Host()->AddWidget(new Scene(*cottage));
    Update(10);
    mHost.mCalls.clear();
    Click(920, 400);
    EXPECT_TRUE(mHost.mCalls.empty());
}
