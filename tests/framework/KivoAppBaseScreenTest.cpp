/*
 * Checks how the application class places its window, sets the mouse speed, reports loading
 * progress, chooses cursors, counts mutes and opens web addresses. The tests set the application's
 * fields directly, call its methods and compare the state that results, so many of them need
 * neither a real window nor a running main loop. Drawing a cursor widget is the exception: it goes
 * through an initialised renderer and is judged by the pixels of the back buffer. The mute and
 * address tests each use a fixture that builds a new application per test. Address tests run on a
 * fake clock, which has to move together with the timer messages sent to the window procedure.
 */
#include "framework/KivoAppBase.h"
#include "framework/Widget.h"
#include "framework/WidgetManager.h"
#include "graphics/D3DInterface.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "platform/win32/WinUser.h"
#include "sound/DSoundManager.h"
#include "sound/MusicInterface.h"
#include "tests/framework/AppTestSupport.h"
#include "tests/framework/ScreenTestSupport.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

// A preferred position of -1, -1 asks for the default: centred across, and 0.382 of the spare
// height down. In the second case the work area starts at 100, 50, so x is 100 + (1024 - 646) / 2
// = 289 and y is 50 + trunc(362 * 0.382) = 188. A given position is kept as long as 4 pixels stay
// free at each edge, which makes the largest x 1920 - 1286 - 4 = 630 and the largest y 1040 - 748
// - 4 = 288.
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

// The game speed is not the plain product of the two inputs: 10 at an enlargement of 1.5 gives 11,
// and 15 at 2.0 gives 19. An enlargement of 5.0 ends at 20, the highest speed Windows accepts.
TEST(MouseSpeed, DerivedFromTheDisplaysEnlargement) {
    const struct {
        int mSystem;
        double mEnlargement;
        int mGame;
    } cases[] = {{10, 1.0, 10}, {10, 1.2, 10}, {10, 1.5, 11}, {10, 5.0, 20}, {15, 2.0, 19}, {4, 1.4, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(KivoAppBase::DeriveGameMouseSpeed(c.mSystem, c.mEnlargement), c.mGame) << c.mEnlargement;
}

TEST(MouseSpeed, GameSpeedOnlyInFullScreenWithTheFocus) {
    KivoAppBase app;
    // Asks the system for the speed in force, because GetMouseSpeed reports the application's own
    // setting, which stays the same while the focus is away.
    auto applied = [] {
        int speed = 0;
        SystemParametersInfoA(SPI_GETMOUSESPEED, 0, &speed, 0);
        return speed;
    };
    const int system = app.mSystemMouseSpeed;
    app.mWindowIsWindowed = false;
    // Windows' scale ends at 20, so the seven steps added here need a system speed of 13 or less.
    app.SetMouseSpeed(system + 7);
    EXPECT_EQ(app.GetMouseSpeed(), system + 7);
    EXPECT_EQ(applied(), system + 7);
    app.LostFocus();
    EXPECT_EQ(applied(), system);
    app.GotFocus();
    EXPECT_EQ(applied(), system + 7);
    // Setting the field alone changes nothing in the system; the call after it does, and it also
    // leaves the system's own speed in force when the test ends.
    app.mWindowIsWindowed = true;
    app.ApplyMouseSpeed(false);
    EXPECT_EQ(applied(), system);
}

TEST(LoadingThread, ProgressAndCompletion) {
    struct Loader : KivoAppBase {
        void LoadingThreadProc() override {
            // Three of four steps done gives 0.75 below, a fraction that a double holds exactly,
            // so it can be compared with ==.
            mLoadingTotal = 4;
            mLoadingDone = 3;
        }
    } app;
    EXPECT_EQ(app.GetLoadingThreadProgress(), 0.0); // not started
    app.StartLoadingThread();
    // The thread writes the counters and the done flag, so they are read and changed only after
    // this wait.
    app.WaitForLoadingThread();
    EXPECT_TRUE(app.mLoadingThreadDone);
    EXPECT_EQ(app.GetLoadingThreadProgress(), 0.75);
    app.mLoadingDone = 9;
    EXPECT_EQ(app.GetLoadingThreadProgress(), 1.0); // limited
    // A total of zero must give 0.0 and not a division by zero.
    app.mLoadingTotal = 0;
    EXPECT_EQ(app.GetLoadingThreadProgress(), 0.0);
    // The total is still 0 here, so the 1.0 expected at the end comes from the finished load and
    // not from the counters.
    EXPECT_TRUE(app.DoUpdateFrames()); // the loop notices the end
    EXPECT_TRUE(app.mLoaded);
    EXPECT_FALSE(app.mLoadingYield);
    EXPECT_EQ(app.GetLoadingThreadProgress(), 1.0);
}

TEST(Cursors, TableOfSystemCursorsAndCustomImages) {
    KivoAppBase app;
    // One bit per pixel: 32 * 32 / 8 = 128 bytes for each mask. The same buffers serve both
    // cursors, since CreateCursor has taken over the bits by the time it returns.
    BYTE andMask[128], xorMask[128];
    KivoAppBase::MakeHandCursorMasks(andMask, xorMask);
    app.mHandCursor = CreateCursor(nullptr, 11, 4, 32, 32, andMask, xorMask);
    KivoAppBase::MakeDraggingCursorMasks(andMask, xorMask);
    app.mDraggingCursor = CreateCursor(nullptr, 15, 10, 32, 32, andMask, xorMask);
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    // Indexed by cursor number, so the order of the entries matters. These are the choices
    // expected when no image is drawn.
    const HCURSOR system[KivoAppBase::kNumCursors] = {
        arrow,
        app.mHandCursor,
        app.mDraggingCursor,
        LoadCursorA(nullptr, IDC_IBEAM),
        LoadCursorA(nullptr, IDC_NO),
        LoadCursorA(nullptr, IDC_SIZEALL),
        LoadCursorA(nullptr, IDC_SIZENESW),
        LoadCursorA(nullptr, IDC_SIZENS),
        LoadCursorA(nullptr, IDC_SIZENWSE),
        LoadCursorA(nullptr, IDC_SIZEWE),
        arrow,
        nullptr, // hidden
        arrow,
    };
    // Only the addresses of these images matter. They are declared after the application and so
    // destroyed before it, which is why the table is emptied at the end of the test.
    Image custom[KivoAppBase::kNumCursors];
    app.mMouseInWindow = true;
    for (int withImages = 0; withImages < 2; ++withImages) {
        for (int customOn = 0; customOn < 2; ++customOn) {
            app.mCustomCursors = customOn != 0;
            for (int n = 0; n < KivoAppBase::kNumCursors; ++n) {
                app.mCursorImages[n] = withImages ? &custom[n] : nullptr;
                app.mCursorNumber = n;
                // A choice holds an image or a system cursor, not both. Cursor 11 without an image
                // gives null for both, and that is what hides it.
                const KivoAppBase::CursorChoice choice = app.ChooseCursor();
                // Cursor 12 always takes its image; the others only with custom cursors on.
                const bool drawn = withImages && (customOn || n == 12);
                SCOPED_TRACE("cursor " + std::to_string(n) + " custom " + std::to_string(customOn));
                EXPECT_EQ(choice.mImage, drawn ? &custom[n] : nullptr);
                EXPECT_EQ(choice.mSystemCursor, drawn ? nullptr : system[n]);
            }
        }
    }
    // Outside the window, or once crashed: the arrow, whatever the cursor is.
    app.mCursorNumber = 12;
    // The loops end with images set and custom cursors on, so cursor 12 would be drawn as an image
    // if the window test did not come first.
    app.mMouseInWindow = false;
    EXPECT_EQ(app.ChooseCursor().mSystemCursor, arrow);
    EXPECT_EQ(app.ChooseCursor().mImage, nullptr);
    app.mMouseInWindow = true;
    app.mCrashed = true;
    EXPECT_EQ(app.ChooseCursor().mSystemCursor, arrow);
    app.mCrashed = false;

    app.SetCursor(11);
    app.ShowHiddenCursor();
    EXPECT_EQ(app.GetCursor(), 0);
    app.SetCursor(5);
    app.ShowHiddenCursor();
    EXPECT_EQ(app.GetCursor(), 5);
    // A cursor widget hides the system cursor; taking it away brings the arrow back.
    Widget pointer;
    // Cleared so that the true expected below can only come from SetCursorWidget.
    app.mForceDraw = false;
    app.SetCursorWidget(&pointer);
    EXPECT_EQ(app.GetCursor(), 11);
    EXPECT_TRUE(app.mForceDraw);
    app.SetCursorWidget(nullptr);
    EXPECT_EQ(app.GetCursor(), 0);
    // With no widget set, passing null must leave an ordinary cursor alone; only the hidden one
    // turns back into the arrow.
    app.SetCursor(4);
    app.SetCursorWidget(nullptr);
    EXPECT_EQ(app.GetCursor(), 4);
    app.SetCursorImage(13, &custom[0]); // beyond the table: ignored
    app.SetCursorImage(3, nullptr);
    EXPECT_EQ(app.mCursorImages[3], nullptr);
    // In screen-saver mode a request for another cursor ends up as the hidden one.
    app.mScreenSaverMode = true;
    app.SetCursor(1);
    EXPECT_EQ(app.GetCursor(), 11);
    for (Image*& image : app.mCursorImages)
        image = nullptr;
}

// The renderer draws a cursor widget into every frame with the widget at the cursor, and the
// widget itself is hidden from the tree's walk.
TEST(Cursors, ACursorWidgetIsDrawnAtTheCursor) {
    struct Marker : Widget {
        void Draw(Graphics* g) override {
            // The square is painted at the translation the renderer passes in, so its place on the
            // screen shows where the widget was put.
            DrawState normal;
            g->mDestination->FillRect(Rect(static_cast<int>(g->mTransX), static_cast<int>(g->mTransY), 3, 3),
                                      Color(0, 255, 0), &normal);
        }
    };
    HeadlessApp app(64, 48);
    app.Init();
    D3DInterface* renderer = app.mRenderer;
    ASSERT_NE(renderer, nullptr);
    renderer->GetScreenImage()->Clear();
    Marker marker;
    // The offset of -1, -1 centres the 3 by 3 marker on the cursor: at 20, 30 it covers x 19 to 21
    // and y 29 to 31. Hence 22, 31 is the first pixel outside.
    marker.Resize(-1, -1, 3, 3);
    renderer->SetCursorPos(20, 30);
    app.SetCursorWidget(&marker);
    EXPECT_FALSE(marker.mVisible);
    EXPECT_TRUE(renderer->mSoftwareCursor);
    ASSERT_TRUE(renderer->Present());
    // The back buffer is copied into a system-memory surface for reading; GetRenderTargetData
    // needs the same size and format on both sides.
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(renderer->mDevice->CreateOffscreenPlainSurface(64, 48, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                             &copy, nullptr),
              D3D_OK);
    ASSERT_EQ(renderer->mDevice->GetRenderTargetData(renderer->mBackBufferImage->mSurface, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    auto pixel = [&](int x, int y) {
        // Rows are Pitch bytes apart, which may be more than 64 * 4, so the row is found in bytes
        // before indexing pixels. The mask drops the unused top byte of X8R8G8B8.
        return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(locked.pBits) +
                                                      y * locked.Pitch)[x] &
               0xFFFFFFu;
    };
    EXPECT_EQ(pixel(19, 29), 0x00FF00u);
    EXPECT_EQ(pixel(21, 31), 0x00FF00u);
    EXPECT_EQ(pixel(22, 31), 0u);
    copy->UnlockRect();
    copy->Release();
    // The marker is destroyed before the application, so the application has to let go of it
    // first.
    app.SetCursorWidget(nullptr);
    EXPECT_FALSE(renderer->mSoftwareCursor);
}

namespace {

// Records what reaches the music player. The volume starts at -1, which no real setting equals, so
// a call that never came would show.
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
        // The two volumes differ, so a mix-up between effects and music would be noticed.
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

    // Unmuting brings back the 0.7 set during the mute, not the 0.6 from before it.
    mApp.Unmute(true);
    EXPECT_EQ(mApp.mMuteCount, 0);
    EXPECT_EQ(mApp.mAutoMuteCount, 0);
    EXPECT_EQ(mSound->GetVolume(), 0.7);
    EXPECT_EQ(mMusic->mVolume, 0.5);
    EXPECT_EQ(mMusic->mResumes, 1);

    for (int i = 0; i < 3; ++i)
        mApp.Unmute(false);
    // Surplus unmutes neither take the count below zero nor resume the music a second time.
    EXPECT_EQ(mApp.mMuteCount, 0);
    EXPECT_EQ(mMusic->mResumes, 1);

    // The master volume is the program's own mixer level, and the effects volume follows it.
    const double before = mApp.GetMasterVolume();
    mApp.SetMasterVolume(0.5);
    EXPECT_EQ(mApp.GetSfxVolume(), 0.5);
    EXPECT_NEAR(mApp.GetMasterVolume(), 0.5, 1.0 / 65535);
    mApp.SetMasterVolume(before);
}

TEST_F(MuteFixture, AutomaticCountStaysWithinTheMuteCount) {
    // The window muted itself when it lost the focus; then the player unmuted.
    mApp.Mute(true);
    // Both counts were 1. Lifting the mute takes the total to 0, and the automatic count has to
    // follow, or it would exceed the total.
    mApp.Unmute(false);
    EXPECT_EQ(mApp.mMuteCount, 0);
    EXPECT_EQ(mApp.mAutoMuteCount, 0);

    // The player's own mute and an automatic one: regaining the focus leaves the player's.
    mApp.Mute(false);
    // Total and automatic count go from 1 and 0 to 2 and 1; the automatic unmute then takes one
    // from each, leaving 1 and 0.
    mApp.Mute(true);
    mApp.Unmute(true);
    EXPECT_EQ(mApp.mMuteCount, 1);
    EXPECT_EQ(mApp.mAutoMuteCount, 0);
    mApp.Unmute(true); // no automatic mute left to lift, but the count stays sane
    EXPECT_EQ(mApp.mMuteCount, 0);
    EXPECT_EQ(mApp.mAutoMuteCount, 0);
}

namespace {

// Writes each outcome down in order and then passes it on, so the base class still does its own
// work.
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
        // Starts the timer history at the present time, so the first tick is not taken for a gap
        // in the loop.
        mApp.mLastTimerTick = mClock.mNow;
    }
    void TearDown() override {
        // The field is cleared before the window goes, so the application's destructor, which runs
        // later, finds no handle to a destroyed window.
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
        // Work that the window procedure defers is carried out here until none is left, so a test
        // can check the outcome straight after sending.
        mApp.WindowProc(mApp.mMainWindow, message, wParam, 0);
        while (mApp.ProcessDeferredMessages()) {
        }
    }

    // The clock and the opener are declared before the application, so they exist when it is
    // constructed and outlast it.
    FakeClock mClock;
    FakeOpener mOpener;
    UrlApp mApp;
};

} // namespace

TEST_F(UrlFixture, OpensOnceWithoutAShellAndRefusesOtherSchemes) {
    // The characters a shell would act on have to arrive at the opener unchanged.
    const std::string url = "https://example.com/a?b=1&c=$(touch x);d";
    EXPECT_TRUE(mApp.OpenURL(url, false));
    EXPECT_TRUE(mApp.OpenURL(url, false)); // still pending: the browser is not asked again
    EXPECT_EQ(mOpener.Calls(1), url + "\n");
    EXPECT_TRUE(mApp.mUrlOpenPending);

    EXPECT_FALSE(mApp.OpenURL("file:///etc/passwd", false));
    EXPECT_FALSE(mApp.OpenURL("javascript:alert(1)", false));
    EXPECT_EQ(mApp.mOutcome, "failed file:///etc/passwd;failed javascript:alert(1);");
    // A refused address also ends the wait for the earlier one, whose outcome is not reported.
    EXPECT_FALSE(mApp.mUrlOpenPending);
    EXPECT_EQ(mOpener.Calls(1), url + "\n");
}

TEST_F(UrlFixture, SuccessIsGuessedFromActivationAndTime) {
    // Still active after 12 s: the browser never came.
    mApp.mActive = true;
    mApp.OpenURL("http://a.example/", false);
    // The limit is exclusive: at exactly 12000 ms nothing is decided, and the next tick, at 12100,
    // reports the failure.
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
    // The clock jumps from 3000 to 4000 ms with a single tick, which counts as a stall and holds
    // the decision until 9000. At 8900 the 8 s have passed but nothing is reported; by 9100 it is.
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
    // No timer tick is sent, so the outcome comes from this message alone. The true passed to
    // OpenURL is what makes success shut the program down.
    Send(WM_ACTIVATEAPP, FALSE);
    EXPECT_EQ(mApp.mOutcome, "opened mailto:help@example.com;");
    EXPECT_TRUE(mApp.mShuttingDown);
    mOpener.Calls(4);
}
