// The last door: gems set in their settings (a wrong one handing the set gem back), the rings
// that turn only once every gem is in, the glows, the sound and the doors' close when all rings
// stand still at 0, the saved rings and gems, and the skip offered only with every gem in.
#include "game/minigames/ThroneDoor.h"

#include "base/MTRand.h"
#include "tests/game/minigames/MinigameTestSupport.h"

#include <cmath>

namespace {

using minigametest::MinigameFixture;

// Two rings (the first carries the jewels), two correct settings and one decoy, one glow, a
// door. Embedded at the host's origin: minigame and screen coordinates agree.
const char* const kDoor =
    "<scene name='vault' minigame='throne-door' background='bg' auto-start='true'>"
    "<object name='ring_a'><object-state name='s' image='red' x='100' y='100'/></object>"
    "<object name='ring_b'><object-state name='s' image='red' x='250' y='100'/></object>"
    "<object name='jewel_amber'><object-state name='s' image='dot' x='110' y='110'/></object>"
    "<object name='jewel_sea'><object-state name='s' image='dot' x='150' y='150'/></object>"
    "<object name='jewel_fake'><object-state name='s' image='dot' x='180' y='180'/></object>"
    "<object name='glow_amber'><object-state name='s' image='dot' x='110' y='110'/></object>"
    "<object name='door'><object-state name='s' image='red' x='0' y='0'/></object>"
    "</scene>";
const char* const kScript = "<minigame name='vault' pause='2'>"
                            "<ring name='ring_a' jewels='true' tooltip='ring_tip' sound='grind'/>"
                            "<ring name='ring_b' tooltip='ring_tip'/>"
                            "<jewel name='jewel_amber' correct='true' color='amber' sound='clink'/>"
                            "<jewel name='jewel_sea' correct='1' color='sea'/>"
                            "<jewel name='jewel_fake' color='rose'/>"
                            "<glow name='glow_amber' color='amber'/>"
                            "<door name='door' open='door_open' close='door_close'/>"
                            "</minigame>";
const char* const kScripts =
    "<animation name='mg_ring_rotate'><multiply name='turn' value1='direction' value2='60'/>"
    "<rotate id='self' angle='turn' speed='4'/><wait/><signal message='ring-rotated'/></animation>"
    "<animation name='door_open'><signal message='eye-opened'/><persist/></animation>"
    "<animation name='door_close'><signal message='eye-closed'/><persist/></animation>"
    "<animation name='mg_jewel_glow_show'><persist/></animation>"
    "<animation name='mg_jewel_glow_hide'><persist/></animation>";

class ThroneDoorTest : public MinigameFixture {
protected:
    // The content is loaded once a test; each door opened comes from the saved words given.
    ThroneDoor* Open(const MinigameProgress& saved = {}) {
        if (!mLoaded) Content(kDoor, kScript, kScripts);
        mLoaded = true;
        if (!saved.empty()) World().mMinigames["vault"] = saved;
        auto* door = dynamic_cast<ThroneDoor*>(Embedded("vault"));
        EXPECT_NE(door, nullptr);
        Update();
        return door;
    }
    // Presses a ring with that mouse button (1 left, -1 right).
    void Turn(ThroneDoor* door, size_t ring, int button) {
        Manager()->mLastPressedButton = button;
        door->ButtonPress(door->GetRings()[ring].mWidget.Get()->mId);
    }
    // The centre of a jewel setting in the minigame's coordinates, the ring's turn included.
    static WidgetPoint JewelCentre(ThroneDoor* door, size_t jewel) {
        AnimationWidget* widget = door->GetJewels()[jewel].mWidget.Get();
        WidgetPoint point = widget->LocalToGlobal(1.5f, 1.5f);
        if (widget->mParent != door) point = widget->mParent->LocalToGlobal(point.x, point.y);
        return point;
    }
    bool Drop(ThroneDoor* door, size_t jewel, const std::string& item) {
        const WidgetPoint at = JewelCentre(door, jewel);
        return door->UseItem(item, static_cast<int>(at.x), static_cast<int>(at.y));
    }
    static std::vector<int> Positions(ThroneDoor* door) {
        std::vector<int> positions;
        for (const ThroneRing& ring : door->GetRings())
            positions.push_back(ring.mPosition);
        return positions;
    }
    bool mLoaded = false;

    AnimationWidget* DoorVisual(ThroneDoor* door) {
        SceneObject* entity = door->FindObject("door");
        return entity != nullptr ? entity->GetObjectWidget() : nullptr;
    }
};

} // namespace

TEST_F(ThroneDoorTest, ANewDoorNeverStartsARingAtZeroAndSavesItsStartAtOnce) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SeedRandom(seed);
        ThroneDoor* door = Open();
        ASSERT_NE(door, nullptr);
        for (const ThroneRing& ring : door->GetRings()) {
            EXPECT_GE(ring.mPosition, 1);
            EXPECT_LE(ring.mPosition, 5);
            EXPECT_FLOAT_EQ(ring.mWidget.Get()->mAngle, 60.0f * static_cast<float>(ring.mPosition));
        }
        // The entities but the door's made way for the puzzle's widgets; the jewels ride the ring.
        EXPECT_EQ(door->GetObjects().size(), 1u);
        EXPECT_EQ(door->GetJewels()[0].mWidget.Get()->mParent, door->GetRings()[0].mWidget.Get());
        // Rings and settings go by their entities' names, as a route names them.
        EXPECT_EQ(door->mObjects["ring_b"], door->GetRings()[1].mWidget.Get());
        EXPECT_EQ(door->mObjects["jewel_sea"], door->GetJewels()[1].mWidget.Get());
        EXPECT_EQ(door->GetMissing(), 2);
        EXPECT_FALSE(door->IsSkippable());
        door->SaveProgress();
        const std::vector<uint32_t> expected = {static_cast<uint32_t>(door->GetRings()[0].mPosition),
                                                static_cast<uint32_t>(door->GetRings()[1].mPosition), 0, 0,
                                                0};
        EXPECT_EQ(World().mMinigames["vault"], MinigameProgress{}) << "written when it leaves";
        Runner()->Start(nullptr);
        Update();
        mHostWidget = nullptr;
        EXPECT_EQ(World().mMinigames["vault"], expected);
        World().mMinigames.clear();
        World().mEntityStates.clear();
    }
}

TEST_F(ThroneDoorTest, RingsShowTheirTooltipUntilEveryGemIsInThenTurnBySixths) {
    ThroneDoor* door = Open({1, 0, 0, 0, 0});
    ASSERT_NE(door, nullptr);
    Turn(door, 0, 1);
    EXPECT_EQ(Positions(door), (std::vector<int>{1, 0}));
    ASSERT_NE(door->GetDialog(), nullptr);

    // A gem of the wrong colour on an empty setting, or beside every setting, changes nothing.
    EXPECT_FALSE(Drop(door, 0, "gem_sea"));
    EXPECT_FALSE(door->UseItem("gem_amber", 900, 600));
    EXPECT_TRUE(Drop(door, 0, "gem_amber"));
    EXPECT_FALSE(door->IsSkippable());
    EXPECT_TRUE(Drop(door, 1, "gem_sea"));
    EXPECT_TRUE(door->IsSkippable());
    EXPECT_TRUE(door->AreRingsActive());
    EXPECT_TRUE(mHud.mEnabled);

    // Left a sixth back, right a sixth on, round past 0; a click counts at once.
    const struct {
        size_t ring;
        int button;
        std::vector<int> after;
    } turns[] = {{0, -1, {2, 0}}, {0, 1, {1, 0}}, {1, 1, {1, 5}}, {1, -1, {1, 0}}, {0, 0, {1, 0}}};
    for (const auto& turn : turns) {
        Turn(door, turn.ring, turn.button);
        EXPECT_EQ(Positions(door), turn.after);
    }
}

TEST_F(ThroneDoorTest, AWrongGemOnAFilledSettingHandsTheSetGemBackAndIsNotTaken) {
    ThroneDoor* door = Open({1, 1, 1, 0, 0});
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->GetMissing(), 1);
    EXPECT_TRUE(door->GetJewels()[0].mWidget.Get()->mVisible);
    // Refused, so the inventory keeps the dropped gem.
    EXPECT_FALSE(Drop(door, 0, "gem_sea"));
    EXPECT_FALSE(door->GetJewels()[0].mPlaced);
    EXPECT_FALSE(door->GetJewels()[0].mWidget.Get()->mVisible);
    EXPECT_EQ(door->GetMissing(), 2);
    // Without the inventory's flight the gem goes straight back into the saved game.
    EXPECT_EQ(World().mInventory["gem_amber"], 1);
}

// Once every gem is in, a gem handed back empties a setting again: Skip goes, and a click on a
// ring shows its words and turns nothing until the setting is filled again.
TEST_F(ThroneDoorTest, AGemHandedBackAfterTheLastOneHoldsTheRingsAndTakesSkipAway) {
    ThroneDoor* door = Open({1, 1, 1, 1, 0});
    ASSERT_NE(door, nullptr);
    Update(3);
    ASSERT_TRUE(door->AreRingsActive());
    ASSERT_TRUE(mHud.mEnabled);
    const auto clickRingB = [&] { Click(300, 150); };
    clickRingB();
    EXPECT_EQ(Positions(door), (std::vector<int>{1, 0}));
    Update(40);

    EXPECT_FALSE(Drop(door, 0, "gem_sea"));
    ASSERT_EQ(door->GetMissing(), 1);
    EXPECT_FALSE(door->IsSkippable());
    EXPECT_FALSE(mHud.mEnabled);
    EXPECT_FALSE(door->AreRingsActive());
    ASSERT_EQ(door->GetDialog(), nullptr);
    clickRingB();
    EXPECT_EQ(Positions(door), (std::vector<int>{1, 0}));
    EXPECT_NE(door->GetDialog(), nullptr);
    // The eye stays as it was.
    EXPECT_TRUE(door->IsEyeOpen());

    EXPECT_TRUE(Drop(door, 0, "gem_amber"));
    EXPECT_TRUE(mHud.mEnabled);
    EXPECT_TRUE(door->AreRingsActive());
    clickRingB();
    EXPECT_EQ(Positions(door), (std::vector<int>{1, 5}));
}

TEST_F(ThroneDoorTest, ARingClickedWhileItTurnsEndsSquareAtItsPosition) {
    ThroneDoor* door = Open({1, 2, 1, 1, 0});
    ASSERT_NE(door, nullptr);
    ASSERT_TRUE(door->AreRingsActive());
    const struct {
        int first, second; // buttons, the second pressed a third of the way through the first turn
        int turned;        // sixths on in all
    } cases[] = {{1, 1, -2}, {1, -1, 0}, {-1, -1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        const int start = door->GetRings()[0].mPosition;
        Turn(door, 0, c.first);
        Update(5);
        ASSERT_TRUE(door->GetRings()[0].mWidget.Get()->IsMoving());
        Turn(door, 0, c.second);
        Update(40);
        const ThroneRing& ring = door->GetRings()[0];
        EXPECT_EQ(ring.mPosition, (start + c.turned + 6) % 6);
        EXPECT_FALSE(ring.mWidget.Get()->IsMoving());
        const float angle = std::fmod(ring.mWidget.Get()->mAngle + 720.0f, 360.0f);
        EXPECT_FLOAT_EQ(angle, 60.0f * static_cast<float>(ring.mPosition));
    }
}

TEST_F(ThroneDoorTest, TheGlowsSoundAndCloseComeOnlyWithEveryGemInAndEveryRingStillAtZero) {
    // Rings at 0 with a gem missing: no glow, the doors stay shut.
    ThroneDoor* door = Open({0, 1, 0, 0, 0});
    ASSERT_NE(door, nullptr);
    Turn(door, 1, 1); // not active: only the tooltip
    EXPECT_EQ(Positions(door), (std::vector<int>{0, 1}));
    AnimationWidget* glow = door->GetJewels()[0].mGlow.Get();
    ASSERT_NE(glow, nullptr);
    EXPECT_TRUE(Drop(door, 0, "gem_amber"));
    EXPECT_FALSE(door->GetJewels()[0].mGlowing);
    EXPECT_TRUE(Drop(door, 1, "gem_sea"));
    // The eye opens; the last ring turned to 0 counts at once, the evaluation waits for it to stop.
    Update(3);
    EXPECT_TRUE(door->IsEyeOpen());
    EXPECT_FALSE(door->GetJewels()[0].mGlowing);
    Turn(door, 1, 1);
    EXPECT_EQ(Positions(door), (std::vector<int>{0, 0}));
    const int updates = UpdatesUntilComplete(door, 60);
    EXPECT_GT(updates, 0);
    EXPECT_TRUE(door->GetJewels()[0].mGlowing);
    EXPECT_EQ(glow->mScript->mName, "mg_jewel_glow_show");
    EXPECT_EQ(DoorVisual(door)->mScript->mName, "door_close");
}

TEST_F(ThroneDoorTest, ADoorRestoredWithEveryGemInOpensAgainAndASavedVectorOfAnotherLengthIsANewStart) {
    ThroneDoor* door = Open({3, 4, 1, 1, 1});
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(Positions(door), (std::vector<int>{3, 4}));
    // The decoy is never set, whatever the file says.
    EXPECT_FALSE(door->GetJewels()[2].mPlaced);
    EXPECT_EQ(door->GetMissing(), 0);
    EXPECT_TRUE(door->AreRingsActive());
    Update(3);
    EXPECT_TRUE(door->IsEyeOpen());

    Runner()->Start(nullptr);
    Update();
    mHostWidget = nullptr;
    World().mEntityStates.clear();
    door = Open({7, 7});
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->GetMissing(), 2);
    for (int position : Positions(door))
        EXPECT_NE(position, 0);
}
