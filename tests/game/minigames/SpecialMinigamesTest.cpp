// The three minigames without a puzzle of their own: the inventory puzzle (done as soon as its
// items have set it to "start"), the scene portal (then the next scene) and the interpreter
// minigame (its script runs; its end leads to a scene or, for "credits", ends the game), and
// the interpreter's resource collector.
#include "engine/Menu.h"
#include "game/minigames/InterpreterMinigame.h"
#include "game/minigames/ScenePortal.h"
#include "game/shell/CreditsMenu.h"
#include "game/shell/MinigameResources.h"
#include "tests/game/minigames/MinigameTestSupport.h"

namespace {

using minigametest::Lever;
using minigametest::MinigameFixture;

constexpr int kPopupX = 440;
constexpr int kPopupY = 210;

} // namespace

TEST_F(MinigameFixture, AnInventoryPuzzleCompletesOnceItsItemsHaveStartedItAndIsNeverSkippable) {
    Content("<scene name='chest' minigame='inv-puzzle' background='bg'><effect name='lid' state='open'/>"
            "<object name='clasp'><object-state name='rusty' image='red'>"
            "<interaction inventory='key' action='x' action-type='42'><effect name='chest' state='start'/>"
            "</interaction></object-state></object></scene>",
            "<minigame name='chest' pause='4'/>");
    Minigame* chest = Popup("chest");
    EXPECT_EQ(chest->GetState(), kMinigameIdle);
    EXPECT_FALSE(Drop(kPopupX + 50, kPopupY + 50, "rope"));
    EXPECT_EQ(chest->GetState(), kMinigameIdle);
    EXPECT_TRUE(Drop(kPopupX + 50, kPopupY + 50, "key"));
    EXPECT_EQ(chest->GetState(), kMinigamePlaying);
    EXPECT_TRUE(chest->IsSolvePending());
    EXPECT_EQ(UpdatesUntilComplete(chest), 4);
    for (bool enabled : mHud.mEnableCalls)
        EXPECT_FALSE(enabled);
    ASSERT_EQ(mScreens.mCloses.size(), 1u);
    mScreens.EndClose();
    EXPECT_EQ(Entry("lid").mState, "open");
    Update();
    EXPECT_EQ(World().mMinigames.at("chest"), MinigameProgress{});
}

TEST_F(MinigameFixture, AScenePortalLeavesForItsSceneOnceCompleteAndShowsNoNextMinigame) {
    Content("<scene name='ladder' minigame='scene-portal' background='bg' next-minigame='chest'>" +
                Lever("hook", "ladder", "start") +
                "<effect name='hatch' state='down'/></scene>"
                "<scene name='chest' minigame='inv-puzzle' auto-start='true'/>",
            "<minigame name='ladder' pause='2' next-scene='attic' transition='climb'/>");
    auto* portal = dynamic_cast<ScenePortal*>(Popup("ladder"));
    ASSERT_NE(portal, nullptr);
    EXPECT_FALSE(portal->IsSkippable());
    Click(kPopupX + 50, kPopupY + 50);
    EXPECT_EQ(portal->GetNextScene(), "attic");
    EXPECT_EQ(portal->GetTransition(), "climb");
    EXPECT_TRUE(mHost.mCalls.empty());
    const WeakWidget<Minigame> alive = Watch(portal);
    EXPECT_EQ(UpdatesUntilComplete(portal), 2);
    // Gone from its screen; the host loads the scene, whose load saves the universe at once:
    // the effects are in it already, not left to the screen's close.
    EXPECT_EQ(alive.Get(), nullptr);
    EXPECT_EQ(mHost.mCalls, std::vector<std::string>{"load attic climb"});
    EXPECT_EQ(GetCurrentMinigame(), nullptr);
    ASSERT_EQ(mScreens.mCloses.size(), 1u);
    EXPECT_EQ(mScreens.mCloses[0], nullptr);
    EXPECT_EQ(Entry("hatch").mState, "down");
    mScreens.EndClose();
    EXPECT_EQ(Entry("hatch").mState, "down");
    EXPECT_EQ(Entry("chest").mState, "-");
}

TEST_F(MinigameFixture, AnInterpreterRunsItsScriptAndOnceStartedItsEndLeadsToTheNextScene) {
    Content("<scene name='cut' minigame='interpreter' auto-start='true'><effect name='seen' "
            "state='yes'/></scene>",
            "<minigame name='cut' next-scene='harbour' transition='fade' unless='1'>"
            "<scene-music name='dusk'/><add id='note' image='dot'/><signal message='hide-hud'/>"
            "<click pause='3'/><pause time='4'/></minigame>");
    auto* cut = dynamic_cast<InterpreterMinigame*>(Popup("cut"));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->GetNextScene(), "harbour");
    EXPECT_EQ(cut->GetTransition(), "fade");
    // The script ran up to its click: the music word went to the host, the language's words ran.
    EXPECT_EQ(mHost.mCalls, std::vector<std::string>{"music dusk"});
    EXPECT_EQ(cut->mObjects.count("note"), 1u);
    EXPECT_EQ(cut->GetState(), kMinigamePlaying);
    EXPECT_FALSE(mHud.mVisible);
    EXPECT_FALSE(mHud.mEnabled);
    DynamicWidget* overlay = cut->GetOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->mParent, mScreens.Container());
    EXPECT_EQ(overlay->mZOrder, OverlayAnimation::kOnTop);
    EXPECT_EQ(cut->mObjects.at("overlay"), overlay);

    // It waits for the player; the pause is that of the command it waited on when it started.
    Update(20);
    EXPECT_EQ(cut->GetState(), kMinigamePlaying);
    Click(kPopupX + 200, kPopupY + 150);
    Update(4);
    EXPECT_TRUE(cut->IsFinished());
    EXPECT_EQ(cut->GetPauseTicks(), 3);
    const WeakWidget<Minigame> alive = Watch(cut);
    EXPECT_EQ(UpdatesUntilComplete(cut), 3);
    EXPECT_EQ(alive.Get(), nullptr);
    EXPECT_EQ(mHost.mCalls.back(), "load harbour fade");
    EXPECT_EQ(Entry("seen").mState, "yes");
    EXPECT_TRUE(mHud.mVisible);
    for (Widget* child : mScreens.Container()->mChildren)
        EXPECT_NE(child->mZOrder, OverlayAnimation::kOnTop);
}

TEST_F(MinigameFixture, AnInterpreterWhoseScriptEndsBeforeItStartsIsNeverCounted) {
    // Run out, or ended by the script's own "stop".
    Content("<scene name='early' minigame='interpreter' next-minigame='other'/>"
            "<scene name='stopped' minigame='interpreter'/><scene name='other' minigame='inv-puzzle'/>",
            "<minigame name='early' next-scene='cellar'><scene-music name='m'/></minigame>"
            "<minigame name='stopped' next-scene='harbour'><stop/><click/></minigame>");
    for (const char* name : {"stopped", "early"}) {
        SCOPED_TRACE(name);
        Minigame* minigame = Popup(name);
        EXPECT_TRUE(minigame->IsFinished());
        World().mEntityStates[name] = {"start", 0};
        minigame->RefreshState();
        EXPECT_EQ(minigame->GetState(), kMinigamePlaying);
        Update(30);
        EXPECT_EQ(minigame->GetState(), kMinigamePlaying);
        EXPECT_FALSE(minigame->IsSolvePending());
    }
    // Finished by other means it still leaves for its scene, not for a next minigame.
    GetCurrentMinigame()->FinishMinigame();
    EXPECT_EQ(mHost.mCalls.back(), "load cellar ");
    EXPECT_EQ(GetCurrentMinigame(), nullptr);
    EXPECT_EQ(mScreens.mCloses.size(), 1u);
}

TEST_F(MinigameFixture, TheEndingBeatsThePlayThroughKeepsTheBestTimeAndShowsTheCredits) {
    Content("<scene name='ending' minigame='interpreter' auto-start='true'/>",
            "<minigame name='ending' next-scene='credits'><pause time='2'/></minigame>");
    const struct {
        int universe;
        int best;
        int bestAfter;
        bool profileBeat;
    } cases[] = {{0, 0, 65, true}, {0, 30, 30, true}, {0, 100, 65, true}, {1, 0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.universe) + " " + std::to_string(c.best));
        mPlayer.SelectUniverse(c.universe);
        mPlayer.mBeat = false;
        mPlayer.mBestTime = c.best;
        Universe& universe = mPlayer.mUniverses[c.universe];
        universe = Universe();
        universe.mHours = 1;
        universe.mMinutes = 5;
        // The in-game host is a menu shown as a dialog.
        auto* host = new Menu(nullptr, false, false);
        host->Resize(0, 0, 1280, 720);
        mApp->ShowMenu(host);
        WeakWidget<Menu> hostAlive;
        hostAlive.Set(host);
        auto* ending = dynamic_cast<InterpreterMinigame*>(
            GetMinigameFactory()->CreateMinigame(*FindMinigameScene("ending")));
        ASSERT_NE(ending, nullptr);
        host->AddWidget(ending);
        EXPECT_GT(UpdatesUntilComplete(ending), 0);
        Update();
        EXPECT_TRUE(universe.mBeat);
        EXPECT_EQ(mPlayer.mBeat, c.profileBeat);
        EXPECT_EQ(mPlayer.mBestTime, c.bestAfter);
        EXPECT_EQ(hostAlive.Get(), nullptr);
        int credits = 0;
        for (Widget* dialog : mApp->mDialogList)
            credits += dynamic_cast<CreditsMenu*>(dialog) != nullptr ? 1 : 0;
        EXPECT_EQ(credits, 1);
        for (Widget* dialog : std::vector<Widget*>(mApp->mDialogList.begin(), mApp->mDialogList.end()))
            dynamic_cast<Menu*>(dialog)->Remove();
        Update();
    }
}

TEST_F(MinigameFixture, TheInterpretersResourcesAreItsCommandsItsFolderAndItsTransitionsScript) {
    mGameAssets = "<game><dynamic path='images/cut'/><image name='cut_a' path='images/cut'/>"
                  "<image name='cut_b' path='images/cut'/><dynamic path='images/far'/>"
                  "<image name='far_a' path='images/far'/><image name='far_b' path='images/far'/></game>";
    Content("<scene name='cut' minigame='interpreter' background='bg'/>"
            "<scene name='bare' minigame='interpreter'/>",
            "<minigame name='cut' folder='cut' transition='fade'><add id='a' image='far_a'/></minigame>"
            "<minigame name='bare' folder='' transition='nothing'/>",
            "<animation name='fade'><add id='s' image='far_b'/></animation>");
    AssetTables out;
    CollectCommandResources(FindMinigameScript("cut")->mCommands, 0, out);
    EXPECT_EQ(out.mImages, (std::set<std::string>{"cut_a", "cut_b", "far_a", "far_b"}));
    // An empty folder is in every path and names nothing; a transition without a script adds nothing.
    AssetTables bare;
    CollectCommandResources(FindMinigameScript("bare")->mCommands, 0, bare);
    CollectCommandResources({}, 0, bare);
    EXPECT_TRUE(bare.mImages.empty());
    // The game collects them for its interpreter minigames, with the record's picture (only
    // the deferred pictures are named: the others are loaded for good).
    AssetTables target;
    CollectMinigameResources(*FindMinigameScript("cut"), target);
    EXPECT_EQ(target.mImages, (std::set<std::string>{"bg", "cut_a", "cut_b", "far_a", "far_b"}));
}
