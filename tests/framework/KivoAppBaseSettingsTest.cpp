#include "framework/KivoAppBase.h"
#include "platform/win32/WinReg.h"
#include "tests/framework/AppTestSupport.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

class SettingsApp : public KivoAppBase {
public:
    explicit SettingsApp(const std::string& key) { mRegistryKey = key; }
};

// Writes down every switch instead of acting on it (but enters screen-saver mode, so the
// "/p" rule can be seen).
class SwitchRecorder : public KivoAppBase {
public:
    void HandleCommandLineParam(const std::string& name, const std::string& value) override {
        mSeen.emplace_back(name, value);
        if (name == "-screensaver") mScreenSaverMode = true;
    }
    std::vector<std::pair<std::string, std::string>> mSeen;
};

std::string SettingsFile(const std::string& key) {
    return TestHome() + "/config/" + key + "/settings.reg";
}

} // namespace

TEST(Settings, EveryVolumeSurvivesWritingAndReading) {
    // Stored in hundredths and read back as setting / 100.0: every value has to come back as
    // itself, or the volume sinks a little with every run (0.29 would be stored as 28).
    for (int n = 0; n <= 100; ++n) {
        ASSERT_EQ(KivoAppBase::VolumeToSetting(n / 100.0), n) << n;
        ASSERT_EQ(KivoAppBase::VolumeToSetting(KivoAppBase::VolumeToSetting(n / 100.0) / 100.0), n) << n;
    }
    // And through the settings store, run after run.
    for (double volume : {0.29, 0.58}) {
        for (int run = 0; run < 3; ++run) {
            SettingsApp app("TestCo\\Volumes");
            app.ReadFromRegistry();
            if (run == 0) app.mMusicVolume = app.mSfxVolume = volume;
            EXPECT_DOUBLE_EQ(app.mMusicVolume, volume) << run;
            if (run < 2) app.WriteToRegistry();
        }
        std::string stored =
            "dword MusicVolume " + std::to_string(KivoAppBase::VolumeToSetting(volume)) + "\n";
        EXPECT_NE(ReadTestFile(SettingsFile("TestCo/Volumes")).find(stored), std::string::npos) << volume;
    }
}

TEST(Settings, AllSettingsRoundTrip) {
    {
        SettingsApp app("TestCo\\All");
        app.mDataVersion = 7;
        app.mMuteCount = 3;
        app.mAutoMuteCount = 2; // one mute of the player's own
        app.mGameMouseSpeed = 14;
        app.mWindowed = false;
        app.mStretchFullscreen = true;
        app.mPreferredX = -1;
        app.mPreferredY = 222;
        app.mCustomCursors = true;
        app.mWaitForVSync = true;
        app.WriteToRegistry();
    }
    SettingsApp app("TestCo\\All");
    app.ReadFromRegistry();
    EXPECT_TRUE(app.mRegistryRead);
    EXPECT_EQ(app.mDataVersion, 7);
    EXPECT_EQ(app.mMuteCount, 1);
    EXPECT_EQ(app.mGameMouseSpeed, 14);
    EXPECT_FALSE(app.mWindowed);
    EXPECT_TRUE(app.mStretchFullscreen);
    EXPECT_EQ(app.mPreferredX, -1);
    EXPECT_EQ(app.mPreferredY, 222);
    EXPECT_TRUE(app.mCustomCursors);
    EXPECT_TRUE(app.mWaitForVSync);
    // A sub-key through the value name.
    EXPECT_TRUE(app.RegistryWriteString("Test3D\\RuntimeError", "Present: lost"));
    EXPECT_EQ(ReadTestFile(SettingsFile("TestCo/All/Test3D")),
              "BWREG 1\nsz RuntimeError \"Present: lost\"\n");
}

TEST(Settings, InProgressMarksARunThatNeverEnded) {
    // The first run reads its settings and dies before it can write them.
    pid_t pid = fork();
    if (pid == 0) {
        SettingsApp first("TestCo\\Crashes");
        first.ReadFromRegistry();
        _exit(first.mLastRunEndedCleanly ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0); // nothing stored yet: a clean start
    {
        SettingsApp second("TestCo\\Crashes");
        second.ReadFromRegistry();
        EXPECT_FALSE(second.mLastRunEndedCleanly);
        second.WriteToRegistry(); // a clean end
    }
    SettingsApp third("TestCo\\Crashes");
    third.ReadFromRegistry();
    EXPECT_TRUE(third.mLastRunEndedCleanly);
}

TEST(Settings, ValuesOfTheWrongSizeOrADamagedFileReadAsMissing) {
    SettingsApp app("TestCo\\Odd");
    const BYTE three[3] = {50, 0, 0};
    ASSERT_TRUE(app.RegistryWrite("MusicVolume", REG_BINARY, three, 3));
    ASSERT_TRUE(app.RegistryWriteString("SfxVolume", "abc")); // 4 bytes, of the wrong type
    app.ReadFromRegistry();
    EXPECT_DOUBLE_EQ(app.mMusicVolume, 0.85); // kept
    int value = 0;
    EXPECT_TRUE(app.RegistryReadInteger("SfxVolume", &value)); // the type plays no part

    ASSERT_TRUE(WriteTestFile(SettingsFile("TestCo/Broken"), "BWREG 1\ndword MusicVolume 12\ndword SfxVol"));
    SettingsApp broken("TestCo\\Broken");
    testing::internal::CaptureStderr();
    broken.ReadFromRegistry();
    testing::internal::GetCapturedStderr();
    EXPECT_DOUBLE_EQ(broken.mMusicVolume, 0.85);
    broken.WriteToRegistry();
    std::string text = ReadTestFile(SettingsFile("TestCo/Broken"));
    EXPECT_NE(text.find("dword MusicVolume 85\ndword SfxVolume 85\n"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
}

// The settings file is replaced (renamed into place) once per flush of all the values, not
// once per value: counted through the folder's events (a temporary file made, then renamed
// over the file; watching both keeps the kernel from folding repeated renames into one).
TEST(Settings, AFlushWritesTheSettingsFileOnce) {
    SettingsApp app("TestCo\\Flush");
    app.ReadFromRegistry(); // makes the key and its folder
    const std::string folder = TestHome() + "/config/TestCo/Flush";
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    auto replacements = [&] {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                if ((event->mask & IN_MOVED_TO) && std::string(event->name) == "settings.reg") ++count;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    };
    app.mMusicVolume = 0.25;
    app.FlushSettings();
    EXPECT_EQ(replacements(), 1);
    app.mMusicVolume = 0.5;
    app.mSfxVolume = 0.5;
    app.WriteToRegistry(); // without the held key: one write per value changed
    EXPECT_EQ(replacements(), 2);
    app.FlushSettings(); // nothing changed, nothing written
    EXPECT_EQ(replacements(), 0);
    close(watch);
    SettingsApp again("TestCo\\Flush");
    again.ReadFromRegistry();
    EXPECT_DOUBLE_EQ(again.mMusicVolume, 0.5);
    EXPECT_TRUE(again.mLastRunEndedCleanly);
}

TEST(Settings, EmptyKeyTouchesNothingButCountsAsRead) {
    SettingsApp app("");
    app.ReadFromRegistry();
    EXPECT_TRUE(app.mRegistryRead);
    EXPECT_FALSE(app.RegistryWriteInteger("Anything", 1));
    int value = 0;
    EXPECT_FALSE(app.RegistryReadInteger("Anything", &value));
}

TEST(Settings, ScreenSaverModeReadsButNeverWrites) {
    {
        SettingsApp app("TestCo\\Saver");
        app.mMusicVolume = 0.3;
        app.WriteToRegistry();
    }
    std::string before = ReadTestFile(SettingsFile("TestCo/Saver"));
    SettingsApp saver("TestCo\\Saver");
    saver.mScreenSaverMode = true;
    saver.ReadFromRegistry();
    EXPECT_DOUBLE_EQ(saver.mMusicVolume, 0.3);
    saver.mMusicVolume = 0.9;
    saver.WriteToRegistry();
    EXPECT_EQ(ReadTestFile(SettingsFile("TestCo/Saver")), before); // no "InProgress" either
}

TEST(CommandLine, SplitsAsWindowsProgramsDo) {
    using Seen = std::vector<std::pair<std::string, std::string>>;
    const struct {
        const char* mText;
        Seen mSeen;
    } cases[] = {
        {"-changedir=data", {{"-changedir", "data"}}},
        {"-changedir:data", {{"-changedir", "data"}}},
        {"-changedir data", {{"-changedir", ""}, {"data", ""}}},
        {"\"-changedir=my folder\"", {{"-changedir", "my folder"}}},
        {"-changedir=\"my folder\" -crash", {{"-changedir", "my folder"}, {"-crash", ""}}},
        {"-changedir=C:\\games", {{"-changedir", "C\\games"}}}, // ':' starts the value, also a second time
        {"a=b=c", {{"a", "bc"}}},
        {"-x   -y", {{"-x", ""}, {"-y", ""}}},
        {"/p 1234", {{"/p", ""}, {"1234", ""}}}, // outside screen-saver mode
        {"-screensaver /p 1234", {{"-screensaver", ""}, {"/p", "1234"}}},
        {"-screensaver /P:99", {{"-screensaver", ""}, {"/P", "99"}}},
        {"\"unclosed", {{"unclosed", ""}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SwitchRecorder app;
        app.SplitCommandLine(c.mText);
        EXPECT_EQ(app.mSeen, c.mSeen) << c.mText;
    }
}

TEST(CommandLine, ProgramNameIsSkippedAndSwitchesAct) {
    const char* args[] = {"/opt/my game/brindlewick", "-changedir=/tmp/elsewhere"};
    SetCommandLineFromArgs(2, args);
    KivoAppBase app;
    app.ParseCommandLine();
    EXPECT_TRUE(app.mCommandLineParsed);
    EXPECT_EQ(app.mStartFolder, "/tmp/elsewhere");

    const char* saver[] = {"/opt/game/brindlewick", "-screensaver", "/p", "1234", "-changedir=/x", "/s"};
    SetCommandLineFromArgs(6, saver);
    KivoAppBase screenSaver;
    std::string folder = screenSaver.mStartFolder;
    screenSaver.ParseCommandLine();
    EXPECT_TRUE(screenSaver.mScreenSaverMode);
    EXPECT_EQ(reinterpret_cast<intptr_t>(screenSaver.mPreviewParent), 1234);
    EXPECT_EQ(screenSaver.mStartFolder, folder); // "-changedir" is not a screen saver's switch
    SetCommandLineFromArgs(0, nullptr);
}

TEST(CommandLineDeathTest, UnknownSwitchIsFatalAndFails) {
    EXPECT_EXIT(
        {
            KivoAppBase app;
            app.HandleCommandLineParam("-bogus", "");
        },
        testing::ExitedWithCode(1), "FATAL ERROR: Invalid command line parameter: -bogus");
    // Shown as typed: the UTF-8 of the command line is not taken for 8-bit text.
    EXPECT_EXIT(
        {
            KivoAppBase app;
            app.HandleCommandLineParam("-\xC3\xA4nder", "");
        },
        testing::ExitedWithCode(1), "Invalid command line parameter: -\xC3\xA4nder\n");
}

// A bad switch ends the run before the settings are read, so "InProgress" is not left set
// for the next start to take for a crash.
TEST(CommandLineDeathTest, ABadSwitchEndsTheRunBeforeTheSettingsAreTouched) {
    auto start = [] {
        const char* args[] = {"/opt/game/brindlewick", "-bogus"};
        SetCommandLineFromArgs(2, args);
        SettingsApp app("TestCo\\BadSwitch");
        app.Init();
    };
    EXPECT_EXIT(start(), testing::ExitedWithCode(1), "Invalid command line parameter: -bogus");
    EXPECT_EQ(ReadTestFile(SettingsFile("TestCo/BadSwitch")), "");
    SettingsApp next("TestCo\\BadSwitch");
    next.ReadFromRegistry();
    EXPECT_TRUE(next.mLastRunEndedCleanly);
}

TEST(ScreenSaverFilter, SmallMovesDoNotCloseButKeysDo) {
    KivoAppBase app;
    app.mScreenSaverMode = true;
    app.mMainWindow = MakeAppWindow(&app);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    auto closePosted = [] {
        MSG m;
        bool found = false;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            if (m.message == WM_CLOSE) found = true;
        return found;
    };

    ResetScreenSaverFilter();
    LRESULT result = 99;
    EXPECT_FALSE(ScreenSaverFilterMessage(app.mMainWindow, WM_CREATE, 0, 0, &result));
    POINT start;
    GetCursorPos(&start);
    for (int i = 1; i <= 3; ++i) {
        result = 99;
        EXPECT_TRUE(ScreenSaverFilterMessage(app.mMainWindow, WM_MOUSEMOVE, 0,
                                             MAKELPARAM(start.x + i, start.y), &result));
        EXPECT_EQ(result, 0);
    }
    EXPECT_FALSE(closePosted());
    EXPECT_FALSE(ScreenSaverFilterMessage(app.mMainWindow, WM_MOUSEMOVE, 0, MAKELPARAM(start.x + 4, start.y),
                                          &result));
    EXPECT_TRUE(closePosted());

    ResetScreenSaverFilter();
    ScreenSaverFilterMessage(app.mMainWindow, WM_CREATE, 0, 0, &result);
    EXPECT_FALSE(ScreenSaverFilterMessage(app.mMainWindow, WM_KEYDOWN, 'A', 0, &result));
    EXPECT_TRUE(closePosted());
    EXPECT_FALSE(ScreenSaverFilterMessage(app.mMainWindow, WM_KEYDOWN, 'A', 0, &result)); // closing already

    // In a preview, input belongs to the host: nothing closes.
    ResetScreenSaverFilter();
    app.mPreviewParent = reinterpret_cast<HWND>(1234);
    EXPECT_TRUE(ScreenSaverFilterMessage(app.mMainWindow, WM_KEYDOWN, 'A', 0, &result));
    EXPECT_TRUE(ScreenSaverFilterMessage(app.mMainWindow, WM_MOUSEMOVE, 0, MAKELPARAM(500, 500), &result));
    result = 99;
    EXPECT_TRUE(ScreenSaverFilterMessage(app.mMainWindow, WM_SYSCOMMAND, SC_SCREENSAVE, 0, &result));
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(closePosted());
    ResetScreenSaverFilter();
    HWND window = app.mMainWindow;
    app.mMainWindow = nullptr;
    DestroyWindow(window);
}
