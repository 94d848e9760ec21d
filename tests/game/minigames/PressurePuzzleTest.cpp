// The pressure puzzle on a board of four valves (30, 45, -15 and 60) whose needle script wants
// 75: clicks through the widget manager open and close valves and hand the needle the total,
// the needle's "needle-green" solves and its "needle-red" pulls the lever and closes every
// valve; the saved valves come back (a shorter vector too), and a board saved right solves
// without a click.
#include "game/minigames/PressurePuzzle.h"

#include "tests/game/minigames/MinigameTestSupport.h"

namespace {

using minigametest::MinigameFixture;

constexpr int kPopupX = 440;
constexpr int kPopupY = 210;

// The needle signals only once its "move" has waited an update, as a real gauge's swing does.
const char* const kGauge = R"(
<animation name='needle_move'><pause time='1'/>
  <equal-to name='right' value1='pressure' value2='75'/>
  <greater-than name='over' value1='pressure' value2='75'/>
  <signal message='needle-green' if='right'/><signal message='needle-red' if='over'/></animation>
<animation name='valve_on'><set-frame id='light' frame='1'/></animation>
<animation name='valve_off'><set-frame id='light' frame='0'/></animation>
<animation name='lever_pull'><pause time='5'/></animation>
)";

std::string Entity(const std::string& name, const std::string& image, int x, int y) {
    return "<object name='" + name + "'><object-state name='s' image='" + image + "' x='" +
           std::to_string(x) + "' y='" + std::to_string(y) + "'/></object>";
}

class PressurePuzzleTest : public MinigameFixture {
protected:
    void Board(const std::string& commands = "", const std::string& extra = "") {
        AddImage("knob", 40, 40, 0xFF808080u);
        AddImage("lamp", 10, 10, 0xFFFFFF00u);
        AddImage("needle", 6, 60, 0xFF000000u);
        std::string entities = Entity("deco", "dot", 5, 5) + Entity("lever", "knob", 200, 200) +
                               Entity("cap", "dot", 210, 210) + Entity("needle", "needle", 300, 60) +
                               Entity("red", "lamp", 280, 20) + Entity("green", "lamp", 320, 20);
        const int pressures[] = {30, 45, -15, 60};
        std::string valves;
        for (int i = 0; i < 4; ++i) {
            const std::string n = std::to_string(i + 1);
            entities += Entity("v" + n, "knob", 10 + 50 * i, 200) + Entity("l" + n, "lamp", 25 + 50 * i, 180);
            valves += "<valve name='v" + n + "' light='l" + n + "' pressure='" +
                      std::to_string(pressures[i]) + "' on='valve_on' off='valve_off'/>";
        }
        Content("<scene name='p' minigame='pressure-puzzle' background='bg' auto-start='true' " + extra +
                    ">" + entities +
                    "<effect name='steam' state='steady'/></scene>"
                    "<scene name='n' minigame='inv-puzzle' background='bg'/>",
                "<minigame name='p' pause='3'>" +
                    (commands.empty()
                         ? "<image name='deco'/>" + valves +
                               "<lever name='lever' cover='cap' on='lever_pull'/>"
                               "<needle name='needle' red='red' green='green' move='needle_move'/>"
                         : commands) +
                    "</minigame><minigame name='n'/>",
                kGauge);
    }
    PressurePuzzle* Open() {
        auto* puzzle = dynamic_cast<PressurePuzzle*>(Popup("p"));
        EXPECT_NE(puzzle, nullptr);
        return puzzle;
    }
    // A click on valve i (from 0) through the widget manager.
    void Turn(int valve) { Click(kPopupX + 10 + 50 * valve + 20, kPopupY + 220); }
    static std::string NeedleReads(PressurePuzzle* puzzle) {
        return puzzle->GetNeedle()->mVariables["pressure"];
    }
    static std::vector<bool> OpenValves(const PressurePuzzle* puzzle) {
        std::vector<bool> open;
        for (const PressureValve& valve : puzzle->GetValves())
            open.push_back(valve.mOpen);
        return open;
    }
};

} // namespace

TEST_F(PressurePuzzleTest, EachValveClickedAddsOrTakesItsPressureAndTheNeedleHearsTheTotal) {
    Board();
    PressurePuzzle* puzzle = Open();
    ASSERT_EQ(puzzle->GetValves().size(), 4u);
    EXPECT_EQ(NeedleReads(puzzle), "0");
    struct Move {
        int valve;
        const char* total;
    };
    // A negative valve takes away; closing one takes its pressure back.
    const Move moves[] = {{0, "30"}, {2, "15"}, {1, "60"}, {0, "30"}, {0, "60"}};
    for (const Move& move : moves) {
        SCOPED_TRACE(move.valve);
        Turn(move.valve);
        EXPECT_EQ(NeedleReads(puzzle), move.total);
        Update(2);
        EXPECT_EQ(puzzle->GetState(), kMinigamePlaying);
    }
    EXPECT_EQ(OpenValves(puzzle), (std::vector<bool>{true, true, true, false}));
    // The valve's light is its own child, and its scripts reach it.
    AnimationWidget* valve = puzzle->GetValves()[0].mWidget.Get();
    ASSERT_EQ(valve->mChildren.size(), 1u);
    EXPECT_EQ(static_cast<DynamicWidget*>(valve->mChildren.front())->mImage,
              Assets::FindImage("lamp").value());
    // Closing the negative valve makes 75: the needle's green solves after the pause.
    Turn(2);
    EXPECT_EQ(NeedleReads(puzzle), "75");
    EXPECT_EQ(UpdatesUntilComplete(puzzle), 4);
    mScreens.EndClose();
    EXPECT_EQ(Entry("steam").mState, "steady");
}

TEST_F(PressurePuzzleTest, TooMuchPressurePullsTheLeverAndClosesEveryValve) {
    Board();
    PressurePuzzle* puzzle = Open();
    Turn(0);
    Turn(3);
    EXPECT_EQ(NeedleReads(puzzle), "90");
    Update();
    EXPECT_EQ(puzzle->GetTotalPressure(), 0);
    EXPECT_EQ(OpenValves(puzzle), (std::vector<bool>(4, false)));
    ASSERT_NE(puzzle->GetLever()->mScript, nullptr);
    EXPECT_EQ(puzzle->GetLever()->mScript->mName, "lever_pull");
    // The needle swings back to nothing on the next update, and the board plays on.
    Update();
    EXPECT_EQ(NeedleReads(puzzle), "0");
    Update(5);
    EXPECT_EQ(puzzle->GetState(), kMinigamePlaying);
    EXPECT_FALSE(MouseBlocked());
    Turn(1);
    EXPECT_EQ(NeedleReads(puzzle), "45");
}

TEST_F(PressurePuzzleTest, TheSavedValvesComeBackAndARightBoardSolvesWithoutAClick) {
    Board();
    PressurePuzzle* puzzle = Open();
    Turn(3);
    mScreens.Remove();
    Update();
    EXPECT_EQ(World().mMinigames["p"], (MinigameProgress{0, 0, 0, 1}));

    struct Case {
        MinigameProgress saved;
        std::vector<bool> open;
        const char* total;
    };
    const Case cases[] = {
        {{0, 0, 0, 1}, {false, false, false, true}, "60"},
        // A shorter vector leaves the rest closed; a longer one is another board's.
        {{0, 1}, {false, true, false, false}, "45"},
        {{1, 1, 1, 1, 1}, {false, false, false, false}, "0"},
    };
    for (const Case& c : cases) {
        World().mMinigames["p"] = c.saved;
        puzzle = Open();
        EXPECT_EQ(OpenValves(puzzle), c.open);
        EXPECT_EQ(NeedleReads(puzzle), c.total);
        Update(3);
        EXPECT_EQ(puzzle->GetState(), kMinigamePlaying);
        mScreens.Remove();
        Update();
    }
    World().mMinigames["p"] = {1, 1};
    puzzle = Open();
    EXPECT_EQ(NeedleReads(puzzle), "75");
    EXPECT_EQ(UpdatesUntilComplete(puzzle), 4);
}

TEST_F(PressurePuzzleTest, WithoutNeedleOrLeverTheValvesStillTurnAndARedSignalOnlyClosesThem) {
    Board("<valve name='v1' pressure='30'/><valve name='ghost' pressure='5'/><valve name='v2' pressure='45'/>"
          "<lever name='nothing'/><needle name='none' red='red'/>");
    PressurePuzzle* puzzle = Open();
    ASSERT_EQ(puzzle->GetValves().size(), 2u);
    EXPECT_EQ(puzzle->GetNeedle(), nullptr);
    EXPECT_EQ(puzzle->GetLever(), nullptr);
    Turn(0);
    Turn(1);
    EXPECT_EQ(puzzle->GetTotalPressure(), 75);
    puzzle->OnAnimationSignal(0, "needle-red");
    Update(2);
    EXPECT_EQ(puzzle->GetTotalPressure(), 0);
    EXPECT_EQ(puzzle->GetState(), kMinigamePlaying);
}

TEST_F(PressurePuzzleTest, ASolvedBoardCrossFadesIntoItsNextMinigameWhichThenTakesInput) {
    Board("", "next-minigame='n'");
    PressurePuzzle* puzzle = Open();
    const WeakWidget<Minigame> old = Watch(puzzle);
    Turn(0);
    Turn(1);
    ASSERT_NE(UpdatesUntilComplete(puzzle), -1);
    Minigame* next = puzzle->GetCrossfadeTarget();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->mFlagsRemoveMask, 0);
    // The cross-fade's "loaded" reaches the base through the puzzle's own signal handler.
    Update(10);
    EXPECT_EQ(old.Get(), nullptr);
    EXPECT_EQ(GetCurrentMinigame(), next);
    EXPECT_EQ(next->mFlagsRemoveMask, 0);
}
