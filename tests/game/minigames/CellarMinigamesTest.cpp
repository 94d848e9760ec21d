// The cellar's three close-ups as content/data holds them, on the real library, each solved
// from its start layout by the moves a player makes: the three stones dropped into the beam's
// sockets, the valves of 30 and 45 turned open (and too much let out by the lever first), and
// the second to the fifth lamp touched. Each solve sets its scene entity to its done state.
// The story's end, the lens set on the lamp, waits for two clicks, turns the cellar "lit" and
// ends the game.
// With BW_MINIGAME_PICTURES naming a folder, the popups are drawn there as PNG files to look at.
#include "game/minigames/InterpreterMinigame.h"
#include "game/minigames/LanternPuzzle.h"
#include "game/minigames/PressurePuzzle.h"
#include "game/minigames/RunePuzzle.h"
#include "tests/game/minigames/MinigameTestSupport.h"

#include <cstdlib>
#include <list>

namespace {

using minigametest::SampleMinigameFixture;

// A popup of the cellar's 900 x 600 close-ups lies at (190, 60).
constexpr int kLeft = 190;
constexpr int kTop = 60;

class CellarMinigames : public SampleMinigameFixture {
protected:
    template <typename Puzzle> Puzzle* Open(const std::string& name) {
        LoadResources(name);
        auto* puzzle = dynamic_cast<Puzzle*>(Popup(name));
        EXPECT_NE(puzzle, nullptr) << name;
        return puzzle;
    }
    // The centre of the piece the puzzle knows by that name (as a route names it), on the screen.
    static WidgetPoint Piece(Minigame* minigame, const std::string& name) {
        const auto found = minigame->mObjects.find(name);
        EXPECT_NE(found, minigame->mObjects.end()) << name;
        if (found == minigame->mObjects.end()) return {0, 0};
        Widget* piece = found->second;
        return piece->LocalToAbsolute(static_cast<float>(piece->mWidth) / 2,
                                      static_cast<float>(piece->mHeight) / 2);
    }
    void ClickPiece(Minigame* minigame, const std::string& name) {
        const WidgetPoint at = Piece(minigame, name);
        Click(static_cast<int>(at.x), static_cast<int>(at.y));
    }
    // An item dropped from the inventory on the named piece (in the minigame's coordinates).
    bool DropOn(Minigame* minigame, const std::string& item, const std::string& name) {
        const WidgetPoint at = Piece(minigame, name);
        return minigame->UseItem(item, static_cast<int>(at.x) - kLeft, static_cast<int>(at.y) - kTop);
    }
    // The record's effects, once its screen has closed.
    void Close(Minigame* minigame) {
        ASSERT_NE(UpdatesUntilComplete(minigame), -1);
        mScreens.EndClose();
        Update();
    }
};

} // namespace

TEST_F(CellarMinigames, TheThreeStonesInTheirSocketsLightTheBeam) {
    auto* runes = Open<RunePuzzle>("cellar_runes");
    ASSERT_NE(runes, nullptr);
    EXPECT_EQ(runes->GetRunes().size(), 9u);
    EXPECT_EQ(runes->GetRequired(), 3);
    // A stone in the wrong socket shows there; the right one takes its place and hands it
    // back, and a click puts it into its own socket.
    EXPECT_TRUE(DropOn(runes, "rune_star", "rune_1_star"));
    EXPECT_TRUE(DropOn(runes, "rune_tide", "rune_1_tide"));
    Manager()->MouseMove(kLeft + 300, kTop + 300);
    Picture("cellar_runes_carried");
    Click(kLeft + 450, kTop + 260);
    Picture("cellar_runes_play");
    EXPECT_FALSE(runes->IsSolvePending());
    EXPECT_TRUE(DropOn(runes, "rune_gull", "rune_3_gull"));
    EXPECT_TRUE(runes->IsSolvePending());
    Update(30);
    Picture("cellar_runes_solved");
    Close(runes);
    EXPECT_EQ(Entry("rune_beam").mState, "glowing");
}

TEST_F(CellarMinigames, TheValvesOf30And45PutTheNeedleStraightUp) {
    auto* valves = Open<PressurePuzzle>("cellar_valves");
    ASSERT_NE(valves, nullptr);
    ASSERT_EQ(valves->GetValves().size(), 4u);
    const auto turn = [&](int valve) { ClickPiece(valves, "valve_" + std::to_string(valve + 1)); };
    // 30 and 60 is too much: the lever lets it out again.
    turn(0);
    turn(3);
    Update(45);
    Picture("cellar_valves_over");
    Update(30);
    EXPECT_EQ(valves->GetTotalPressure(), 0);
    EXPECT_EQ(valves->GetState(), kMinigamePlaying);
    turn(0);
    turn(1);
    EXPECT_EQ(valves->GetTotalPressure(), 75);
    Update(60);
    Picture("cellar_valves_solved");
    EXPECT_TRUE(valves->IsSolvePending());
    Close(valves);
    EXPECT_EQ(Entry("steam_pipes").mState, "steady");
}

TEST_F(CellarMinigames, TouchingTheSecondToTheFifthLampLightsTheShelf) {
    auto* lamps = Open<LanternPuzzle>("cellar_lamps");
    ASSERT_NE(lamps, nullptr);
    ASSERT_EQ(lamps->GetLanterns().size(), 6u);
    Update(30);
    Picture("cellar_lamps_start");
    for (int lamp = 1; lamp <= 4; ++lamp) {
        EXPECT_FALSE(lamps->IsSolvePending()) << lamp;
        ClickPiece(lamps, "lamp_" + std::to_string(lamp + 1));
    }
    EXPECT_TRUE(lamps->IsSolvePending());
    Update(30);
    Picture("cellar_lamps_solved");
    Close(lamps);
    EXPECT_EQ(Entry("lamp_shelf").mState, "burning");
}

TEST_F(CellarMinigames, TheLighthouseLitWaitsForTwoClicksThenTurnsTheCellarLitAndEndsTheGame) {
    // The lens stays in the bar while the end plays; the end uses it up.
    World().mInventory["lens"] = 1;
    World().mInventoryOrder.push_back("lens");
    auto* ending = Open<InterpreterMinigame>("lighthouse_lit");
    ASSERT_NE(ending, nullptr);
    EXPECT_NE(Entry("cellar").mState, "lit");
    for (int page = 0; page < 2; ++page) {
        Update(200);
        if (page == 0) Picture("lighthouse_lit");
        EXPECT_EQ(ending->GetState(), kMinigamePlaying) << page;
        EXPECT_FALSE(ending->IsSolvePending()) << page;
        Click(kLeft + 450, kTop + 300);
    }
    EXPECT_GT(UpdatesUntilComplete(ending), 0);
    // Its effects are in the universe as it ends, before the credits' save.
    EXPECT_EQ(Entry("cellar").mState, "lit");
    EXPECT_EQ(World().mInventory.count("lens"), 0u);
    EXPECT_TRUE(World().mBeat);
    // The credits it opened are the application's dialog: closed as the game closes dialogs,
    // before the next test clears the tree they stand in.
    const std::list<Widget*> dialogs = sApp->mDialogList;
    EXPECT_EQ(dialogs.size(), 1u);
    for (Widget* dialog : dialogs)
        sApp->KillDialogWidget(dialog);
    EXPECT_TRUE(sApp->mDialogList.empty());
    Update(1);
}
