// The bucket puzzle on a small well of its own: three buckets of 8, 5 and 3 starting 8, 0, 0
// with the goals 4, 4, 0, played by clicks on their buttons through the widget manager.
#include "game/minigames/BucketPuzzle.h"

#include "game/minigames/Bucket.h"
#include "game/minigames/BucketButton.h"
#include "game/minigames/PuzzleCels.h"
#include "tests/game/minigames/MinigameTestSupport.h"

#include <cstdlib>

namespace {

using minigametest::MinigameFixture;

// The popup of a 400 x 300 minigame lies at (440, 210).
constexpr int kLeft = 440;
constexpr int kTop = 210;
constexpr int kFillHeight = 80;

const char* const kLibrary = R"(
<animation name='bucket_energy_transfer'><pause time='3'/><set id='self' property='rel-clip-y1' value='newfill'/>
<signal message='energy-transfered'/></animation>
<animation name='gate_open'><pause time='40'/></animation>
)";

std::string Object(const std::string& name, const std::string& image, int x, int y) {
    return "<object name='" + name + "'><object-state name='s' image='" + image + "' x='" +
           std::to_string(x) + "' y='" + std::to_string(y) + "'/></object>";
}

// The five objects of bucket i, 130 pixels apart.
std::string BucketObjects(int i) {
    const std::string n = std::to_string(i);
    const int x = 20 + 130 * i;
    return Object("button" + n, "button", x, 140) + Object("fill" + n, "fill", x, 20) +
           Object("numbers" + n, "numbers", x, 110) + Object("glow" + n, "glow", x, 10) +
           Object("select" + n, "select", x, 190);
}

std::string BucketCommand(int i, int capacity, int initial, int goal) {
    const std::string n = std::to_string(i);
    return "<bucket button='button" + n + "' fill='fill" + n + "' numbers='numbers" + n + "' glow='glow" + n +
           "' select='select" + n + "' capacity='" + std::to_string(capacity) + "' initial='" +
           std::to_string(initial) + "' goal='" + std::to_string(goal) + "'/>";
}

std::vector<int> Fills(const BucketPuzzle* puzzle) {
    std::vector<int> fills;
    for (const Bucket* bucket : puzzle->GetBuckets())
        fills.push_back(bucket->GetFill());
    return fills;
}

const std::string kStandard =
    BucketCommand(0, 8, 8, 4) + BucketCommand(1, 5, 0, 4) + BucketCommand(2, 3, 0, 0);

class BucketPuzzleTest : public MinigameFixture {
protected:
    // The well with these commands after the first (its "reset", "done" and "button-glow").
    BucketPuzzle* Open(const std::string& commands = kStandard, const std::string& parameters = "",
                       const std::string& library = kLibrary) {
        if (!mLoaded) {
            AddImage("button", 40, 40, 0xFF806040u);
            AddImage("button_lit", 40, 40, 0xFFFFE080u);
            AddImage("fill", 40, kFillHeight, 0xFF2080FFu);
            AddFrames("numbers", 20, 20, 9);
            AddFrames("glow", 40, 100, 3);
            AddImage("select", 40, 10, 0xFFFFFFFFu);
            AddImage("ButtonUp", 60, 30, 0xFF404040u);
            std::string entities =
                BucketObjects(0) + BucketObjects(1) + BucketObjects(2) + Object("reset", "red", 20, 250) +
                "<object name='gate'><object-state name='shut' image='red' x='300' y='240'/>"
                "<object-state name='done' image='red' x='300' y='240'/></object>";
            Content("<scene name='well' minigame='bucket-puzzle' background='bg'>" + entities +
                        "<effect name='well_water' state='drawn'/></scene>",
                    "<minigame name='well' pause='5' reset='reset' done='gate' button-glow='button_lit' " +
                        parameters + ">" + commands + "<door name='gate' animation='gate_open'/></minigame>",
                    library);
            mLoaded = true;
        }
        World().mEntityStates["well"] = {"start", 0};
        auto* puzzle = dynamic_cast<BucketPuzzle*>(Popup("well"));
        EXPECT_NE(puzzle, nullptr);
        return puzzle;
    }
    void AddFrames(const std::string& name, int width, int height, int columns) {
        AddImage(name, width * columns, height, 0xFF30C030u);
        mAssets.replace(mAssets.rfind("/>"), 2, " cols='" + std::to_string(columns) + "'/>");
    }
    // A click on bucket i's button.
    void Press(int i) { Click(kLeft + 30 + 130 * i, kTop + 150); }
    // Pours from one bucket into another and lets both fills animate.
    void Pour(int from, int to) {
        Press(from);
        Press(to);
        Update(6);
    }
    bool mLoaded = false;
};

} // namespace

TEST_F(BucketPuzzleTest, PoursMoveWhatFitsAndTheLastOneOpensTheDoorsUntilTheDoneEntityCompletes) {
    BucketPuzzle* puzzle = Open();
    ASSERT_EQ(puzzle->GetBuckets().size(), 3u);
    ASSERT_NE(puzzle->GetResetButton(), nullptr);
    EXPECT_EQ(puzzle->GetResetButton()->mLabel, "Reset");
    // The five pictures of each bucket and the reset picture gave way; the door stays.
    EXPECT_EQ(puzzle->GetObjects().size(), 1u);
    EXPECT_EQ(puzzle->GetBuckets()[0]->GetFillWidget()->mRelClip.y1, kFillHeight);
    Update(6);
    EXPECT_EQ(puzzle->GetBuckets()[0]->GetFillWidget()->mRelClip.y1, 0.0f);
    EXPECT_EQ(puzzle->GetBuckets()[1]->GetFillWidget()->mRelClip.y1, kFillHeight);

    struct Move {
        int from, to;
        std::vector<int> fills;
    };
    // To the goals 4, 4, 0, with an empty source and a full target on the way.
    const Move moves[] = {{0, 1, {3, 5, 0}}, {1, 2, {3, 2, 3}}, {2, 0, {6, 2, 0}}, {2, 0, {6, 2, 0}},
                          {0, 1, {3, 5, 0}}, {0, 1, {3, 5, 0}}, {1, 2, {3, 2, 3}}, {2, 0, {6, 2, 0}},
                          {1, 2, {6, 0, 2}}, {0, 1, {1, 5, 2}}, {1, 2, {1, 4, 3}}};
    for (const Move& move : moves) {
        SCOPED_TRACE(::testing::Message() << move.from << " -> " << move.to);
        Pour(move.from, move.to);
        EXPECT_EQ(Fills(puzzle), move.fills);
        EXPECT_EQ(puzzle->GetFirstSelected(), nullptr);
        EXPECT_EQ(puzzle->GetOpenCount(), 0);
    }
    // Bucket 1 at its goal glows so; its unit is 80 / 5 pixels and its numbers show 4.
    const Bucket* middle = puzzle->GetBuckets()[1];
    EXPECT_EQ(middle->GetGlowWidget()->mImageStrip.frame, PuzzleCels::kBucketGlowAtGoal);
    EXPECT_EQ(middle->GetNumbersWidget()->mImageStrip.frame, 4);
    EXPECT_EQ(middle->GetFillWidget()->mRelClip.y1, kFillHeight - 16 * 4);

    Pour(2, 0);
    EXPECT_EQ(Fills(puzzle), (std::vector<int>{4, 4, 0}));
    // Both buckets of the last pour reached their goal: the doors started twice.
    EXPECT_EQ(puzzle->GetOpenCount(), 2);
    EXPECT_EQ(Running(puzzle->GetDoors()[0].picture.Get()->mParent, "gate_open").size(), 1u);
    EXPECT_FALSE(puzzle->GetButton(0)->mMouseVisible);
    EXPECT_TRUE(puzzle->GetResetButton()->mDisabled);
    Pour(0, 1);
    EXPECT_EQ(Fills(puzzle), (std::vector<int>{4, 4, 0}));
    EXPECT_EQ(puzzle->GetState(), kMinigamePlaying);
    EXPECT_FALSE(puzzle->IsSolvePending());

    World().mEntityStates["gate"] = {"done", 0};
    puzzle->RefreshState();
    EXPECT_TRUE(MouseBlocked());
    EXPECT_EQ(UpdatesUntilComplete(puzzle), 5);
    mScreens.EndClose();
    EXPECT_EQ(Entry("well_water").mState, "drawn");
}

TEST_F(BucketPuzzleTest, TheSelectedBucketCancelsAndClicksDuringAPourAreIgnored) {
    BucketPuzzle* puzzle = Open();
    Update(6);
    Press(0);
    EXPECT_EQ(puzzle->GetFirstSelected(), puzzle->GetBuckets()[0]);
    EXPECT_EQ(puzzle->GetButton(0)->mUpImage, GetImageByName("button_lit"));
    EXPECT_EQ(puzzle->GetBuckets()[0]->GetGlowWidget()->mImageStrip.frame, PuzzleCels::kBucketGlowSelected);
    Press(0);
    EXPECT_EQ(puzzle->GetFirstSelected(), nullptr);
    EXPECT_EQ(puzzle->GetButton(0)->mUpImage, GetImageByName("button"));
    EXPECT_EQ(puzzle->GetBuckets()[0]->GetGlowWidget()->mImageStrip.frame, PuzzleCels::kBucketGlowNormal);

    // While 0 pours into 2, neither 1 nor the reset button changes anything.
    Press(0);
    Press(2);
    Press(1);
    EXPECT_EQ(puzzle->GetSecondSelected(), puzzle->GetBuckets()[2]);
    EXPECT_EQ(Fills(puzzle), (std::vector<int>{5, 0, 3}));
    Update(6);
    EXPECT_EQ(puzzle->GetFirstSelected(), nullptr);
    EXPECT_EQ(Fills(puzzle), (std::vector<int>{5, 0, 3}));

    // Reset pours the initial fills back, animated.
    Click(kLeft + 30, kTop + 255);
    EXPECT_EQ(Fills(puzzle), (std::vector<int>{8, 0, 0}));
    EXPECT_EQ(puzzle->GetBuckets()[2]->GetFillWidget()->mRelClip.y1, kFillHeight - 26 * 3);
    Update(6);
    EXPECT_EQ(puzzle->GetBuckets()[2]->GetFillWidget()->mRelClip.y1, kFillHeight);
}

TEST_F(BucketPuzzleTest, TheBoardIsStoredOnLeavingAndOnlyAVectorOfOneWordPerBucketComesBackClamped) {
    BucketPuzzle* puzzle = Open();
    Update(6);
    Pour(0, 1);
    mScreens.Remove();
    Update();
    EXPECT_EQ(World().mMinigames["well"], (MinigameProgress{3, 5, 0}));

    struct Case {
        MinigameProgress saved;
        std::vector<int> fills;
    };
    const Case cases[] = {
        {{3, 5, 0}, {3, 5, 0}},
        {{99, 0xFFFFFFFFu, 2}, {8, 0, 2}},
        {{3, 5}, {8, 0, 0}},
        {{3, 5, 0, 1}, {8, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.saved));
        World().mMinigames["well"] = c.saved;
        puzzle = Open();
        EXPECT_EQ(Fills(puzzle), c.fills);
        // Every bucket animates from its empty picture to what it holds.
        EXPECT_EQ(puzzle->GetBuckets()[0]->GetFillWidget()->mRelClip.y1, kFillHeight);
        Update(6);
        EXPECT_EQ(puzzle->GetBuckets()[0]->GetFillWidget()->mRelClip.y1, kFillHeight - 10 * c.fills[0]);
        mScreens.Remove();
        Update();
    }
}

TEST_F(BucketPuzzleTest, ASolvedBoardWhoseDoorIsDoneCompletesOnReentry) {
    World().mMinigames["well"] = {4, 4, 0};
    World().mEntityStates["gate"] = {"done", 0};
    BucketPuzzle* puzzle = Open();
    EXPECT_TRUE(puzzle->IsSolvePending());
    EXPECT_TRUE(MouseBlocked());
    EXPECT_EQ(UpdatesUntilComplete(puzzle), 5);
}

TEST_F(BucketPuzzleTest, BucketsWithoutTheirObjectsOrACapacityAddNothingAndShortNumbersShowTheirLastFrame) {
    // A capacity of 0 or -2, a missing object, one object named twice; a bucket too large for
    // its numbers; no reset object; no pour script: the fills show at once, and the pour ends
    // as it starts.
    const std::string commands = BucketCommand(0, 0, 8, 4) + BucketCommand(1, -2, 0, 4) +
                                 "<bucket button='nothing' fill='fill0' numbers='numbers0' glow='glow0' "
                                 "select='select0' capacity='4'/>"
                                 "<bucket button='button0' fill='fill0' numbers='fill0' glow='glow0' "
                                 "select='select0' capacity='4'/>" +
                                 BucketCommand(2, 12, 12, 7) + BucketCommand(1, 5, 0, 5) + "<unknown/>";
    BucketPuzzle* puzzle = Open(commands, "reset='none'", "");
    ASSERT_EQ(puzzle->GetBuckets().size(), 2u);
    EXPECT_EQ(puzzle->GetResetButton(), nullptr);
    const Bucket* large = puzzle->GetBuckets()[0];
    EXPECT_EQ(large->GetCapacity(), 12);
    EXPECT_EQ(large->GetNumbersWidget()->mImageStrip.frame, 8);
    EXPECT_EQ(large->GetFillWidget()->mRelClip.y1, kFillHeight - 6 * 12);
    Press(2);
    Press(1);
    EXPECT_EQ(Fills(puzzle), (std::vector<int>{7, 5}));
    EXPECT_EQ(puzzle->GetFirstSelected(), nullptr);
    // Both fills had changed before either reported: both found every bucket at its goal.
    EXPECT_EQ(puzzle->GetOpenCount(), 2);
}

TEST_F(BucketPuzzleTest, AFillScriptThatEndsAtOnceReportsOnceForEachBucket) {
    // The script is there but waits for nothing: its own signal is the pour's only report.
    const char* const instant = R"(
<animation name='bucket_energy_transfer'><set id='self' property='rel-clip-y1' value='newfill'/>
<signal message='energy-transfered'/></animation>
<animation name='gate_open'><pause time='40'/></animation>
)";
    BucketPuzzle* puzzle = Open(BucketCommand(0, 4, 4, 0) + BucketCommand(1, 4, 0, 4), "", instant);
    ASSERT_EQ(puzzle->GetBuckets().size(), 2u);
    EXPECT_EQ(puzzle->GetBuckets()[0]->GetFillWidget()->mRelClip.y1, 0.0f);
    Press(0);
    Press(1);
    EXPECT_EQ(Fills(puzzle), (std::vector<int>{0, 4}));
    EXPECT_EQ(puzzle->GetFirstSelected(), nullptr);
    EXPECT_EQ(puzzle->GetBuckets()[1]->GetFillWidget()->mRelClip.y1, 0.0f);
    EXPECT_EQ(puzzle->GetOpenCount(), 2);
}

namespace {

// The cottage's well as content/data holds it: a popup of 900 x 560 at (190, 80).
class SampleWell : public minigametest::SampleMinigameFixture {
protected:
    // With BW_MINIGAME_PICTURES naming a folder, the popup drawn there as a PNG file to look at.
    void PourSample(int from, int to) {
        Click(190 + 172 + 232 * from, 80 + 370);
        Click(190 + 172 + 232 * to, 80 + 370);
        Update(50);
    }
};

} // namespace

TEST_F(SampleWell, TheCottagesWellIsSharedOutBySevenPoursAndThePailDrawnUp) {
    LoadResources("well_buckets");
    auto* well = dynamic_cast<BucketPuzzle*>(Popup("well_buckets"));
    ASSERT_NE(well, nullptr);
    EXPECT_EQ(well->GetState(), kMinigamePlaying);
    ASSERT_EQ(well->GetBuckets().size(), 3u);
    ASSERT_NE(well->GetResetButton(), nullptr);
    Update(50);
    Picture("well_buckets");
    // The pail hangs out of sight and out of reach until the water is shared out.
    Click(190 + 820, 80 + 390);
    EXPECT_NE(Entry("well_pail").mState, "done");
    const int pours[][2] = {{0, 1}, {1, 2}, {2, 0}, {1, 2}, {0, 1}, {1, 2}, {2, 0}};
    for (const auto& pour : pours)
        PourSample(pour[0], pour[1]);
    Click(190 + 172, 80 + 370);
    Update(20);
    Picture("well_buckets_chosen");
    Click(190 + 172, 80 + 370);
    EXPECT_EQ(Fills(well), (std::vector<int>{4, 4, 0}));
    EXPECT_EQ(well->GetOpenCount(), 2);
    Update(100);
    Picture("well_buckets_solved");
    Click(190 + 820, 80 + 390);
    EXPECT_EQ(Entry("well_pail").mState, "done");
    EXPECT_EQ(UpdatesUntilComplete(well), 60);
    mScreens.EndClose();
    EXPECT_EQ(Entry("cottage_well").mState, "drawn");
}

TEST_F(SampleWell, TheWellInTheCottageOpensItsPuzzleAndOnceSolvedOnlySaysSo) {
    const SceneRecord* cottage = FindSceneDefinition("cottage");
    ASSERT_NE(cottage, nullptr);
    const std::atomic<bool> abort{false};
    Assets::LoadAssetSet("cottage", cottage->mStates.front().mPreload, abort);
    Host()->AddWidget(new Scene(*cottage));
    Update(10);
    Click(95, 640);
    EXPECT_EQ(mHost.mCalls.back(), "popup 2 well_buckets");
    World().mEntityStates["cottage_well"] = {"drawn", 0};
    sRunner->Start(nullptr);
    mHostWidget = nullptr;
    Host()->AddWidget(new Scene(*cottage));
    Update(10);
    mHost.mCalls.clear();
    Click(95, 640);
    EXPECT_TRUE(mHost.mCalls.empty());
}
