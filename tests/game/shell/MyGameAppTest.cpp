// The game application: its load sequence, typed codes, script values and buttons, and what
// its exit leaves of "profiles.xml".

#include "game/shell/MyGameApp.h"

#include "engine/Assets.h"
#include "engine/ConfirmMenu.h"
#include "engine/Localization.h"
#include "engine/ValueReferences.h"
#include "framework/ButtonWidget.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/MainMenu.h"
#include "game/shell/SceneStats.h"
#include "game/shell/SharedWind.h"
#include "tests/game/shell/FrontEndTestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

// A profile file that is valid but not as the game writes it, so any save changes its bytes.
const std::string kHandWritten = "<profiles selected=\"0\">\n"
                                 "  <profile name=\"Ann\"><state expert=\"0\">\n"
                                 "    <universe scene=\"harbour\"/>\n"
                                 "  </state></profile>\n"
                                 "</profiles>\n";

// Builds the text of a "scenes.xml" with one minimal scene for each name and a root count that
// agrees with them. For the single "harbour", that count gives the one loading step expected of
// the scene data.
std::string Scenes(const std::vector<std::string>& names) {
    std::string text = "<scenes count=\"" + std::to_string(names.size()) + "\">";
    for (const std::string& name : names)
        text += "<scene name=\"" + name + "\"><scene-state name=\"only\"/></scene>";
    return text + "</scenes>";
}

} // namespace

TEST(MyGameApp, TheLoadSequenceReadsTheProfilesAndStepsTheBarAlsoForAScreenSaver) {
    for (bool screenSaver : {false, true}) {
        SCOPED_TRACE(screenSaver ? "screen saver" : "game");
        TestGameApplication app(screenSaver ? "load-saver" : "load-game");
        // The mode has to be set before loading, since it decides whether the texts are read.
        app.mScreenSaverMode = screenSaver;
        ASSERT_TRUE(WriteTestFile(app.ProfilesFile(), kHandWritten));
        ASSERT_TRUE(WriteTestFile(app.mFolder + "/properties/localization.xml",
                                  "<localization><id tag=\"k\" value=\"v\"/></localization>"));
        ASSERT_TRUE(WriteTestFile(app.mFolder + "/properties/scenes.xml", Scenes({"harbour"})));
        gLocalizedTexts.clear();
        // The data files are opened relative to the working folder. Declared after the
        // application, this is undone first at the end of each round.
        InFolder in(app.mFolder);
        const int before = app.mLoadingDone;
        // Called directly, the whole sequence runs on the test's own thread and is finished when
        // it returns.
        app.LoadResources();
        // The engine's step, the four of the game and one for the scene element.
        EXPECT_EQ(app.mLoadingDone - before, 6);
        EXPECT_EQ(gProfileTable.mSelected, 0);
        EXPECT_EQ(app.mPlayerName, "Ann");
        ASSERT_NE(FindSceneDefinition("harbour"), nullptr);
        // As a screen saver the application does not read the localization file, so the key
        // answers an empty text. The profiles and scenes above are read in both modes.
        EXPECT_EQ(GetLocalizedString("k"), screenSaver ? "" : "v");
        // The test application does not empty the scene table itself, so the first round's scene
        // would otherwise still be there in the second.
        ClearScenes();
    }
}

TEST(MyGameApp, TypedCodesChangeOnlyTheSelectedProfile) {
    TestGameApplication app("typed-codes");
    for (const char* code :
         {MyGameApp::kUnlockCode, MyGameApp::kInstantHintsCode, MyGameApp::kAcknowledgeCode})
        app.HandleTypedCode(code); // no profile: nothing at all
    EXPECT_TRUE(app.mSounds.empty());
    EXPECT_FALSE(std::filesystem::exists(app.ProfilesFile()));

    app.Profiles({"Ann"}, 0);
    // The reference stays useful throughout because no other profile is selected after this point.
    PlayerState& state = *gCurrentPlayerState;
    app.HandleTypedCode(MyGameApp::kUnlockCode);
    EXPECT_TRUE(state.mBeat);
    // A full deck, four suits of thirteen, each card named by its suit and rank.
    EXPECT_EQ(state.mCards.size(), 52u);
    EXPECT_EQ(state.mCards.count("diamonds_queen"), 1u);
    EXPECT_EQ(state.mCards.count("clubs_10"), 1u);
    EXPECT_EQ(state.mAchievements, (std::set<std::string>{"defeatMurkwardens", "completeset", "noskipping",
                                                          "nohints", "speedrun", "all"}));
    // The whole state is copied, so the comparison after the second code shows that unlocking
    // twice changes nothing. The hint code below is different: it toggles.
    const PlayerState once = state;
    app.HandleTypedCode(MyGameApp::kUnlockCode);
    EXPECT_EQ(state, once);

    app.HandleTypedCode(MyGameApp::kInstantHintsCode);
    EXPECT_TRUE(state.mInstantHints);
    app.HandleTypedCode(MyGameApp::kInstantHintsCode);
    EXPECT_FALSE(state.mInstantHints);

    // The acknowledgement sounds and saves; as a screen saver it sounds and the file stays.
    app.HandleTypedCode(MyGameApp::kAcknowledgeCode);
    EXPECT_EQ(app.mSounds, (std::vector<int>{GetSoundId("ding")}));
    EXPECT_NE(ReadTestFile(app.ProfilesFile()).find("<profile name=\"Ann\">"), std::string::npos);
    // The file is put back to text the game would never write itself, so that any save at all
    // would be seen in its bytes.
    ASSERT_TRUE(WriteTestFile(app.ProfilesFile(), kHandWritten));
    app.mScreenSaverMode = true;
    app.HandleTypedCode(MyGameApp::kAcknowledgeCode);
    EXPECT_EQ(app.mSounds.size(), 2u);
    EXPECT_EQ(ReadTestFile(app.ProfilesFile()), kHandWritten);
    app.mScreenSaverMode = false;
}

TEST(MyGameApp, ReloadingTheTextsForgetsKeysTheFilesNoLongerHold) {
    TestGameApplication app("typed-texts");
    app.Profiles({"Ann"}, 0);
    ASSERT_TRUE(WriteTestFile(app.mFolder + "/properties/localization.xml",
                              "<localization><id tag=\"kept\" value=\"new\"/></localization>"));
    ASSERT_TRUE(WriteTestFile(app.mFolder + "/localization-extras.xml",
                              "<localization><id tag=\"extra\" value=\"x\"/></localization>"));
    // One key is in both the table and the new file, the other only in the table. An update that
    // merely added to the table would leave "gone" behind. The expected result also takes in the
    // extras file, which lies beside "properties/".
    gLocalizedTexts = {{"kept", "old"}, {"gone", "stale"}};
    InFolder in(app.mFolder);
    app.HandleTypedCode(MyGameApp::kReloadTextsCode);
    EXPECT_EQ(gLocalizedTexts, (std::map<std::string, std::string>{{"kept", "new"}, {"extra", "x"}}));
}

TEST(MyGameApp, SceneDataIsReadAgainOnlyWhileNoSceneIsShown) {
    TestGameApplication app("typed-scenes");
    app.Profiles({"Ann"}, 0);
    InFolder in(app.mFolder);
    ASSERT_TRUE(WriteTestFile(app.mFolder + "/properties/scenes.xml", Scenes({"harbour"})));
    { SceneStats scenes(false); }
    // The address is kept to show later that the table was left alone: reading it again could give
    // equal contents at another place.
    const SceneRecord* shown = FindSceneDefinition("harbour");
    ASSERT_NE(shown, nullptr);
    // The file now holds two scenes while the table still holds one, so the table's size tells
    // whether a reload happened.
    ASSERT_TRUE(WriteTestFile(app.mFolder + "/properties/scenes.xml", Scenes({"harbour", "cottage"})));

    // A host and a menu's backdrop point into the tables: they stay as they are.
    FakeInGameHost host;
    host.mExists = true;
    app.HandleTypedCode(MyGameApp::kReloadScenesCode);
    EXPECT_EQ(gSceneDefinitions.size(), 1u);
    EXPECT_EQ(FindSceneDefinition("harbour"), shown);
    // With the host gone, only the menu's backdrop is left to hold the reload back, so the two
    // conditions are tested apart.
    host.mExists = false;
    FakeBackdrops backdrops;
    StoreTestScripts(app.mFolder, "<animation name='backdrop'><scene name='harbour'/></animation>");
    auto* menu = new AmbientSceneMenu("backdrop");
    app.ShowMenu(menu);
    ASSERT_EQ(AmbientSceneMenu::LiveBackdrops(), 1);
    app.HandleTypedCode(MyGameApp::kReloadScenesCode);
    EXPECT_EQ(gSceneDefinitions.size(), 1u);

    menu->Remove();
    // Removing the menu is not enough by itself. The step runs the updates and then the deferred
    // deletions, after which no backdrop is counted as live.
    app.Step();
    ASSERT_EQ(AmbientSceneMenu::LiveBackdrops(), 0);
    // The same code now takes effect, as neither a host nor a backdrop remains.
    app.HandleTypedCode(MyGameApp::kReloadScenesCode);
    EXPECT_EQ(gSceneDefinitions.size(), 2u);
    EXPECT_NE(FindSceneDefinition("cottage"), nullptr);
    ClearScenes();
}

TEST(MyGameApp, ScriptValuesAndTheMusicPause) {
    TestGameApplication app("script-values");
    // Without a selected profile there is no state to ask, and the value is -1 rather than a
    // setting of 0 or 1.
    EXPECT_EQ(app.GetScriptVariable("expert"), "-1"); // before any profile
    app.Profiles({"Ann"}, 0);
    gCurrentPlayerState->mExpert = 1;
    EXPECT_EQ(app.GetScriptVariable("expert"), "1");

    // References that read the live winds, the same at every asking.
    const int speed = std::stoi(app.GetScriptVariable("wind-speed-ptr"));
    const int accumulated = std::stoi(app.GetScriptVariable("wind-accum-ptr"));
    EXPECT_EQ(std::stoi(app.GetScriptVariable("wind-speed-ptr")), speed);
    EXPECT_NE(speed, accumulated);
    // The winds are changed after the references were handed out, so reading the new values shows
    // that they are live. Both numbers are exact in binary, which lets them be compared for
    // equality.
    gSharedWindSpeed = -0.25f;
    gSharedWindAccumulated = 12.5f;
    EXPECT_EQ(ReadFloatReference(speed), -0.25f);
    EXPECT_EQ(ReadFloatReference(accumulated), 12.5f);
    // The winds are globals that outlive this application, so they are put back to rest for later
    // tests.
    gSharedWindSpeed = gSharedWindAccumulated = 0.0f;
    EXPECT_EQ(app.GetScriptVariable("debug"), "0"); // the engine's

    FakeInGameHost host;
    app.PauseMusic();
    app.ResumeMusic();
    EXPECT_EQ(host.mPauses, 1);
    EXPECT_EQ(host.mResumes, 1);
}

TEST(MyGameApp, ACenteredButtonIsABareLabelCentredOnX) {
    TestGameApplication app("centered-button");
    gLocalizedTexts["play_key"] = "Play";
    // The button is not handed to the widget manager here, so the test owns and deletes it.
    std::unique_ptr<ButtonWidget> button(app.CreateCenteredButton(640, 100, "play_key"));
    EXPECT_EQ(button->mLabel, "Play");
    EXPECT_EQ(button->mUpImage, nullptr);
    EXPECT_EQ(button->mOverImage, nullptr);
    EXPECT_EQ(button->mDownImage, nullptr);
    EXPECT_EQ(button->mLabelOffsetY, 0);
    EXPECT_EQ(button->mWrapWidth, -1);
    // Each glyph of the wide font takes 10 pixels, so "Play" is 40 wide and its left edge lies 20
    // to the left of 640. The height of 20 is the font's line height.
    EXPECT_EQ(static_cast<int>(button->mX), 620);
    EXPECT_EQ(static_cast<int>(button->mY), 100);
    EXPECT_EQ(button->mWidth, 40);
    EXPECT_EQ(button->mHeight, 20);
    // An unknown key gives an empty label of no width, and with nothing to centre the button stays
    // at 640.
    std::unique_ptr<ButtonWidget> empty(app.CreateCenteredButton(640, 100, "no_such_key"));
    EXPECT_EQ(empty->mWidth, 0);
    EXPECT_EQ(static_cast<int>(empty->mX), 640);
}

TEST(MyGameApp, TheExitSavesUnlessTheQuitCodeWasTyped) {
    for (bool quitCode : {false, true}) {
        SCOPED_TRACE(quitCode ? "quit code" : "plain exit");
        auto app = std::make_unique<TestGameApplication>(quitCode ? "exit-quit-code" : "exit-plain");
        // The path is copied now because the application no longer exists when the file is read
        // again.
        const std::string path = app->ProfilesFile();
        ASSERT_TRUE(WriteTestFile(path, kHandWritten));
        { ProfileManager profiles; }
        if (quitCode) app->HandleTypedCode(GameApp::kQuitWithoutSavingCode);
        // Destroying the application is the exit, and the save happens within it.
        app.reset();
        const std::string after = ReadTestFile(path);
        if (quitCode) {
            EXPECT_EQ(after, kHandWritten);
        } else {
            // The written file had no "beat" attribute. Its appearance shows that the profile was
            // read and then formatted anew, and not just left in place.
            EXPECT_NE(after, kHandWritten);
            EXPECT_NE(after.find("<profile name=\"Ann\"><state beat=\"0\" expert=\"0\""), std::string::npos);
        }
    }
}

TEST(MyGameApp, AQuitWhileLoadingWaitsForTheWholeProfileTableBeforeSaving) {
    auto app = std::make_unique<TestGameApplication>("exit-loading");
    // As the game writes them, eight profiles with much in them, so reading them takes a
    // while: a save of all of it gives the same bytes, a save of a part does not.
    app->Profiles({"A", "B", "C", "D", "E", "F", "G", "H"}, 2);
    // Eight slots with 4000 entity states each make 32000 entries, with the numbers running 0, 1,
    // 2 in turn.
    for (ProfileSlot& slot : gProfileTable.mSlots)
        for (int i = 0; i < 4000; ++i)
            slot.mState.mUniverses[0].mEntityStates["entity" + std::to_string(i)] = {"open", i % 3};
    // The expected bytes are taken from the full table before it is cleared. From then on, only
    // the loading thread can bring the profiles back.
    const std::string file = ProfileManager::FormatProfiles();
    const std::string path = app->ProfilesFile();
    ASSERT_TRUE(WriteTestFile(path, file));
    ProfileManager::ClearProfiles();

    // This outlives the reset below, so the thread still finds its files relative to this folder
    // while the application waits for it.
    InFolder in(app->mFolder);
    // The bar is measured from its present value, as the steps count up from wherever it stands.
    const int before = app->mLoadingDone;
    app->StartLoadingThread();
    // The bar's third step of the game: the thread reads the scenes and the profiles now.
    while (app->mLoadingDone < before + 3)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    // The destructor has to wait for the thread before it saves. Saving earlier would write only
    // the slots read so far over the complete file.
    app.reset(); // the window closes half-way through the loading thread's work
    EXPECT_EQ(ReadTestFile(path), file);
}

TEST(MyGameApp, TheProfilesHostIsTheApplicationsForItsLife) {
    {
        TestGameApplication app("profile-host");
        // The pointer is fetched while the application lives and used only inside this block; the
        // check after it asks for the host again.
        ProfileHost* host = ProfileManager::GetHost();
        // Backslashes in the save folder are turned into forward slashes, so the path is
        // understood on every platform.
        app.mSaveFolder = "C:\\Velmor\\Brindlewick\\";
        EXPECT_EQ(host->GetSaveFolder(), std::filesystem::path("C:/Velmor/Brindlewick/"));
        host->SetPlayerName("Wren");
        EXPECT_EQ(app.mPlayerName, "Wren");

        // A damaged file that cannot be kept aside: the player is told, unless the game ends.
        host->OnSavingImpossible();
        EXPECT_NE(app.FindMenu<NoticeMenu>(), nullptr);
        // The first notice is closed so that the next search can only find one made by the second
        // call.
        app.QueueMenusForClosing();
        app.CloseQueuedMenus();
        // While shutting down, the same call must not open a menu.
        app.mShuttingDown = true;
        host->OnSavingImpossible();
        EXPECT_EQ(app.FindMenu<NoticeMenu>(), nullptr);
        app.mShuttingDown = false;
    }
    // Afterwards nothing is written anywhere, and no name reaches an application.
    EXPECT_TRUE(ProfileManager::GetHost()->GetSaveFolder().empty());
}
