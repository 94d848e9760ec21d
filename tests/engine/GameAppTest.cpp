// The engine application: settings, the pause count, system values, typed codes, the start-up
// road of logo, splashes and title screen, and start-up with the loading thread over a content
// folder of the test's own.

#include "engine/GameApp.h"

#include "base/Utilities.h"
#include "engine/Assets.h"
#include "engine/Board.h"
#include "engine/Constants.h"
#include "engine/DebugLog.h"
#include "engine/DistributorScreen.h"
#include "engine/Fonts.h"
#include "engine/LogoScreen.h"
#include "engine/PlayTime.h"
#include "graphics/FontData.h"
#include "graphics/Image.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "graphics/ImageFont.h"
#include "platform/d3d9/D3D9Control.h"
#include "platform/win32/WinFolders.h"
#include "sound/MusicInterface.h"
#include "sound/WaveOutVolume.h"
#include "tests/engine/EngineAppTestSupport.h"
#include "tests/support/TestEnv.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The menu hooks do nothing, so a board that calls them while focus changes opens no dialog and
// the test sees the pause state alone.
class PausingBoard : public Board {
public:
    void OpenMainMenu() override {}
    void OpenSceneMenu() override {}
};

// Writes a picture of one opaque colour. The bytes are PNG whatever the path's extension, which
// lets a caller make a .jpg that is no JPEG. The ASSERTs need a void function and leave just this
// helper: the calling test runs on after a failed write, with the failure recorded.
void WriteSplash(const std::string& path, int width, int height) {
    // The path may lie in a folder that does not exist yet, such as images/ under a fresh test
    // folder.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ImageData data;
    ASSERT_TRUE(data.Create(width, height));
    for (int i = 0; i < width * height; ++i)
        data.Bits()[i] = 0xFF336699u;
    ASSERT_TRUE(WritePngImage(path, data));
}

// Presses and releases the left (clicks 1) or right (clicks -1) button in the middle.
void Click(TestGameApp& app, int clicks) {
    // The sign of clicks picks the button, so press and release must be given the same value. The
    // point is the middle of the 1280 by 720 screen.
    app.mWidgetManager->MouseDown(640, 360, clicks);
    app.mWidgetManager->MouseUp(640, 360, clicks);
}

// The voice interface, silent, with the calls muting makes logged.
class LoggingVoices : public MusicInterface {
public:
    // The list is borrowed: it has to outlive this object, which the application owns once it is
    // handed over.
    explicit LoggingVoices(std::vector<std::string>* calls) : mCalls(calls) {}
    void SetVolume(double volume) override { mCalls->push_back(FormatString("volume %.2f", volume)); }
    void PauseAllMusic() override { mCalls->push_back("pause"); }
    void ResumeAllMusic() override { mCalls->push_back("resume"); }

    std::vector<std::string>* mCalls;
};

} // namespace

TEST(GameApp, MutingSilencesAndPausesTheVoicesAndUnmutingBringsThemBack) {
    // Declared before the application so that it is destroyed after it; the voice interface still
    // points here while the application shuts down.
    std::vector<std::string> calls;
    TestGameApp app;
    app.mVoiceInterface = new LoggingVoices(&calls); // the application's from now on
    app.SetVoiceVolume(0.6);
    app.Mute(false);
    app.SetVoiceVolume(0.7); // kept, but the voices stay silent while muted
    app.Unmute(false);
    // Setting 0.6 gives the first entry; muting gives volume 0 and then the pause; the 0.7 set
    // while muted reaches the voices as 0 again; unmuting sends the kept 0.70 before it resumes. A
    // change in the order of these calls fails the test.
    EXPECT_EQ(calls, (std::vector<std::string>{"volume 0.60", "volume 0.00", "pause", "volume 0.00",
                                               "volume 0.70", "resume"}));
    EXPECT_EQ(app.GetVoiceVolume(), 0.7);
}

TEST(GameApp, VoiceVolumeIsKeptInHundredthsBesideTheBasesSettings) {
    TestGameApp app;
    EXPECT_EQ(app.mRegistryKey, "Velmor\\EngineTest");
    EXPECT_EQ(app.GetVoiceVolume(), 0.85); // without a stored value
    app.ReadFromRegistry();
    EXPECT_EQ(app.GetVoiceVolume(), 0.85);

    // 0.857 is 85.7 hundredths, so rounding stores 86 where cutting off the fraction would store
    // 85.
    app.SetVoiceVolume(0.857);
    app.WriteToRegistry();
    int stored = 0;
    ASSERT_TRUE(app.RegistryReadInteger("VoiceVolume", &stored));
    EXPECT_EQ(stored, 86); // rounded, as the other volumes: what is read back is written back unchanged
    // As a double, 0.29 * 100 comes out just below 29, so cutting off would store 28 and read back
    // 0.28. This value holds the round trip to proper rounding.
    app.SetVoiceVolume(0.29);
    app.WriteToRegistry();
    // The field is cleared directly, so the 0.29 below can come from nowhere but the registry.
    app.mVoiceVolume = 0;
    app.ReadFromRegistry();
    EXPECT_EQ(app.GetVoiceVolume(), 0.29);
}

TEST(GameApp, FocusChangesMoveThePauseCountAndPauseTheBoard) {
    TestGameApp app;
    // Each loss counts by itself: two losses need two gains before the count is back at 0.
    app.LostFocus();
    app.LostFocus();
    EXPECT_EQ(app.mPauseCount, 2); // nothing else to pause yet

    auto* board = new PausingBoard();
    app.mWidgetManager->AddWidget(board);
    app.mBoard = board;
    // The board arrived while the count stood at 2. This gain lowers it to 1, which is still above
    // 0, so the board has to be paused now although it saw neither loss.
    app.GotFocus();
    EXPECT_EQ(app.mPauseCount, 1);
    EXPECT_TRUE(board->mPaused);
    EXPECT_TRUE(board->IsPaused()); // the widgets hear it through the pause query
    app.GotFocus();
    EXPECT_EQ(app.mPauseCount, 0);
    EXPECT_FALSE(board->mPaused);
    app.GotFocus(); // never below 0
    EXPECT_EQ(app.mPauseCount, 0);

    // With the setting off a loss must leave the count alone, or a later gain would have a pause
    // to undo that was never wanted.
    app.mPauseOnFocusLoss = false;
    app.LostFocus();
    EXPECT_EQ(app.mPauseCount, 0);
}

TEST(GameApp, ScriptVariablesAreTheEnginesSystemValues) {
    TestGameApp app;
    // The position is fed in through the widget manager, and the first two cases read it back as
    // text.
    app.mWidgetManager->MouseMove(640, 200);
    const struct {
        const char* name;
        const char* value;
    } cases[] = {{"mouse-x", "640"}, {"mouse-y", "200"}, {"debug", "0"}, {"mac", "0"}, {"unknown", ""}};
    // An unknown name has to give an empty text, which a script can tell from the "0" of a value
    // that is off.
    for (const auto& c : cases)
        EXPECT_EQ(app.GetScriptVariable(c.name), c.value) << c.name;
    const std::string shader = app.GetScriptVariable("support-shader");
    // Which of the two it is stays open; the test holds the value to the form of a flag.
    EXPECT_TRUE(shader == "0" || shader == "1") << shader;
}

TEST(GameApp, SaveFolderIsMadeOnceAndRemembered) {
    // The two inner folders are appended to the path after the test folder is made, so finding the
    // directory below shows that GetSaveFolder created it.
    const std::string folder = MakeTestFolder("save-folder") + "/Velmor/EngineTest/";
    SetDataFolderOverride(folder);
    TestGameApp app;
    EXPECT_EQ(app.GetSaveFolder(), folder);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // A second look at the override would return this other folder; the application must keep its
    // first answer.
    SetDataFolderOverride("elsewhere/");
    EXPECT_EQ(app.GetSaveFolder(), folder);
    // The override lives outside the application object, so it is set again here, or "elsewhere/"
    // would still hold for the tests that follow.
    SetDataFolderOverride("AppData\\");
}

TEST(GameApp, TypedCodesQuitWithoutSavingAndReloadTheConstants) {
    const std::string folder = MakeTestFolder("typed-codes");
    ASSERT_TRUE(WriteTestFile(folder + "/properties/constants.xml",
                              R"(<constants><int tag="fresh" value="5"/></constants>)"));
    InFolder in(folder);
    TestGameApp app;
    // The stale entry shows that a reload replaces the table: merging would leave both stale and
    // fresh in it.
    gIntConstants = {{"stale", 1}};
    app.HandleTypedCode("abcdefgh"); // no code of the engine's
    EXPECT_EQ(gIntConstants, (std::map<std::string, int>{{"stale", 1}}));
    app.HandleTypedCode(GameApp::kReloadConstantsCode);
    EXPECT_EQ(gIntConstants, (std::map<std::string, int>{{"fresh", 5}}));
    EXPECT_TRUE(app.mSaveOnExit);
    EXPECT_FALSE(app.mShuttingDown);

    app.HandleTypedCode(GameApp::kQuitWithoutSavingCode);
    EXPECT_FALSE(app.mSaveOnExit);
    EXPECT_TRUE(app.mShuttingDown);
    // The table is global and outlives the application, so it is emptied for the next test.
    gIntConstants.clear();
}

TEST(GameApp, TheStartUpRoadTimesItsScreensAndSkipsASplashThatIsMissing) {
    const std::string folder = MakeTestFolder("start-up-road");
    WriteSplash(folder + "/splash.png", 64, 32); // no splash2
    InFolder in(folder);
    TestGameApp app;
    app.ShowMenu(new LogoScreen());
    Widget* logo = app.TopDialog();
    ASSERT_NE(dynamic_cast<LogoScreen*>(logo), nullptr);
    EXPECT_EQ(app.mActiveModalMenu, logo);

    // The logo holds for 500 updates and gives way in the 501st, the single Step further down. The
    // right click in between must not shorten that.
    app.Steps(500);
    EXPECT_EQ(app.TopDialog(), logo);
    Click(app, -1); // the right button closes nothing
    EXPECT_EQ(app.TopDialog(), logo);
    app.Step();
    auto* splash = dynamic_cast<DistributorScreen*>(app.TopDialog());
    ASSERT_NE(splash, nullptr);
    // One dialog means the logo has gone and the splash does not merely lie over it.
    EXPECT_EQ(app.GetDialogCount(), 1);
    EXPECT_EQ(splash->mSplash->mFileName, "splash");

    // The splash starts its own count when it appears: it is still there after 400 updates, and
    // the next one ends it.
    app.Steps(400);
    EXPECT_EQ(app.TopDialog(), splash);
    app.Step(); // splash2 cannot be read: the title screen comes
    ASSERT_NE(app.mTitleMade, nullptr);
    EXPECT_EQ(app.TopDialog(), app.mTitleMade);
    EXPECT_EQ(app.mTitleScreen, app.mTitleMade);
    // Nothing has finished loading in this test, so the title screen must not be told that it has.
    EXPECT_EQ(app.mTitleMade->mLoadingDoneCalls, 0);
    EXPECT_EQ(app.GetDialogCount(), 1);

    app.Steps(1000); // the title screen stays
    EXPECT_EQ(app.TopDialog(), app.mTitleMade);
}

TEST(GameApp, AClickEndsAStartUpScreenAndLoadingDoneEarlierReachesTheTitleAtOnce) {
    const std::string folder = MakeTestFolder("start-up-clicks");
    WriteSplash(folder + "/splash.png", 1280, 720);
    WriteSplash(folder + "/splash2.jpg", 32, 32); // not a JPEG: as good as missing
    InFolder in(folder);
    TestGameApp app;
    app.ShowMenu(new LogoScreen());
    // Far fewer than the logo's 500 updates, so it is the click that ends it and not the time.
    app.Steps(3);
    Click(app, 1);
    app.Step();
    ASSERT_NE(dynamic_cast<DistributorScreen*>(app.TopDialog()), nullptr);

    // Set before a title screen exists. The application therefore has to pass the news on when it
    // makes the screen, and exactly once, as the count of 1 below checks.
    app.mLoadingComplete = true; // the loading thread finished during the splash
    Click(app, 1);
    app.Step();
    ASSERT_NE(app.mTitleMade, nullptr);
    EXPECT_EQ(app.mTitleMade->mLoadingDoneCalls, 1);
    EXPECT_EQ(app.GetDialogCount(), 1);
}

TEST(GameApp, CreatingTheBoardForgetsTheTitleScreenAndReleasesTheIntroAssets) {
    const std::string folder = MakeTestFolder("create-board");
    ASSERT_TRUE(WriteTestFile(folder + "/properties/assets.xml",
                              R"(<assets><intro><image name="pic" path="images"/></intro></assets>)"));
    WriteSplash(folder + "/images/pic.png", 4, 4);
    InFolder in(folder);
    Assets::ResetTables();
    TestGameApp app;
    { Assets firstPass(true); }
    // FindImage returns an optional: empty when the table has no such name, otherwise holding the
    // image pointer. The star checks the pointer itself, so an entry whose picture failed to load
    // would not pass.
    ASSERT_NE(*Assets::FindImage("pic"), nullptr);
    // A counter this far along leaves no splash to show, so ShowNextSplash goes straight to the
    // title screen.
    app.mSplashCounter = 100;
    app.ShowNextSplash();
    ASSERT_NE(app.mTitleMade, nullptr);
    app.mTitleMade->StartGame();
    EXPECT_EQ(app.mTitleScreen, nullptr);
    EXPECT_FALSE(Assets::FindImage("pic"));
    // The closed title screen is still to be cleared away; Step runs an update and then flushes
    // the deferred deletes, after which no dialog may be left.
    app.Step();
    EXPECT_EQ(app.GetDialogCount(), 0);
    Assets::ResetTables();
}

// Start-up over a content folder of the test's own, the loading thread included: the bar's
// total is the game's steps, the scripts, fonts and "game" assets and one for the constants,
// and every one of them is stepped; the font's sheet comes through the asset tables.
class GameAppStartUpTest : public testing::Test {
public:
    // Public because LoadingApp, which is not derived from the fixture, takes its number of steps
    // from here.
    static constexpr int kGameSteps = 5;

protected:
    void SetUp() override {
        D3D9SetAdapters({});
        mFolder = MakeTestFolder("game-app-start-up");
        const std::string properties = mFolder + "/properties/";
        // The groups differ in when they load: intro and persistent in the first pass, game on the
        // loading thread. The game group adds two steps, late and beep; no sound file is written
        // for beep, and its step counts all the same.
        ASSERT_TRUE(WriteTestFile(properties + "assets.xml", R"(<assets>
            <intro><image name="V" path="images"/></intro>
            <persistent><image name="custom_pointer" path="images"/></persistent>
            <game><image name="late" path="images"/><sound name="beep" path="sounds"/></game></assets>)"));
        // Two steps, since an alias counts like a font.
        ASSERT_TRUE(WriteTestFile(properties + "fonts.xml", R"(<fonts>
            <font name="menu" path="brindle22.txt"/><alias name="dialog" font="menu"/></fonts>)"));
        ASSERT_TRUE(WriteTestFile(properties + "animations.xml", R"(<animations>
            <animation name="a"><wait/></animation><animation name="b"/><animation name="c"/></animations>)"));
        ASSERT_TRUE(WriteTestFile(properties + "constants.xml",
                                  R"(<constants><int tag="logging" value="1"/></constants>)"));
        for (const char* image : {"V", "custom_pointer", "late"})
            WriteSplash(mFolder + "/images/" + image + ".png", 8, 8);
        const std::string fonts = std::string(BW_SOURCE_DIR) + "/content/data/fonts/";
        std::filesystem::create_directories(mFolder + "/fonts");
        for (const char* file : {"brindle22.txt", "brindle22.png"})
            std::filesystem::copy_file(fonts + file, mFolder + "/fonts/" + file);
        // A log left by an earlier run could satisfy the searches for the start and stop lines.
        std::filesystem::remove(LogPath());
        Assets::ResetTables();
        Fonts::ReleaseAll();
    }
    void TearDown() override {
        // Fonts go first because their sheets are images held by the asset tables.
        Fonts::ReleaseAll();
        Assets::ResetTables();
        gIntConstants.clear();
        D3D9SetAdapters({});
    }
    static std::string LogPath() { return DesktopFolder() + "/EngineTest.log"; }

    std::string mFolder;
};

// Remembers the volumes it was given.
class RecordingMusic : public MusicInterface {
public:
    void SetVolume(double volume) override { mVolumes.push_back(volume); }
    std::vector<double> mVolumes;
};

class LoadingApp : public TestGameApp {
public:
    // The registry key differs from TestGameApp's usual one, which keeps these settings apart from
    // the other tests'. mGameSteps feeds CountLoadSteps, which announces the steps, and the loop
    // in LoadResources, which takes them.
    LoadingApp() {
        mCommandLineParsed = true;
        mSingleInstance = false;
        mNoSound = true;
        mRegistryKey = "Velmor\\EngineStartUpTest";
        mWindowed = true;
        mGameSteps = GameAppStartUpTest::kGameSteps;
    }
    // Returns true without changing the folder: the content's relative paths must go on resolving
    // against the folder the test entered with InFolder.
    bool ChangeDirHook(const std::string&) override { return true; }
    // Both the music and the voice interface come from here, which is why the test may cast either
    // to RecordingMusic.
    MusicInterface* CreateMusicInterface(HWND) override { return new RecordingMusic(); }
    // Takes exactly as many steps as CountLoadSteps announced; one more or fewer would leave the
    // done count different from the total.
    void LoadResources() override {
        GameApp::LoadResources();
        for (int i = 0; i < mGameSteps; ++i)
            StepLoadingProgress();
    }
};

TEST_F(GameAppStartUpTest, TheLoadingBarCountsEveryStepOfTheLoadingThread) {
    InFolder in(mFolder);
    DWORD waveOut = 0;
    // The read can fail on a machine without a wave device, so its outcome is kept and compared
    // with the later read instead of being required to succeed.
    const bool hasWaveOut = ReadWaveOutVolume(&waveOut);
    {
        // The inner block ends the application's life before the log's last line and the released
        // fonts are checked.
        LoadingApp app;
        app.mMusicVolume = 0.4;
        app.Init();
        ASSERT_FALSE(app.mShuttingDown);
        // The music interface's own volume is full until the loading thread applies the
        // player's music volume again; the system's volume is never touched.
        auto* music = static_cast<RecordingMusic*>(app.mMusicInterface);
        EXPECT_EQ(music->mVolumes, (std::vector<double>{0.4, 1.0}));
        EXPECT_EQ(static_cast<RecordingMusic*>(app.mVoiceInterface)->mVolumes, (std::vector<double>{0.85}));
        DWORD after = 0;
        EXPECT_EQ(ReadWaveOutVolume(&after), hasWaveOut);
        EXPECT_EQ(after, waveOut);
        // 5 game steps, 3 animations, a font with its alias, the game group's image and sound, and
        // 1 for the constants: 13.
        EXPECT_EQ(app.mLoadingTotal.load(), kGameSteps + 3 + 2 + 2 + 1);
        EXPECT_NE(dynamic_cast<LogoScreen*>(app.TopDialog()), nullptr);
        // The first pass loaded what the start-up screens need, and the cursors.
        EXPECT_NE(*Assets::FindImage("V"), nullptr);
        EXPECT_FALSE(Assets::FindImage("late"));
        EXPECT_EQ(app.mCursorImages[0], *Assets::FindImage("custom_pointer"));

        app.StartLoadingThread();
        // The counters and tables below are read after the thread has ended, so they are final.
        app.WaitForLoadingThread();
        EXPECT_EQ(app.mLoadingDone.load(), app.mLoadingTotal.load());
        EXPECT_EQ(music->mVolumes.back(), 0.4);
        EXPECT_NE(*Assets::FindImage("late"), nullptr);
        // The sheet the descriptor names, "fonts/brindle22.png", is loaded as it is.
        auto* menu = dynamic_cast<ImageFont*>(FindFont("menu"));
        ASSERT_NE(menu, nullptr);
        ASSERT_FALSE(menu->mFontData->mFontLayerList.empty());
        EXPECT_NE(menu->mFontData->mFontLayerList.front().mImage, nullptr);
        // value_or turns an absent entry into null, which cannot equal the sheet just found to be
        // non-null. Equal pointers show that the font uses the table's image and not a second
        // copy.
        EXPECT_EQ(Assets::FindImage("fonts/brindle22.png").value_or(nullptr),
                  menu->mFontData->mFontLayerList.front().mImage);

        app.DoUpdateFrames(); // the main loop notices the end of loading
        EXPECT_TRUE(app.mLoadingComplete);
        EXPECT_NE(ReadTestFile(LogPath()).find("] Started EngineTest, version v2.5\r\n"), std::string::npos);
    }
    const std::string log = ReadTestFile(LogPath());
    EXPECT_NE(log.find("] Stopped Game\r\n\r\n"), std::string::npos) << log;
    EXPECT_EQ(FindFont("menu"), nullptr); // released at shut-down
}

TEST_F(GameAppStartUpTest, AMalformedFileOfTheLoadingThreadIsReportedOnTheMainThread) {
    // Cut off in the middle of a tag, so the parser fails in the counting pass and again in the
    // loading pass.
    ASSERT_TRUE(WriteTestFile(mFolder + "/properties/fonts.xml", "<fonts><font name=\"menu\""));
    InFolder in(mFolder);
    LoadingApp app;
    testing::internal::CaptureStderr();
    app.Init(); // the counting pass on the main thread shows its box at once
    EXPECT_NE(testing::internal::GetCapturedStderr().find("FATAL ERROR"), std::string::npos);
    // GoogleTest allows one stderr capture at a time, so each is read out before the next begins.
    // Separate captures tell apart what Init, the loading thread and ShowPendingErrors each print.
    testing::internal::CaptureStderr();
    app.StartLoadingThread();
    app.WaitForLoadingThread();
    // The thread has to keep its error to itself; waiting for it first makes sure that anything it
    // printed falls into this capture.
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("FATAL ERROR"), std::string::npos);
    testing::internal::CaptureStderr();
    app.ShowPendingErrors();
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("FATAL ERROR"), std::string::npos);
    EXPECT_NE(shown.find("fonts.xml"), std::string::npos) << shown;
}
