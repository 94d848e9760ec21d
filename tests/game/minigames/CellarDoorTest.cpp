// The cellar door: covers dragged along their rails snap open only when let go strictly nearer
// their open end than the lock area (to the left and to the right; a cover of lock 0 never
// moves, yet counts as open); the slide is heard once a press; once every cover is open the
// keyhole is "locked" and takes the key, whose "done" solves; the covers' places are kept and
// come back, and a door reopened after the key was turned completes.
#include "game/minigames/CellarDoor.h"

#include "game/scenes/DraggableWidget.h"
#include "tests/game/minigames/MinigameTestSupport.h"

namespace {

using minigametest::MinigameFixture;

// The popup of the 400 x 300 door lies at (440, 210).
constexpr int kLeft = 440;
constexpr int kTop = 210;

// Counts the slide sounds it would play.
class CountingDoor : public CellarDoor {
public:
    using CellarDoor::CellarDoor;
    void PlaySound(const std::string& name) override { sPlayed.push_back(name); }
    inline static std::vector<std::string> sPlayed;
};

class CellarDoorTest : public MinigameFixture {
protected:
    void SetUp() override {
        MinigameFixture::SetUp();
        MinigameTypes::Instance().Register("cellar-door", &MinigameTypes::Build<CountingDoor>);
        CountingDoor::sPlayed.clear();
    }
    void TearDown() override {
        MinigameFixture::TearDown();
        RegisterMinigames();
    }
    // Covers "left" (lock -60) at x 100, "right" (lock 60) at x 200, and "stuck" (lock 0) when
    // asked, all 40 wide; the keyhole at (300, 200) takes the key once it is "locked".
    void Door(bool stuck = false, const std::string& lockArea = "10") {
        AddImage("plate", 40, 40, 0xFF606060u);
        AddImage("hole", 40, 40, 0xFF000000u);
        AddImage("rail", 200, 10, 0xFF302010u);
        const std::string keyhole =
            "<object name='mg_cellar_door_keyhole'><object-state name='default' image='hole' x='300' "
            "y='200'/>"
            "<object-state name='locked' image='hole' x='300' y='200'><interaction inventory='key' action=''"
            " action-type='4'><effect name='mg_cellar_door_cellar_key' state='done'/></interaction>"
            "</object-state></object>";
        std::string entities = keyhole;
        for (const auto& [name, x] : {std::pair{"left", 100}, {"right", 200}, {"stuck", 20}})
            entities += "<object name='" + std::string(name) + "'><object-state name='s' image='plate' x='" +
                        std::to_string(x) + "' y='100'/></object>";
        entities += "<object name='rail'><object-state name='s' image='rail' x='80' y='90'/></object>";
        Content("<scene name='door' minigame='cellar-door' background='bg' auto-start='true'>" + entities +
                    "<effect name='cottage' state='open'/></scene>",
                "<minigame name='door' lock-area='" + lockArea +
                    "'><slider name='left' lock='-60'/><slider name='right' lock='60'/>" +
                    (stuck ? "<slider name='stuck' lock='0'/>" : "") +
                    "<slider name='nothing' lock='5'/><frame name='rail'/></minigame>");
    }
    CellarDoor* Open() {
        auto* door = dynamic_cast<CellarDoor*>(Popup("door"));
        EXPECT_NE(door, nullptr);
        return door;
    }
    // A cover dragged by dx from its middle, with updates between the moves.
    void Drag(const CellarDoor::Cover& cover, int dx, int steps = 1) {
        const int x = kLeft + static_cast<int>(cover.widget->mX) + 20, y = kTop + 120;
        Manager()->MouseMove(x, y);
        Manager()->MouseDown(x, y, 1);
        Update();
        for (int step = 1; step <= steps; ++step) {
            Manager()->MouseMove(x + dx * step / steps, y);
            Update();
        }
        Manager()->MouseUp(x + dx, y, 1);
    }
    std::string Keyhole() { return Entry("mg_cellar_door_keyhole").mState; }
};

} // namespace

TEST_F(CellarDoorTest, ACoverSnapsOpenOnlyWhenLetGoStrictlyNearerItsOpenEndThanTheLockArea) {
    Door(true);
    struct Case {
        int cover; // 0 left, 1 right, 2 stuck
        int dx;
        float x;
        bool open;
    };
    const Case cases[] = {
        // Exactly the lock area short stays; one pixel closer snaps to the open end.
        {0, -50, 50, false},
        {0, -51, 40, true},
        {1, 50, 250, false},
        {1, 51, 260, true},
        // The rail stops a cover of positive lock a pixel short of its end, which still snaps.
        {1, 500, 260, true},
        {0, -500, 40, true},
        // Towards the closed side it goes no further than its start (the left one a pixel less).
        {1, -30, 200, false},
        {0, 30, 99, false},
        {2, -40, 20, false},
        {2, 40, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cover << " by " << c.dx);
        mScreens.Remove();
        Update();
        World().mMinigames.erase("door");
        CellarDoor* door = Open();
        ASSERT_EQ(door->GetCovers().size(), 3u);
        const CellarDoor::Cover& cover = door->GetCovers()[static_cast<size_t>(c.cover)];
        Drag(cover, c.dx);
        EXPECT_EQ(cover.widget->mX, c.x);
        EXPECT_EQ(cover.widget->mY, 100.0f);
        EXPECT_EQ(cover.widget->mDisabled, c.open);
        EXPECT_EQ(cover.widget->mDraggable, !c.open);
        EXPECT_EQ(static_cast<float>(static_cast<int32_t>(door->GetProgress()[static_cast<size_t>(c.cover)])),
                  c.x);
        EXPECT_NE(Keyhole(), "locked");
    }
    // An open cover stays open: it takes no more drags.
    mScreens.Remove();
    Update();
    World().mMinigames.erase("door");
    const CellarDoor::Cover& right = Open()->GetCovers()[1];
    Drag(right, 55);
    Drag(right, -55);
    EXPECT_EQ(right.widget->mX, 260.0f);
}

TEST_F(CellarDoorTest, TheSlideIsHeardOncePerPressWhenTheCoverLeavesTenPixelsOfWhereItWasPressed) {
    Door();
    CellarDoor* door = Open();
    const CellarDoor::Cover& right = door->GetCovers()[1];
    // Back and forth within ten pixels: silent.
    Drag(right, 10, 5);
    EXPECT_TRUE(CountingDoor::sPlayed.empty());
    Drag(right, 30, 6);
    EXPECT_EQ(CountingDoor::sPlayed, std::vector<std::string>{"keyhole_cover_slide"});
    // The next press is heard again, once.
    Drag(right, -30, 6);
    EXPECT_EQ(CountingDoor::sPlayed.size(), 2u);
}

TEST_F(CellarDoorTest, WithEveryCoverOpenTheKeyholeTakesTheKeyAndItsDoneSolvesTheDoor) {
    Door(true);
    CellarDoor* door = Open();
    EXPECT_FALSE(door->IsSkippable());
    EXPECT_FALSE(mHud.mEnabled);
    // The frame is drawn above the covers and takes no press.
    ASSERT_NE(door->GetFrame(), nullptr);
    EXPECT_EQ(door->mChildren.back(), door->GetFrame());
    EXPECT_EQ(door->FindObject("rail"), nullptr);
    EXPECT_FALSE(Drop(kLeft + 320, kTop + 220, "key"));
    Drag(door->GetCovers()[0], -55);
    EXPECT_NE(Keyhole(), "locked");
    // The stuck cover counts as open: the last open one locks the keyhole.
    Drag(door->GetCovers()[1], 55);
    EXPECT_EQ(Keyhole(), "locked");
    EXPECT_EQ(door->GetState(), kMinigamePlaying);
    EXPECT_TRUE(Drop(kLeft + 320, kTop + 220, "key"));
    EXPECT_EQ(Entry("mg_cellar_door_cellar_key").mState, "done");
    EXPECT_TRUE(door->IsSolvePending());
    EXPECT_EQ(UpdatesUntilComplete(door), 1);
    mScreens.EndClose();
    EXPECT_EQ(Entry("cottage").mState, "open");
}

TEST_F(CellarDoorTest, TheCoversPlacesComeBackAndADoorReopenedAfterTheKeyIsTurnedCompletes) {
    Door();
    CellarDoor* door = Open();
    Drag(door->GetCovers()[0], -20);
    Drag(door->GetCovers()[1], 58);
    mScreens.Remove();
    Update();
    EXPECT_EQ(World().mMinigames["door"], (MinigameProgress{80, 260}));

    // The left cover is let go where it was: not open; the right one opens again.
    door = Open();
    EXPECT_EQ(door->GetCovers()[0].widget->mX, 80.0f);
    EXPECT_TRUE(door->GetCovers()[1].widget->mDisabled);
    EXPECT_NE(Keyhole(), "locked");
    mScreens.Remove();
    Update();

    // Saved words beyond a rail are held to it; all open locks the keyhole again.
    World().mMinigames["door"] = {ProgressReader::FromSigned(-5000), 5000};
    door = Open();
    EXPECT_EQ(door->GetCovers()[0].widget->mX, 40.0f);
    EXPECT_EQ(door->GetCovers()[1].widget->mX, 260.0f);
    EXPECT_EQ(Keyhole(), "locked");
    mScreens.Remove();
    Update();

    // Words of another count of covers: the start.
    World().mMinigames["door"] = {40};
    door = Open();
    EXPECT_EQ(door->GetProgress(), (MinigameProgress{100, 200}));
    mScreens.Remove();
    Update();

    // The key was turned (the door was left during its pause): it completes after its pause.
    World().mEntityStates["mg_cellar_door_cellar_key"] = {"done", 0};
    door = Open();
    EXPECT_TRUE(door->IsSolvePending());
    EXPECT_TRUE(MouseBlocked());
    EXPECT_EQ(UpdatesUntilComplete(door), 1);
}

TEST_F(CellarDoorTest, ALockAreaBelowTwoNeverOpensACoverOfPositiveLock) {
    Door(false, "1");
    CellarDoor* door = Open();
    Drag(door->GetCovers()[1], 500);
    EXPECT_EQ(door->GetCovers()[1].widget->mX, 259.0f);
    EXPECT_FALSE(door->GetCovers()[1].widget->mDisabled);
}
