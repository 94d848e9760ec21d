#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "graphics/D3DInterface.h"
#include "tests/framework/AppTestSupport.h"
#include "tests/framework/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace {

class WindowApp : public KivoAppBase {
public:
    void HandleNotifyMessage(WPARAM wParam, LPARAM lParam) override {
        ++mNotified;
        KivoAppBase::HandleNotifyMessage(wParam, lParam);
    }
    void CloseRequested() override { ++mCloseRequests; }
    int mNotified = 0;
    int mCloseRequests = 0;
};

// An application with a real main window of half the logical size, so that window
// coordinates map to game coordinates times two, and one widget covering the screen.
class DeferredFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mApp.mWidth = 1280;
        mApp.mHeight = 720;
        mApp.mMainWindow = MakeAppWindow(&mApp, 640, 360);
        mApp.mWidgetManager->SetMouseScaling(Rect{0, 0, 1280, 720}, Rect{0, 0, 640, 360});
        mWidget = new RecWidget(&mLog, "w");
        mWidget->Resize(0, 0, 1280, 720);
        mApp.mWidgetManager->AddWidget(mWidget);
        mApp.mWidgetManager->SetFocus(mWidget);
        mLog.Take();
    }
    void TearDown() override {
        HWND window = mApp.mMainWindow;
        mApp.mMainWindow = nullptr;
        DestroyWindow(window);
    }

    // The message through the window procedure, then everything queued handled.
    void Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        mApp.WindowProc(mApp.mMainWindow, message, wParam, lParam);
        while (mApp.ProcessDeferredMessages()) {
        }
    }

    EventLog mLog;
    WindowApp mApp;
    RecWidget* mWidget = nullptr;
};

} // namespace

TEST(WindowProc, QueueRules) {
    WindowApp app;
    HWND main = reinterpret_cast<HWND>(0x10);
    app.mMainWindow = main;
    auto queued = [&app] {
        std::vector<UINT> messages;
        for (const auto& m : app.mMessageQueue)
            messages.push_back(m.mMessage);
        return messages;
    };

    for (int i = 0; i < 10; ++i)
        app.WindowProc(main, WM_TIMER, 100, 0); // the loop was blocked
    EXPECT_EQ(queued(), std::vector<UINT>{WM_TIMER});
    app.WindowProc(main, WM_MOUSEMOVE, 0, 0);
    app.WindowProc(main, WM_TIMER, 100, 0);
    app.WindowProc(main, WM_DISPLAYCHANGE, 32, 0);
    app.WindowProc(main, WM_KEYDOWN, 'A', 0);
    app.WindowProc(main, WM_SYSCOLORCHANGE, 0, 0); // a display change already waits
    app.WindowProc(main, WM_DISPLAYCHANGE, 32, 0);
    EXPECT_EQ(queued(), (std::vector<UINT>{WM_TIMER, WM_MOUSEMOVE, WM_TIMER, WM_DISPLAYCHANGE, WM_KEYDOWN}));

    EXPECT_EQ(app.WindowProc(main, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(app.mCloseRequests, 1);
    app.WindowProc(main, WM_LBUTTONDOWN, MK_LBUTTON, 0); // nothing waits behind a close
    app.WindowProc(main, WM_TIMER, 100, 0);
    EXPECT_EQ(queued().back(), static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(queued().size(), 6u);

    // Answered at once, never queued.
    EXPECT_EQ(app.WindowProc(main, WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(app.WindowProc(main, WM_SYSCHAR, '\r', 0), 0);
    EXPECT_EQ(app.WindowProc(main, WM_SYSCHAR, ' ', 0), 0);
    EXPECT_TRUE(app.IsAltKeyUsed('\r'));
    EXPECT_FALSE(app.IsAltKeyUsed('x'));
    app.mWindowDisabled = true;
    EXPECT_EQ(app.WindowProc(main, WM_QUERYOPEN, 0, 0), 0); // stays minimised
    EXPECT_EQ(queued().size(), 6u);

    // The notify message of a second instance reaches only the main window.
    app.mNotifyMessage = 0xC123;
    app.WindowProc(reinterpret_cast<HWND>(0x20), 0xC123, 0, 0);
    EXPECT_EQ(app.mNotified, 0);
    EXPECT_EQ(app.WindowProc(main, 0xC123, 0, 0), 0);
    EXPECT_EQ(app.mNotified, 1);

    // The queued close shuts the application down when its turn comes.
    while (app.ProcessDeferredMessages()) {
    }
    EXPECT_TRUE(app.mShuttingDown);
}

TEST_F(DeferredFixture, MouseReachesTheWidgetsInGameCoordinates) {
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 50));
    EXPECT_EQ(mLog.Take("Down"), std::vector<std::string>{"w Down 200,100 b0 c1"});
    EXPECT_EQ(GetCapture(), mApp.mMainWindow);
    Send(WM_LBUTTONUP, 0, MAKELPARAM(100, 50));
    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 50));
    Send(WM_LBUTTONUP, 0, MAKELPARAM(100, 50));
    Send(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
    Send(WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
    Send(WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(10, 10));
    Send(WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
    Send(WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(10, 10));
    Send(WM_MBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(mLog.Take("Down"), (std::vector<std::string>{"w Down 200,100 b0 c2", "w Down 20,20 b1 c1",
                                                           "w Down 20,20 b1 c2", "w Down 20,20 b2 c1"}));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(DeferredFixture, MovesRedrawOnlyACursorTheRendererDraws) {
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10)); // the widget is under the mouse
    auto movedDirty = [this](int x) {
        mApp.mWidgetManager->mDirty = false;
        Send(WM_MOUSEMOVE, 0, MAKELPARAM(x, 10));
        return mApp.mWidgetManager->mDirty;
    };
    EXPECT_FALSE(movedDirty(11));             // no renderer yet
    mApp.mRenderer = new D3DInterface(&mApp); // never started: only its cursor state is read
    mApp.mRenderer->mSoftwareCursor = false;
    EXPECT_FALSE(movedDirty(12)); // a system cursor moves by itself
    mApp.mRenderer->mSoftwareCursor = true;
    EXPECT_TRUE(movedDirty(13));
    mApp.mRenderer->mSoftwareCursor = false;
    mApp.mRenderer->mCursorDrawer = [](Graphics*, int, int) {};
    EXPECT_TRUE(movedDirty(14));
    mApp.mRenderer->mCursorDrawer = nullptr;
}

TEST_F(DeferredFixture, ReleasingOneButtonKeepsTheCaptureWhileAnotherIsHeld) {
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    Send(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(5, 5));
    Send(WM_RBUTTONUP, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(GetCapture(), mApp.mMainWindow);
    Send(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(DeferredFixture, WheelInNotches) {
    const struct {
        short mDelta;
        const char* mSeen;
    } cases[] = {{240, "w Wheel 2"}, {-120, "w Wheel -1"}, {60, "w Wheel 0"}, {-360, "w Wheel -3"}};
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10)); // the widget is under the mouse
    for (const auto& c : cases) {
        Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(c.mDelta)), 0);
        EXPECT_EQ(mLog.Take("Wheel"), std::vector<std::string>{c.mSeen}) << c.mDelta;
    }
}

TEST_F(DeferredFixture, KeysAndCharactersReachTheFocusWidget) {
    Send(WM_KEYDOWN, VK_LEFT, 0);
    Send(WM_CHAR, 'x', 0);
    Send(WM_KEYUP, VK_LEFT, 0);
    EXPECT_EQ(mLog.Take(), (std::vector<std::string>{"w KeyDown 37", "w Char x", "w KeyUp 37"}));
    EXPECT_TRUE(mApp.mWidgetManager->mKeyDown[VK_LEFT] == false);

    // Ctrl+Alt+D switches the debug keys; the key still reaches the widgets.
    Send(WM_KEYDOWN, VK_CONTROL, 0);
    Send(WM_SYSKEYDOWN, VK_MENU, 0);
    EXPECT_TRUE(mApp.mControlDown);
    EXPECT_TRUE(mApp.mAltDown);
    Send(WM_KEYDOWN, 'D', 0);
    EXPECT_TRUE(mApp.mDebugKeys);
    EXPECT_EQ(mLog.Take("KeyDown").back(), "w KeyDown 68");

    // Alt+C toggles the custom cursors.
    Send(WM_SYSKEYDOWN, 'C', 0);
    EXPECT_TRUE(mApp.mCustomCursors);
    Send(WM_SYSKEYDOWN, 'C', 0);
    EXPECT_FALSE(mApp.mCustomCursors);
}

TEST_F(DeferredFixture, AltEnterIsRefusedInForcedFullScreen) {
    mApp.mForcedFullScreen = true;
    mApp.mWindowed = false;
    Send(WM_SYSKEYDOWN, VK_RETURN, 0);
    EXPECT_FALSE(mApp.mWindowed);
    EXPECT_EQ(mLog.Take("KeyDown"), std::vector<std::string>{"w KeyDown 13"});

    mApp.mForcedFullScreen = false;
    mApp.mWidgetManager->mKeyDown[VK_MENU] = true;
    Send(WM_SYSKEYDOWN, VK_RETURN, 0); // toggles the mode, and no Enter reaches the widgets
    EXPECT_TRUE(mApp.mWindowed);
    EXPECT_TRUE(mLog.Take("KeyDown").empty());
    EXPECT_FALSE(mApp.mWidgetManager->mKeyDown[VK_MENU]); // key states cleared
}

TEST_F(DeferredFixture, FocusAndMinimisingMuteAutomatically) {
    mApp.mMuteCount = 1; // the player's own mute
    Send(WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(mApp.mActive);
    EXPECT_FALSE(mApp.mFocused);
    EXPECT_EQ(mApp.mMuteCount, 2);
    EXPECT_EQ(mApp.mAutoMuteCount, 1);
    EXPECT_FALSE(mApp.mWidgetManager->mHasFocus);
    Send(WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_TRUE(mApp.mFocused);
    EXPECT_EQ(mApp.mMuteCount, 1);
    EXPECT_EQ(mApp.mAutoMuteCount, 0);

    Send(WM_SIZE, SIZE_MINIMIZED, 0); // minimised: muted, and the focus is gone
    EXPECT_TRUE(mApp.mMinimized);
    EXPECT_EQ(mApp.mMuteCount, 3);
    Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 360));
    EXPECT_FALSE(mApp.mMinimized);
    EXPECT_EQ(mApp.mMuteCount, 1);
    EXPECT_EQ(mApp.mAutoMuteCount, 0);
    // An automatic unmute with no automatic mute before it keeps the automatic count at 0, so
    // the saved "Muted" matches what is heard.
    mApp.Unmute(true);
    mApp.Unmute(true);
    EXPECT_EQ(mApp.mAutoMuteCount, 0);
    EXPECT_EQ(mApp.mMuteCount, 0);
}

TEST_F(DeferredFixture, CloseOfTheMainWindowShutsDown) {
    Send(WM_CLOSE, 0, 0);
    EXPECT_EQ(mApp.mCloseRequests, 1);
    EXPECT_TRUE(mApp.mShuttingDown);
    EXPECT_TRUE(IsWindow(mApp.mMainWindow)); // the window itself stays until the destructor
}
