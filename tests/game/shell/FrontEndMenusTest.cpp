// The front-end menus: the links of the ambient menus against fakes for what they open, the
// menus' script words, the difficulty chooser's pair of boxes and its ways of closing, and
// the credits' values.

#include "engine/ConfirmMenu.h"
#include "engine/Localization.h"
#include "engine/Transition.h"
#include "framework/Checkbox.h"
#include "game/shell/AmbientSceneMenu.h"
#include "game/shell/ChooseDifficultyMenu.h"
#include "game/shell/CreditsMenu.h"
#include "game/shell/MainMenu.h"
#include "game/shell/MyBoard.h"
#include "game/shell/OptionsMenu.h"
#include "game/shell/PlayerSelectMenu.h"
#include "game/shell/SceneMenu.h"
#include "tests/game/shell/FrontEndTestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Compares addresses and never looks inside the menu, so a test may ask about one that has already
// been closed.
bool Registered(const TestGameApplication& app, const Menu* menu) {
    return std::find(app.mRegisteredMenus.begin(), app.mRegisteredMenus.end(), menu) !=
           app.mRegisteredMenus.end();
}

// Closes every menu and lets them go, as a fresh start for the next case.
void CloseAll(TestGameApplication& app) {
    app.QueueMenusForClosing();
    app.CloseQueuedMenus();
    app.Step();
}

// A board as the title screen leaves it, its first main menu already closed again.
MyBoard* MakeBoard(TestGameApplication& app) {
    app.CreateBoard();
    CloseAll(app);
    return GetMyBoard();
}

} // namespace

TEST(AmbientSceneMenu, EachLinkOpensItsMenuAndClosesThisOneOnlyWhenItLeaves) {
    TestGameApplication app("links");
    app.Profiles({"Ann"}, 0);
    // A difficulty already chosen lets "play" go straight to the game; at -1 it would open the
    // chooser first, as the next test shows.
    gCurrentPlayerState->mExpert = 0;
    ASSERT_NE(MakeBoard(app), nullptr);

    enum Installed { kGame, kFakes, kFakesMakingNone };
    struct Case {
        const char* action;
        Installed installed; // the game's own menus and no host, or fakes for the host and menus
        const char* opened;
        bool closes;
    };
    // "options" and "player-select-link" appear under all three setups, because whether the menu
    // closes depends on what could be opened as well as on the link. The quit and options menus
    // open over this one, so it stays registered.
    const Case cases[] = {
        {"credits", kGame, "credits", true},
        {"mainmenu", kGame, "main", true},
        {"quit", kGame, "quit", false},
        {"options", kFakes, "options", false},
        {"player-select-link", kFakes, "player-select", true},
        {"play", kFakes, "host", true},
        {"url", kGame, "", false},
        {"no-such-link", kGame, "", false},
        {"options", kGame, "options-menu", false},
        {"player-select-link", kGame, "player-select-menu", true},
        // With nothing to open, the menu stays where it is.
        {"options", kFakesMakingNone, "", false},
        {"player-select-link", kFakesMakingNone, "", false},
        // The game's own in-game host.
        {"play", kGame, "scene menu", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.installed));
        // Made afresh for each row and destroyed at the end of the loop body, after CloseAll has
        // closed the menus they produced.
        std::unique_ptr<FakeInGameHost> host;
        std::unique_ptr<FakeFrontEndMenus> menus;
        if (c.installed != kGame) {
            host = std::make_unique<FakeInGameHost>();
            menus = std::make_unique<FakeFrontEndMenus>();
            // Under kFakesMakingNone the fake factory is installed but makes nothing, which
            // differs from kGame, where no fake is installed and the game's own menus appear.
            menus->mCanMake = c.installed == kFakes;
        }
        // The rows share one profile, so a clock started by an earlier "play" row would otherwise
        // still read 1 here.
        gCurrentPlayerState->mPlayTime.mStarted = 0;
        auto* menu = new AmbientSceneMenu("");
        app.ShowMenu(menu);
        menu->HandleButtonAction(c.action, "ftp://example.invalid/", 0);

        std::string opened;
        // Names whatever is registered besides the menu under test and transitions. It stays empty
        // if nothing opened, and an unforeseen menu becomes "another", which matches no row and so
        // fails the comparison.
        for (Menu* other : app.mRegisteredMenus) {
            if (other == menu || dynamic_cast<Transition*>(other)) continue;
            if (dynamic_cast<CreditsMenu*>(other))
                opened = "credits";
            else if (dynamic_cast<MainMenu*>(other))
                opened = "main";
            else if (dynamic_cast<ConfirmQuitMenu*>(other))
                opened = "quit";
            else if (dynamic_cast<FakeSceneMenu*>(other))
                opened = "host";
            else if (dynamic_cast<SceneMenu*>(other))
                opened = "scene menu";
            else if (dynamic_cast<OptionsMenu*>(other))
                opened = "options-menu";
            else if (dynamic_cast<PlayerSelectMenu*>(other))
                opened = "player-select-menu";
            else if (auto* fake = dynamic_cast<FakeMenuKind*>(other))
                opened = fake->mKind;
            else
                opened = "another";
        }
        EXPECT_EQ(opened, c.opened);
        if (std::string(c.action) == "url") {
            EXPECT_EQ(app.mLastUrl, "ftp://example.invalid/");
        }
        // By now the menu may have gone, so it is looked up by address only.
        EXPECT_EQ(!Registered(app, menu), c.closes);
        // Entering the game starts the profile's clock.
        const std::string opens = c.opened;
        EXPECT_EQ(gCurrentPlayerState->mPlayTime.mStarted, opens == "host" || opens == "scene menu" ? 1 : 0);
        CloseAll(app);
    }
}

TEST(AmbientSceneMenu, PlayResetsABeatenGameAndTheChoosersCloseEntersItClosingEveryMenu) {
    TestGameApplication app("play-chooser");
    app.Profiles({"Ann"}, 0);
    // This reference is kept through both rounds, so the reset has to clear the universe in place;
    // the address check after "play" confirms that the current universe is still this one.
    Universe& universe = gCurrentPlayerState->mUniverses[0];
    universe.mBeat = true;
    universe.mScene = "cellar";
    universe.mInventory["lens"] = 1;
    MakeBoard(app);
    FakeInGameHost host;

    // The round without a host comes first and leaves the main menu standing until CloseAll, so
    // the second round starts with no menus and can expect exactly one at its end.
    for (bool hostAvailable : {false, true}) {
        SCOPED_TRACE(hostAvailable ? "with a host" : "without a host");
        host.mCanMake = hostAvailable;
        // -1 stands for no choice yet, which is what makes "play" bring up the chooser. It is set
        // again in each round because opening the chooser turns it into 0.
        gCurrentPlayerState->mExpert = -1;
        auto* main = new MainMenu();
        app.ShowMenu(main);
        main->HandleButtonAction("play", "", 0);
        // Reset before the chooser, which pre-sets casual; the main menu stays under it.
        EXPECT_EQ(universe, Universe());
        EXPECT_EQ(gCurrentUniverse, &universe);
        EXPECT_EQ(gCurrentPlayerState->mExpert, 0);
        auto* chooser = app.FindMenu<ChooseDifficultyMenu>();
        ASSERT_NE(chooser, nullptr);
        EXPECT_TRUE(chooser->mForNewGame);
        EXPECT_TRUE(Registered(app, main));

        // Closing the chooser accepts the pre-set casual difficulty and goes on to enter the game,
        // because this chooser was opened for a new game.
        chooser->HandleButtonAction("close", "", 0);
        if (hostAvailable) {
            // Every menu open went; the host came after.
            EXPECT_EQ(app.mRegisteredMenus.size(), 1u);
            EXPECT_NE(app.FindMenu<FakeSceneMenu>(), nullptr);
            EXPECT_EQ(gCurrentPlayerState->mPlayTime.mStarted, 1);
        } else {
            // Only the chooser goes: the player is back on the main menu.
            for (int i = 0; i < 100 && Registered(app, chooser); ++i)
                app.Step();
            // Without a host the chooser takes some steps to leave, so the loop above waits for
            // it, but gives up after 100 so that a stuck menu fails here instead of hanging the
            // test.
            EXPECT_FALSE(Registered(app, chooser));
            EXPECT_TRUE(Registered(app, main));
            EXPECT_EQ(app.FindMenu<FakeSceneMenu>(), nullptr);
        }
        CloseAll(app);
        // The reset cleared this flag, and without it the next round would have no beaten game to
        // reset.
        universe.mBeat = true;
    }
}

TEST(AmbientSceneMenu, TheSceneWordPutsAMouselessBackdropBehindTheMenuAndKeepsTheResumeScene) {
    TestGameApplication app("scene-word");
    FakeBackdrops backdrops;
    // The panel comes before both scenes, so a backdrop merely appended to the children would end
    // up in front of it. "nowhere" has no definition and tests the null record.
    StoreTestScripts(app.mFolder, "<animation name='s'><add-rect id='panel' width='10' height='10'/>"
                                  "<scene name='main_menu'/><scene name='nowhere'/></animation>");
    gSceneDefinitions.push_back(SceneRecord{"main_menu", {}, {}});

    for (bool profile : {true, false}) {
        SCOPED_TRACE(profile ? "with a profile" : "without a profile");
        if (profile) {
            app.Profiles({"Ann"}, 0);
            // The resume scene sits in universe 0 while universe 1 is current. Showing the menu
            // must switch back to 0 without overwriting "harbour" with "main_menu".
            gCurrentPlayerState->mUniverseIndex = 1;
            gCurrentPlayerState->mUniverses[0].mScene = "harbour";
        } else {
            ProfileManager::ClearProfiles();
        }
        // The fake gathers records and widgets across rounds, so the counts below hold only if it
        // starts empty.
        backdrops.mRecords.clear();
        backdrops.mMade.clear();
        auto* menu = new AmbientSceneMenu("s");
        app.ShowMenu(menu);
        EXPECT_EQ(backdrops.mRecords, (std::vector<const SceneRecord*>{&gSceneDefinitions[0], nullptr}));
        ASSERT_EQ(backdrops.mMade.size(), 2u);
        for (Widget* backdrop : backdrops.mMade) {
            EXPECT_EQ(backdrop->mParent, menu);
            // Masking first means that other flags in the remove mask don't affect the result;
            // only the mouse bit has to be set.
            EXPECT_EQ(backdrop->mFlagsRemoveMask & kWidgetFlagMouse, kWidgetFlagMouse);
        }
        // Behind the panel the script added before them.
        EXPECT_NE(menu->mChildren.back(), backdrops.mMade[0]);
        EXPECT_NE(menu->mChildren.back(), backdrops.mMade[1]);
        if (profile) {
            EXPECT_EQ(gCurrentPlayerState->mUniverseIndex, 0);
            EXPECT_EQ(gCurrentUniverse->mScene, "harbour");
        }
        // The count is 1 although two backdrops were made, and it falls to 0 only after the menu
        // is removed and a step has run.
        EXPECT_EQ(AmbientSceneMenu::LiveBackdrops(), 1);
        menu->Remove();
        app.Step();
        EXPECT_EQ(AmbientSceneMenu::LiveBackdrops(), 0);
    }
    // The scene definitions are global and would otherwise outlast this test.
    ClearScenes();
}

TEST(AmbientSceneMenu, ChooseDifficultyWaitsForTheChooserThenTheScriptGoesOn) {
    TestGameApplication app("choose-word");
    app.Profiles({"Ann"}, 0);
    // A difficulty is already set, yet the script word still opens the chooser, unlike "play",
    // which then skips it.
    gCurrentPlayerState->mExpert = 1;
    StoreTestScripts(app.mFolder, "<animation name='s'><choose-difficulty/><define after='1'/></animation>");
    auto* menu = new AmbientSceneMenu("s");
    app.ShowMenu(menu);
    auto* chooser = app.FindMenu<ChooseDifficultyMenu>();
    ASSERT_NE(chooser, nullptr);
    EXPECT_FALSE(chooser->mForNewGame);
    EXPECT_EQ(menu->mNoticeMenu, chooser);
    EXPECT_EQ(gCurrentPlayerState->mExpert, 1); // a choice made stays
    // The define would run in these steps if the script weren't held by the open chooser. The
    // check uses count because indexing the map would itself create the entry.
    app.Steps(3);
    EXPECT_EQ(menu->mVariables.count("after"), 0u);

    chooser->HandleButtonAction("close", "", 0);
    for (int i = 0; i < 100 && Registered(app, chooser); ++i)
        app.Step();
    EXPECT_FALSE(Registered(app, chooser));
    EXPECT_TRUE(Registered(app, menu));
    // Closing the chooser releases the script, which then reaches its define while the menu stays
    // open.
    EXPECT_EQ(menu->mVariables["after"], "1");
}

TEST(ChooseDifficultyMenu, TheTwoBoxesActAsAPairAndSetTheDifficulty) {
    TestGameApplication app("checkboxes");
    app.Profiles({"Ann"}, 0);
    StoreTestScripts(app.mFolder,
                     "<animation name='choose_difficulty_menu'>"
                     "<checkbox x='10' y='20' mode='casual'/><checkbox x='10' y='60' mode='expert'/>"
                     "</animation>");
    struct Opening {
        int difficulty;
        bool casualChecked;
    };
    // An unset difficulty of -1 opens with casual checked and is stored as 0 at once; 0 and 1 are
    // shown and kept as they are.
    for (const Opening& opening : {Opening{-1, true}, Opening{0, true}, Opening{1, false}}) {
        SCOPED_TRACE(opening.difficulty);
        gCurrentPlayerState->mExpert = opening.difficulty;
        auto* chooser = new ChooseDifficultyMenu(false);
        app.ShowMenu(chooser);
        ASSERT_NE(chooser->mCasualBox, nullptr);
        ASSERT_NE(chooser->mExpertBox, nullptr);
        EXPECT_EQ(chooser->mCasualBox->mChecked, opening.casualChecked);
        EXPECT_EQ(chooser->mExpertBox->mChecked, !opening.casualChecked);
        EXPECT_EQ(gCurrentPlayerState->mExpert, opening.difficulty < 0 ? 0 : opening.difficulty);
        CloseAll(app);
    }

    auto* chooser = new ChooseDifficultyMenu(false);
    app.ShowMenu(chooser);
    // The script puts the expert box at y 60 and the casual one at y 20, so this shows that the
    // boxes were matched by their mode.
    EXPECT_EQ(static_cast<int>(chooser->mExpertBox->mY), 60);
    struct Click {
        bool expertBox;
        bool checked;
        bool otherAfter;
        int difficulty;
    };
    // The clicks build on each other. The chooser opens at 1 from the last opening, so the first
    // click re-checks a checked box and changes nothing. Unchecking expert then checks casual and
    // gives 0, unchecking casual gives 1, and checking casual gives 0 again. One box is therefore
    // checked after each click.
    for (const Click& click : {Click{true, true, false, 1}, Click{true, false, true, 0},
                               Click{false, false, true, 1}, Click{false, true, false, 0}}) {
        Checkbox* box = click.expertBox ? chooser->mExpertBox : chooser->mCasualBox;
        Checkbox* other = click.expertBox ? chooser->mCasualBox : chooser->mExpertBox;
        box->SetChecked(click.checked, true);
        EXPECT_EQ(other->mChecked, click.otherAfter);
        EXPECT_EQ(gCurrentPlayerState->mExpert, click.difficulty);
    }
}

TEST(CreditsMenu, SaveTheProfilesAndShowThePlayTimeAndVersionEvenForAHostileText) {
    TestGameApplication app("credits");
    app.Profiles({"Ann"}, 0);
    gCurrentPlayerState->mPlayTime = {1, 3, 7, 4200};
    gLocalizedTexts["elapsed_time"] = "Played %d h %02d min";
    {
        std::unique_ptr<CreditsMenu> credits(new CreditsMenu());
        // The %02d pads the 7 minutes to 07, while the hours go in unpadded.
        EXPECT_EQ(credits->mVariables["time"], "Played 3 h 07 min");
        EXPECT_EQ(credits->mVariables["version"], "v1.0");
    }
    // Building the menu was enough to save: nothing here shows it or writes the profiles
    // explicitly.
    EXPECT_NE(ReadTestFile(app.ProfilesFile()).find("hours=\"3\" minutes=\"7\""), std::string::npos);

    // As a printf format, %s would read the hour number as a pointer and %n would write through
    // one. The expected result is the text itself, unformatted.
    gLocalizedTexts["elapsed_time"] = "%s%n";
    std::unique_ptr<CreditsMenu> hostile(new CreditsMenu());
    EXPECT_EQ(hostile->mVariables["time"], "%s%n");
}
