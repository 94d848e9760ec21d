// The marble board through real presses: a ring's button turns its marbles one place (a left
// click towards the start of its list, a right one towards its end), rings share slots, presses
// wait for the spinner; solved only when the spinner's turn has ended; slot numbers outside,
// rings without slots or without their pictures and presses of other widgets are harmless; the
// board is kept by its goals' indexes and comes back.
#include "game/minigames/MarblePuzzle.h"

#include "tests/game/minigames/MinigameTestSupport.h"

namespace {

using minigametest::MinigameFixture;

// The popup of the 400 x 300 board lies at (440, 210).
constexpr int kLeft = 440;
constexpr int kTop = 210;

class CountingMarbles : public MarblePuzzle {
public:
    using MarblePuzzle::MarblePuzzle;
    void PlaySound(const std::string& name) override { sPlayed.push_back(name); }
    inline static std::vector<std::string> sPlayed;
};

std::string Object(const std::string& name, const std::string& image, int x, int y) {
    return "<object name='" + name + "'><object-state name='s' image='" + image + "' x='" +
           std::to_string(x) + "' y='" + std::to_string(y) + "'/></object>";
}

class MarblePuzzleTest : public MinigameFixture {
protected:
    void SetUp() override {
        MinigameFixture::SetUp();
        MinigameTypes::Instance().Register("marble-puzzle", &MinigameTypes::Build<CountingMarbles>);
        CountingMarbles::sPlayed.clear();
    }
    void TearDown() override {
        MinigameFixture::TearDown();
        RegisterMinigames();
    }
    // Slots 1 to 5 holding rose, sea, amber, amber, rose, whose goals are sea, amber, amber,
    // rose, rose; ring "a" is slots 1, 2, 3 and ring "b" slots 1, 4, 5. Ring "e" has no slots,
    // ring "c" no spinner.
    MarblePuzzle* Open() {
        AddImage("rose", 40, 40, 0xFFE06080u);
        AddImage("sea", 40, 40, 0xFF4080C0u);
        AddImage("amber", 40, 40, 0xFFE0A030u);
        AddImage("knob", 40, 40, 0xFF606060u);
        const std::string entities = Object("m1", "rose", 180, 130) + Object("m2", "sea", 100, 200) +
                                     Object("m3", "amber", 100, 60) + Object("m4", "amber", 260, 200) +
                                     Object("m5", "rose", 260, 60) + Object("btn_a", "knob", 20, 250) +
                                     Object("btn_b", "knob", 340, 250) + Object("btn_e", "knob", 180, 250) +
                                     Object("btn_c", "knob", 180, 10) + Object("sp_a", "dot", 110, 140) +
                                     Object("sp_b", "dot", 270, 140) + Object("sp_e", "dot", 5, 5);
        Content(
            "<scene name='board' minigame='marble-puzzle' background='bg' auto-start='true'>" + entities +
                "</scene>",
            "<minigame name='board'><marble name='m1' goal='sea'/><marble name='m2' goal='amber'/>"
            "<marble name='m3' goal='amber'/><marble name='m4' goal='rose'/><marble name='m5' goal='rose'/>"
            "<marble name='gone' goal='sea'/>"
            // Lost: the ring's own command comes after it.
            "<slot ring='b' marble='2'/>"
            "<ring name='a' spinner='sp_a' button='btn_a'/><ring name='b' spinner='sp_b' button='btn_b'/>"
            "<ring name='e' spinner='sp_e' button='btn_e'/><ring name='c' spinner='none' button='btn_c'/>"
            "<slot ring='a' marble='1'/><slot ring='a' marble='2'/><slot ring='a' marble='9'/>"
            "<slot ring='a' marble='3'/><slot ring='b' marble='1'/><slot ring='b' marble='4'/>"
            "<slot ring='b' marble='0'/><slot ring='b' marble='5'/><slot ring='c' marble='1'/></minigame>",
            "<animation name='mg_spinner_rotate'><pause time='3'/><signal "
            "message='spinner-rotated'/></animation>"
            "<animation name='mg_marble_slide'><pause time='1'/></animation>");
        auto* board = dynamic_cast<MarblePuzzle*>(Popup("board"));
        EXPECT_NE(board, nullptr);
        return board;
    }
    // A left (1) or right (-1) click on the ring's button.
    void Turn(const std::string& ring, int button) {
        const int x = kLeft + (ring == "a"   ? 40
                               : ring == "b" ? 360
                                             : 200),
                  y = kTop + (ring == "c" ? 30 : 270);
        Manager()->MouseMove(x, y);
        Manager()->MouseDown(x, y, button);
        Manager()->MouseUp(x, y, button);
    }
    static std::vector<std::string> Marbles(const MarblePuzzle* board) {
        std::vector<std::string> images;
        for (const MarblePuzzle::Slot& slot : board->GetSlots())
            images.push_back(slot.marble.image);
        return images;
    }
};

using Images = std::vector<std::string>;

} // namespace

TEST_F(MarblePuzzleTest, ARingTurnsItsMarblesByTheButtonAndSharedSlotsCarryThemToTheOtherRing) {
    MarblePuzzle* board = Open();
    ASSERT_EQ(board->GetSlots().size(), 5u);
    EXPECT_EQ(board->GetRings().at("a").slots, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(board->GetRings().at("b").slots, (std::vector<int>{0, 3, 4}));
    EXPECT_EQ(board->GetRings().at("c").button.Get(), nullptr);
    EXPECT_EQ(board->GetGoals(), (Images{"sea", "amber", "rose"}));
    struct Case {
        std::string ring;
        int button;
        Images marbles;
    };
    const Case cases[] = {
        // Right: one place towards the end of the list, the last to the first.
        {"a", -1, {"amber", "rose", "sea", "amber", "rose"}},
        // Left: back again.
        {"a", 1, {"rose", "sea", "amber", "amber", "rose"}},
        // Ring b takes the shared slot's marble along...
        {"b", 1, {"amber", "sea", "amber", "rose", "rose"}},
        // ... and ring a turns the marble b left there.
        {"a", 1, {"sea", "amber", "amber", "rose", "rose"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ring + " " + std::to_string(c.button));
        CountingMarbles::sPlayed.clear();
        Turn(c.ring, c.button);
        EXPECT_EQ(Marbles(board), c.marbles);
        EXPECT_TRUE(board->IsSpinning());
        EXPECT_EQ(CountingMarbles::sPlayed, Images{"throne_rotate_ring"});
        const MarblePuzzle::Ring& ring = board->GetRings().at(c.ring);
        EXPECT_EQ(ring.spinner.Get()->mVariables.at("degrees"), c.button == 1 ? "-120.000000" : "120.000000");
        // Each marble slides to its new slot.
        for (int slot : ring.slots) {
            AnimationWidget* marble = board->GetSlots()[static_cast<size_t>(slot)].marble.widget.Get();
            EXPECT_EQ(marble->mScript->mName, "mg_marble_slide");
        }
        // The board waits for the spinner: no press turns anything meanwhile.
        Turn("b", 1);
        EXPECT_EQ(Marbles(board), c.marbles);
        // The solve waits for the turn's end too.
        EXPECT_FALSE(board->IsSolvePending());
        Update(3);
        EXPECT_FALSE(board->IsSpinning());
    }
    EXPECT_TRUE(board->AllCorrect());
    EXPECT_TRUE(board->IsSolvePending());
    EXPECT_EQ(UpdatesUntilComplete(board), 1);
}

TEST_F(MarblePuzzleTest, PressesOfARingWithoutSlotsOrOfNoRingNeverHoldTheBoard) {
    MarblePuzzle* board = Open();
    Turn("e", 1);
    EXPECT_FALSE(board->IsSpinning());
    // The button of the ring without a spinner stayed a scene object.
    EXPECT_NE(board->FindObject("btn_c"), nullptr);
    Turn("c", 1);
    EXPECT_FALSE(board->IsSpinning());
    Click(kLeft + 390, kTop + 5);
    board->ButtonPress(board->mId);
    EXPECT_FALSE(board->IsSpinning());
    Turn("a", 1);
    EXPECT_TRUE(board->IsSpinning());
}

TEST_F(MarblePuzzleTest, TheBoardIsKeptByItsGoalsAndComesBackSlotBySlot) {
    struct Case {
        MinigameProgress words;
        Images marbles;
    };
    const Case cases[] = {
        {{1, 2, 0, ProgressReader::FromSigned(-1), 9}, {"amber", "rose", "sea", "amber", "rose"}},
        // The second slot asks for a sea marble that no later slot holds: it stays.
        {{0, 0, 1, 1, 2}, {"sea", "rose", "amber", "amber", "rose"}},
        // Words of another length: the start.
        {{0, 1, 1, 2}, {"rose", "sea", "amber", "amber", "rose"}},
    };
    MarblePuzzle* board = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        mScreens.Remove();
        Update();
        World().mMinigames["board"] = c.words;
        board = dynamic_cast<MarblePuzzle*>(Popup("board"));
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(Marbles(board), c.marbles);
        // Each marble stands on its slot.
        for (const MarblePuzzle::Slot& slot : board->GetSlots()) {
            EXPECT_EQ(slot.marble.widget.Get()->mX, slot.x);
            EXPECT_EQ(slot.marble.widget.Get()->mY, slot.y);
        }
        EXPECT_FALSE(board->IsSolvePending());
    }
    board->SaveProgress();
    EXPECT_EQ(board->GetProgress(), (MinigameProgress{2, 0, 1, 1, 2}));
    mScreens.Remove();
    Update();
    // A board kept solved (left during its pause) completes.
    World().mMinigames["board"] = {0, 1, 1, 2, 2};
    board = dynamic_cast<MarblePuzzle*>(Popup("board"));
    EXPECT_TRUE(board->AllCorrect());
    EXPECT_TRUE(board->IsSolvePending());
    EXPECT_EQ(UpdatesUntilComplete(board), 1);
}
