// The network puzzle: the walk along links (either way, never twice), the reset that follows a
// wrong move once every node has signalled, the gate and the "done" entity, the links laid
// between their nodes, and what comes back from saved words and faulty scripts.
#include "game/minigames/NetworkPuzzle.h"

#include "framework/ButtonWidget.h"
#include "tests/game/minigames/MinigameTestSupport.h"

#include <cmath>
#include <cstdlib>

namespace {

using minigametest::MinigameFixture;

// The 400 x 300 board lies at (440, 210) in its popup. Nodes (40 square) 1 to 4 at the corners
// of a rectangle, centred at (60, 60), (320, 60), (320, 240) and (60, 240); links 1-2, 2-3,
// 3-4, 4-1 and the diagonal 1-3. Nodes 1 and 3 meet three links each, so the walk runs from 1
// to 3: 1 2 3 4 1 3.
constexpr int kLeft = 440;
constexpr int kTop = 210;
const int kCentres[4][2] = {{60, 60}, {320, 60}, {320, 240}, {60, 240}};

std::string Node(const std::string& name, int x, int y) {
    return "<object name='" + name + "'><object-state name='s' image='node' x='" + std::to_string(x) +
           "' y='" + std::to_string(y) + "'/></object>";
}

class NetworkPuzzleTest : public MinigameFixture {
protected:
    // The board with its script's commands after the first; the node entities "n1" to "n4".
    void Board(const std::string& commands, const std::string& first = "done='frame' node='1' reset='spot'",
               const std::string& cord = "cord") {
        AddImage("node", 160, 40, 0xFF20A040u);
        mAssets.replace(mAssets.find("<image name='node' path='images'/>"), 34,
                        "<image name='node' path='images' cols='4'/>");
        AddImage("cord", 20, 4, 0xFFFFFFFFu);
        for (const char* button : {"ButtonUp", "ButtonOver", "ButtonDisabled"})
            AddImage(button, 60, 20, 0xFF808080u);
        Content(
            "<scene name='nets' minigame='network-puzzle' background='bg' auto-start='true'>" +
                Node("n1", 40, 40) + Node("n2", 300, 40) + Node("n3", 300, 220) + Node("n4", 40, 220) +
                "<object name='l1'><object-state name='s' image='" + cord +
                "' x='0' y='0'/></object><object name='l0'><object-state name='s' image='nothing'/></object>"
                "<object name='spot'><object-state name='s' image='dot' x='170' y='262'/></object>"
                "<object name='gate'><object-state name='shut' image='red' x='150' y='100'/></object>"
                "</scene>",
            "<minigame name='nets' pause='5' " + first + ">" + commands + "</minigame>",
            "<animation name='node_back'><pause time='3'/><signal message='node-reset'/></animation>"
            "<animation name='node_twice'><signal message='node-reset'/><signal message='node-reset'/>"
            "</animation><animation name='gate_open'><persist/></animation>");
    }
    static std::string Square() {
        return "<node name='n1' animation='node_back'/><node name='n2' animation='node_back'/>"
               "<node name='n3' animation='node_back'/><node name='n4' animation='node_back'/>"
               "<link name='l1' node1='1' node2='2'/><link name='l1' node1='2' node2='3'/>"
               "<link name='l1' node1='3' node2='4'/><link name='l1' node1='4' node2='1'/>"
               "<link name='l1' node1='1' node2='3'/><door name='gate' animation='gate_open'/>";
    }
    NetworkPuzzle* Open() { return dynamic_cast<NetworkPuzzle*>(Popup("nets")); }
    void ClickNode(int node) { Click(kLeft + kCentres[node - 1][0], kTop + kCentres[node - 1][1]); }
    static int Frame(const NetworkPuzzle* puzzle, int node) {
        return puzzle->GetNodes()[static_cast<size_t>(node - 1)].mWidget.Get()->mImageStrip.frame;
    }
    static std::vector<bool> Walked(const NetworkPuzzle* puzzle) {
        std::vector<bool> walked;
        for (const NetworkLink& link : puzzle->GetLinks())
            walked.push_back(link.mWalked);
        return walked;
    }
    AnimationWidget* Gate(Minigame* puzzle) { return puzzle->FindObject("gate")->GetObjectWidget(); }
};

} // namespace

TEST(NetworkLinks, TheFirstLinkJoiningTwoNodesEitherWayIsFound) {
    std::vector<NetworkLink> links(4);
    const int ends[4][2] = {{0, 1}, {2, 1}, {1, 0}, {3, 3}};
    for (size_t k = 0; k < links.size(); ++k) {
        links[k].mFirst = ends[k][0];
        links[k].mSecond = ends[k][1];
    }
    const struct {
        int a, b, link;
    } cases[] = {{0, 1, 0}, {1, 0, 0}, {1, 2, 1}, {2, 1, 1}, {3, 3, 3}, {0, 2, -1}, {0, 0, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(NetworkPuzzle::FindLink(links, c.a, c.b), c.link) << c.a << " " << c.b;
}

TEST_F(NetworkPuzzleTest, WalkingEveryLinkOnceOpensTheGateAndADoneEntitySolvesIt) {
    Board(Square());
    World().mEntityStates["frame"] = {"done", 0};
    NetworkPuzzle* puzzle = Open();
    ASSERT_NE(puzzle, nullptr);
    ASSERT_EQ(puzzle->GetNodes().size(), 4u);
    ASSERT_EQ(puzzle->GetLinks().size(), 5u);
    // The nodes took their entities' places; the reset button the spot's, at its exact x.
    EXPECT_EQ(puzzle->FindObject("n1"), nullptr);
    EXPECT_EQ(puzzle->GetNodes()[2].mWidget.Get()->mX, 300.0f);
    ASSERT_NE(puzzle->GetResetButton(), nullptr);
    EXPECT_EQ(puzzle->GetResetButton()->mX, 170.0f);
    EXPECT_EQ(puzzle->GetResetButton()->mY, 262.0f);
    EXPECT_EQ(puzzle->GetResetButton()->mLabel, "Reset");
    // From node 1: it is current, 2, 4 and 3 are reachable.
    EXPECT_EQ(Frame(puzzle, 1), 1);
    for (int node : {2, 3, 4})
        EXPECT_EQ(Frame(puzzle, node), 2) << node;

    const int walk[] = {2, 3, 4, 1, 3};
    for (size_t step = 0; step < 5; ++step) {
        SCOPED_TRACE(step);
        // A node not joined to the current one changes nothing.
        if (step == 0) {
            ClickNode(1);
            EXPECT_EQ(puzzle->GetCurrentNode(), 0);
        }
        ClickNode(walk[step]);
        Update(2);
        EXPECT_EQ(puzzle->GetCurrentNode(), walk[step] - 1);
        EXPECT_EQ(Frame(puzzle, walk[step]), 1);
    }
    EXPECT_EQ(Walked(puzzle), std::vector<bool>(5, true));
    EXPECT_TRUE(puzzle->IsComplete());
    ASSERT_NE(Gate(puzzle)->mScript, nullptr);
    EXPECT_EQ(Gate(puzzle)->mScript->mName, "gate_open");
    EXPECT_TRUE(puzzle->GetResetButton()->mDisabled);
    for (const NetworkNode& node : puzzle->GetNodes())
        EXPECT_FALSE(node.mWidget.Get()->mMouseVisible);
    EXPECT_TRUE(puzzle->IsSolvePending());
    EXPECT_LE(UpdatesUntilComplete(puzzle), 5);
}

TEST_F(NetworkPuzzleTest, TheGateWaitsForTheDoneEntityWhichLaterRefreshesStillSee) {
    Board("<node name='n1' animation='node_back'/><node name='n2' animation='node_back'/>"
          "<link name='l1' node1='2' node2='1'/><door name='gate' animation='gate_open'/>");
    NetworkPuzzle* puzzle = Open();
    // One link: the far node completes the network at once.
    ClickNode(2);
    EXPECT_TRUE(puzzle->IsComplete());
    Update(20);
    EXPECT_FALSE(puzzle->IsSolvePending());
    World().mEntityStates["frame"] = {"done", 0};
    puzzle->RefreshState();
    EXPECT_TRUE(puzzle->IsSolvePending());
}

TEST_F(NetworkPuzzleTest, AWalkedLinkWalkedAgainResetsOnceEveryNodeHasSignalledOnce) {
    std::string square = Square();
    square.replace(square.find("node_back"), 9, "node_twice");
    Board(square);
    NetworkPuzzle* puzzle = Open();
    ClickNode(2);
    ClickNode(3);
    // Back along the link just walked.
    ClickNode(2);
    EXPECT_EQ(Frame(puzzle, 2), 3);
    EXPECT_TRUE(puzzle->IsResetting());
    EXPECT_TRUE(puzzle->GetResetButton()->mDisabled);
    EXPECT_EQ(Running(puzzle, "node_back").size(), 3u);
    // Node 1 signalled twice at once: that is one node of four.
    Update(1);
    EXPECT_TRUE(puzzle->IsResetting());
    // Clicks still work on the old network meanwhile.
    ClickNode(4);
    EXPECT_EQ(puzzle->GetCurrentNode(), 3);
    Update(4);
    EXPECT_FALSE(puzzle->IsResetting());
    EXPECT_EQ(puzzle->GetCurrentNode(), 0);
    EXPECT_EQ(Walked(puzzle), std::vector<bool>(5, false));
    EXPECT_FALSE(puzzle->GetResetButton()->mDisabled);
    EXPECT_EQ(Frame(puzzle, 1), 1);
    EXPECT_EQ(Frame(puzzle, 2), 2);

    // The reset button resets as well; a late signal afterwards changes nothing.
    ClickNode(2);
    Click(kLeft + 175, kTop + 265);
    EXPECT_TRUE(puzzle->IsResetting());
    Update(5);
    EXPECT_EQ(puzzle->GetCurrentNode(), 0);
    ClickNode(2);
    puzzle->OnAnimationSignal(puzzle->GetNodes()[0].mWidget.Get()->mId, "node-reset");
    EXPECT_EQ(puzzle->GetCurrentNode(), 1);
}

TEST_F(NetworkPuzzleTest, EachLinkIsLaidFromItsFirstNodeToItsSecond) {
    Board(Square(), "done='frame' node='1'", "cord");
    NetworkPuzzle* puzzle = Open();
    // Without a "reset" entity there is no button.
    EXPECT_EQ(puzzle->GetResetButton(), nullptr);
    const struct {
        size_t link;
        float length, angle;
    } cases[] = {
        {0, 260.0f, 0.0f}, {1, 180.0f, -90.0f}, {2, 260.0f, -180.0f}, {4, std::hypot(260.0f, 180.0f), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        DynamicWidget* line = puzzle->GetLinks()[c.link].mWidget.Get();
        const int first = puzzle->GetLinks()[c.link].mFirst;
        EXPECT_FLOAT_EQ(line->mX, static_cast<float>(kCentres[first][0]));
        EXPECT_FLOAT_EQ(line->mY, static_cast<float>(kCentres[first][1] - 2));
        EXPECT_NEAR(line->mScaleX * 20.0f, c.length, 1e-3f);
        EXPECT_FLOAT_EQ(line->mScaleY, 1.0f);
        if (c.link != 4) {
            EXPECT_NEAR(line->mAngle, c.angle, 1e-3f);
        } else {
            EXPECT_NEAR(line->mAngle, -std::atan2(180.0f, 260.0f) * 180.0f / 3.14159265f, 1e-3f);
        }
        EXPECT_FALSE(line->mMouseVisible);
    }
    // A walked link fades in.
    ClickNode(2);
    Update(40);
    EXPECT_FLOAT_EQ(puzzle->GetLinks()[0].mWidget.Get()->mOpacity, 1.0f);
    EXPECT_FLOAT_EQ(puzzle->GetLinks()[1].mWidget.Get()->mOpacity, 0.0f);
}

TEST_F(NetworkPuzzleTest, SavedWordsComeBackOnlyAsAWholeNetworkWithItsCurrentNodeAmongTheNodes) {
    Board(Square());
    const struct {
        MinigameProgress saved;
        int current;
        bool complete;
    } cases[] = {
        {{2, 1, 1, 0, 0, 0}, 2, false}, {{2, 1, 1, 0, 0}, 0, false},
        {{7, 1, 1, 0, 0, 0}, 0, false}, {{0xFFFFFFFFu, 1, 1, 0, 0, 0}, 0, false},
        {{2, 1, 1, 1, 1, 1}, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved.size() * 100 + c.saved[0]);
        World().mMinigames["nets"] = c.saved;
        NetworkPuzzle* puzzle = Open();
        EXPECT_EQ(puzzle->GetCurrentNode(), c.current);
        EXPECT_EQ(puzzle->IsComplete(), c.complete);
        EXPECT_EQ(Running(puzzle->FindObject("gate"), "gate_open").size(), c.complete ? 1u : 0u);
        EXPECT_FALSE(puzzle->IsSolvePending());
        puzzle->SaveProgress();
        if (c.current != 0) {
            EXPECT_EQ(puzzle->GetProgress(), c.saved);
        }
        mScreens.Remove();
        Update();
    }
    // Complete and done: reported at the end of Setup, so it finishes after its pause.
    World().mMinigames["nets"] = {2, 1, 1, 1, 1, 1};
    World().mEntityStates["frame"] = {"done", 0};
    NetworkPuzzle* puzzle = Open();
    EXPECT_TRUE(puzzle->IsSolvePending());
    EXPECT_EQ(UpdatesUntilComplete(puzzle), 5);
}

TEST_F(NetworkPuzzleTest, FaultyCommandsLeaveAPlayableNetwork) {
    // Node 2's entity is missing: it keeps its number, so link 1-3 joins n1 and n3. Links to node
    // 5 and 0 are dropped; a link without a picture is not stretched; the start is outside.
    Board("<node name='n1' animation='node_back'/><node name='gone' animation='node_back'/>"
          "<link name='l1' node1='1' node2='3'/><link name='l1' node1='1' node2='5'/>"
          "<link name='l0' node1='3' node2='4'/><link name='l1' node1='0' node2='2'/>"
          "<node name='n3' animation='node_back'/><node name='n4' animation='missing_script'/>",
          "done='frame' node='9' reset='spot'");
    NetworkPuzzle* puzzle = Open();
    ASSERT_EQ(puzzle->GetNodes().size(), 4u);
    EXPECT_EQ(puzzle->GetNodes()[1].mWidget.Get(), nullptr);
    ASSERT_EQ(puzzle->GetLinks().size(), 2u);
    EXPECT_EQ(puzzle->GetLinks()[0].mSecond, 2);
    ASSERT_NE(puzzle->GetLinks()[1].mWidget.Get(), nullptr);
    EXPECT_EQ(puzzle->GetLinks()[1].mWidget.Get()->mScaleX, 1.0f);
    EXPECT_EQ(puzzle->GetCurrentNode(), 0);
    ClickNode(3);
    ClickNode(1);
    // The wrong move's reset does not wait for the node without a widget or a script.
    Update(5);
    EXPECT_FALSE(puzzle->IsResetting());
    EXPECT_EQ(puzzle->GetCurrentNode(), 0);
    ClickNode(3);
    ClickNode(4);
    EXPECT_TRUE(puzzle->IsComplete());
}

namespace {

using minigametest::SampleMinigameFixture;

class SampleNets : public SampleMinigameFixture {
protected:
};

} // namespace

TEST_F(SampleNets, TheQuaysNetFrameOpensTheNetsWhoseWalkFromTheTopFloatMendsThem) {
    const SceneRecord* harbour = FindSceneDefinition("harbour");
    ASSERT_NE(harbour, nullptr);
    const std::atomic<bool> abort{false};
    Assets::LoadAssetSet("harbour", harbour->mStates.front().mPreload, abort);
    // Wren's first words already said: her dialog would take the clicks.
    World().mEntityStates["wren_with_you"].mState = Universe::kGone;
    Host()->AddWidget(new Scene(*harbour));
    Update(10);
    mHost.mCalls.clear();
    Click(80, 450);
    EXPECT_EQ(mHost.mCalls, std::vector<std::string>{"popup 2 harbour_nets"});
    EXPECT_EQ(Entry("net_frame").mState, "done");

    for (const char* script : {"mg_net_float_reset", "mg_nets_latch_lift"})
        EXPECT_TRUE(SceneItem::IsRunnableScript(script)) << script;
    LoadResources("harbour_nets");
    auto* nets = dynamic_cast<NetworkPuzzle*>(Popup("harbour_nets"));
    ASSERT_NE(nets, nullptr);
    ASSERT_EQ(nets->GetState(), kMinigamePlaying);
    ASSERT_EQ(nets->GetNodes().size(), 6u);
    ASSERT_EQ(nets->GetLinks().size(), 7u);
    ASSERT_NE(nets->GetResetButton(), nullptr);
    Update(30);
    Picture("harbour_nets");
    // The test's popup centres the 800 x 520 frame at (240, 100); the floats' centres, 1 to 6.
    const int floats[6][2] = {{150, 174}, {400, 134}, {650, 174}, {650, 354}, {400, 394}, {150, 354}};
    // A wrong move first: back along the first cord, and the net resets.
    Click(240 + 150, 100 + 174);
    Click(240 + 400, 100 + 134);
    Update(40);
    EXPECT_EQ(nets->GetCurrentNode(), 1);
    EXPECT_FALSE(nets->IsResetting());
    for (int node : {1, 6, 5, 4, 3, 2, 5}) {
        Click(240 + floats[node - 1][0], 100 + floats[node - 1][1]);
        Update(10);
        EXPECT_EQ(nets->GetCurrentNode(), node - 1);
    }
    Update(20);
    Picture("harbour_nets_mended");
    EXPECT_TRUE(nets->IsComplete());
    EXPECT_EQ(UpdatesUntilComplete(nets), 80 - 30);
    mScreens.EndClose();
    EXPECT_EQ(Entry("net_frame").mState, "mended");
}
