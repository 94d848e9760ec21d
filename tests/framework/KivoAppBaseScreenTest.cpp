#include <gtest/gtest.h>
#include <sys/stat.h>

#include <SDL2/SDL_timer.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "platform/win32/WinUser.h"
#include "sound/DSoundManager.h"
#include "sound/MusicInterface.h"
#include "tests/framework/AppTestSupport.h"
#include "tests/support/TestEnv.h"

TEST(WindowPlacement, CentredOrPulledInsideTheWorkArea) {
    const struct {
        RECT mWork;
        int mWidth, mHeight, mPreferredX, mPreferredY;
        LONG mX, mY;
    } cases[] = {
        {{0, 0, 1920, 1040}, 1286, 748, -1, -1, 317, 111}, // trunc(292 * 0.382) = 111
        {{100, 50, 1124, 818}, 646, 406, -1, -1, 289, 188},
        {{0, 0, 1920, 1040}, 1286, 748, 200, 150, 200, 150},
        {{0, 0, 1920, 1040}, 1286, 748, -500, -20, 4, 4},    // off the top left
        {{0, 0, 1920, 1040}, 1286, 748, 900, 600, 630, 288}, // off the bottom right
        {{0, 0, 1920, 1040}, 1286, 748, 630, 288, 630, 288}, // touching the margins: stays
        {{0, 0, 1920, 1040}, 1286, 748, 631, 289, 630, 288},
    };
    for (const auto& c : cases) {
        POINT at = KivoAppBase::PlaceWindow(c.mWork, c.mWidth, c.mHeight, c.mPreferredX, c.mPreferredY);
        EXPECT_EQ(at.x, c.mX) << c.mPreferredX << "," << c.mPreferredY;
        EXPECT_EQ(at.y, c.mY) << c.mPreferredX << "," << c.mPreferredY;
    }
}

namespace {

class RecordingMusic : public MusicInterface {
public:
    void SetVolume(double volume) override { mVolume = volume; }
    void PauseAllMusic() override { ++mPauses; }
    void ResumeAllMusic() override { ++mResumes; }
    double mVolume = -1;
    int mPauses = 0;
    int mResumes = 0;
};

class MuteFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mSound = new DSoundManager(nullptr);
        mMusic = new RecordingMusic();
        mApp.mSoundManager = mSound;
        mApp.mMusicInterface = mMusic;
        mApp.SetSfxVolume(0.6);
        mApp.SetMusicVolume(0.5);
    }

    KivoAppBase mApp;
    DSoundManager* mSound = nullptr; // owned by the application
    RecordingMusic* mMusic = nullptr;
};

} // namespace

TEST_F(MuteFixture, CountsVolumesAndMusic) {
    mApp.Mute(true);
    EXPECT_TRUE(mApp.IsMuted());
    EXPECT_EQ(mSound->GetVolume(), 0.0);
    EXPECT_EQ(mMusic->mVolume, 0.0);
    EXPECT_EQ(mMusic->mPauses, 1);

    // A volume set while muted is kept for later; what is heard stays silent.
    mApp.SetSfxVolume(0.7);
    EXPECT_EQ(mApp.GetSfxVolume(), 0.7);
    EXPECT_EQ(mSound->GetVolume(), 0.0);

    mApp.Unmute(true);
    EXPECT_EQ(mApp.mMuteCount, 0);
    EXPECT_EQ(mApp.mAutoMuteCount, 0);
    EXPECT_EQ(mSound->GetVolume(), 0.7);
    EXPECT_EQ(mMusic->mVolume, 0.5);
    EXPECT_EQ(mMusic->mResumes, 1);

    for (int i = 0; i < 3; ++i) mApp.Unmute(false);
    EXPECT_EQ(mApp.mMuteCount, 0);
    EXPECT_EQ(mMusic->mResumes, 1);
}

TEST_F(MuteFixture, AutomaticCountStaysWithinTheMuteCount) {
    // The window muted itself when it lost the focus; then the player unmuted.
    mApp.Mute(true);
    mApp.Unmute(false);
    EXPECT_EQ(mApp.mMuteCount, 0);
    EXPECT_EQ(mApp.mAutoMuteCount, 0);

    // The player's own mute and an automatic one: regaining the focus leaves the player's.
    mApp.Mute(false);
    mApp.Mute(true);
    mApp.Unmute(true);
    EXPECT_EQ(mApp.mMuteCount, 1);
    EXPECT_EQ(mApp.mAutoMuteCount, 0);
    mApp.Unmute(true); // no automatic mute left to lift, but the count stays sane
    EXPECT_EQ(mApp.mMuteCount, 0);
    EXPECT_EQ(mApp.mAutoMuteCount, 0);
}

namespace {

// Puts a program named xdg-open first on the search path that writes its argument, one line
// per call, into a log, so that no real browser is started.
class FakeOpener {
public:
    FakeOpener() {
        const std::string folder = MakeTestFolder("opener");
        mLog = folder + "/calls.txt";
        const std::string script = folder + "/xdg-open";
        WriteTestFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + mLog + "'\n");
        chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        mOldPath = path ? path : "";
        setenv("PATH", (folder + ":" + mOldPath).c_str(), 1);
    }
    ~FakeOpener() { setenv("PATH", mOldPath.c_str(), 1); }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // The calls so far, once the expected number has arrived (the opener runs on its own).
    std::string Calls(size_t lines) {
        std::string text;
        for (int i = 0; i < 500; ++i) {
            text = ReadTestFile(mLog);
            if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) break;
            SDL_Delay(10);
        }
        return text;
    }

private:
    std::string mLog;
    std::string mOldPath;
};

class UrlApp : public KivoAppBase {
public:
    void URLOpenFailed(const std::string& url) override {
        mOutcome += "failed " + url + ";";
        KivoAppBase::URLOpenFailed(url);
    }
    void URLOpenSucceeded(const std::string& url) override {
        mOutcome += "opened " + url + ";";
        KivoAppBase::URLOpenSucceeded(url);
    }
    std::string mOutcome;
};

class UrlFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mApp.mMainWindow = MakeAppWindow(&mApp);
        mApp.mInMainLoop = true;
        mApp.mLastTimerTick = mClock.mNow;
    }
    void TearDown() override {
        HWND window = mApp.mMainWindow;
        mApp.mMainWindow = nullptr;
        DestroyWindow(window);
    }
    // Window timer ticks every 100 ms for the given time.
    void Run(DWORD ms) {
        for (DWORD t = 0; t < ms; t += 100) {
            mClock.mNow += 100;
            Send(WM_TIMER, 100);
        }
    }
    void Send(UINT message, WPARAM wParam) {
        mApp.WindowProc(mApp.mMainWindow, message, wParam, 0);
        while (mApp.ProcessDeferredMessages()) {
        }
    }

    FakeClock mClock;
    FakeOpener mOpener;
    UrlApp mApp;
};

} // namespace

TEST_F(UrlFixture, OpensOnceWithoutAShellAndRefusesOtherSchemes) {
    const std::string url = "https://example.com/a?b=1&c=$(touch x);d";
    EXPECT_TRUE(mApp.OpenURL(url, false));
    EXPECT_TRUE(mApp.OpenURL(url, false)); // still pending: the browser is not asked again
    EXPECT_EQ(mOpener.Calls(1), url + "\n");
    EXPECT_TRUE(mApp.mUrlOpenPending);

    EXPECT_FALSE(mApp.OpenURL("file:///etc/passwd", false));
    EXPECT_FALSE(mApp.OpenURL("javascript:alert(1)", false));
    EXPECT_EQ(mApp.mOutcome, "failed file:///etc/passwd;failed javascript:alert(1);");
    EXPECT_FALSE(mApp.mUrlOpenPending);
    EXPECT_EQ(mOpener.Calls(1), url + "\n");
}

TEST_F(UrlFixture, SuccessIsGuessedFromActivationAndTime) {
    // Still active after 12 s: the browser never came.
    mApp.mActive = true;
    mApp.OpenURL("http://a.example/", false);
    Run(12000);
    EXPECT_EQ(mApp.mOutcome, "");
    Run(100);
    EXPECT_EQ(mApp.mOutcome, "failed http://a.example/;");

    // Inactive for more than 8 s: it opened.
    mApp.mOutcome.clear();
    mApp.mActive = false;
    mApp.OpenURL("http://b.example/", false);
    Run(8000);
    EXPECT_EQ(mApp.mOutcome, "");
    Run(100);
    EXPECT_EQ(mApp.mOutcome, "opened http://b.example/;");

    // A stalled loop (timer gap) holds the decision back for 5 s.
    mApp.mOutcome.clear();
    mApp.OpenURL("http://c.example/", false);
    Run(3000);
    mClock.mNow += 1000;
    Send(WM_TIMER, 100);
    Run(4900);
    EXPECT_EQ(mApp.mOutcome, "");
    Run(200);
    EXPECT_EQ(mApp.mOutcome, "opened http://c.example/;");

    // Losing the activation while pending means the browser took the foreground; the
    // program was asked to end then.
    mApp.mOutcome.clear();
    mApp.mActive = true;
    mApp.OpenURL("mailto:help@example.com", true);
    Send(WM_ACTIVATEAPP, FALSE);
    EXPECT_EQ(mApp.mOutcome, "opened mailto:help@example.com;");
    EXPECT_TRUE(mApp.mShuttingDown);
    mOpener.Calls(4);
}
