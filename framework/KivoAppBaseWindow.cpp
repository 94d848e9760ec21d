// The window procedure of both window classes and the deferred handling of the messages it
// queues. Main thread only.

#include "base/Utilities.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "graphics/D3DInterface.h"
#include "platform/win32/WinUser.h"

#include <cctype>
#include <cstdint>

namespace {

// Receives the window messages, answers at once those that cannot wait and defers input, size,
// move, timer and close messages to mMessageQueue. WindowProc fills the queue;
// ProcessDeferredMessages takes one message per call and passes it to its handler. Flags such as
// mActive are set on arrival, so a deferred handler sees the present state rather than that of its
// message. Focus follows from mActive and mMinimized and is settled in UpdateFocusState, which the
// size and activation handlers call.
bool IsQueuedMessage(UINT message) {
    switch (message) {
    case WM_MOVE:
    case WM_SIZE:
    case WM_CLOSE:
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
    case WM_ACTIVATEAPP:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_TIMER:
    case WM_MOUSEWHEEL:
        return true;
    default:
        return message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP;
    }
}

} // namespace

LRESULT KivoAppBase::StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Before the slot is filled (messages sent while the window is made) the process's
    // application answers; a cleared slot after that means the window is going away.
    auto* app = reinterpret_cast<KivoAppBase*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!app) app = gKivoApp;
    if (!app) return DefWindowProcA(window, message, wParam, lParam);
    return app->WindowProc(window, message, wParam, lParam);
}

LRESULT KivoAppBase::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (mScreenSaverMode) {
        LRESULT result = 0;
        if (ScreenSaverFilterMessage(window, message, wParam, lParam, &result)) return result;
    }

    bool queue = false;
    switch (message) {
    case WM_DESTROY:
        OutputDebugStringA(
            FormatString("DESTROYED HWND: %d\r\n", static_cast<int>(reinterpret_cast<intptr_t>(window)))
                .c_str());
        break;
    case WM_ENABLE:
        mWindowDisabled = wParam == 0;
        break;
    case WM_PAINT:
        // BeginPaint and EndPaint mark the window as painted even when nothing is drawn; without
        // them Windows would keep sending WM_PAINT. Before the main loop runs, that is all that
        // happens.
        if (mInitialized && !mCrashed) {
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            if (mInMainLoop) Redraw();
            EndPaint(window, &paint);
            return 0;
        }
        break;
    case WM_QUERYOPEN:
        // Answering 0 keeps a minimised window minimised.
        if (!CanRestore()) return 0;
        break;
    case WM_ENDSESSION:
        Shutdown();
        break;
    case WM_ERASEBKGND:
        // Tells Windows the background is done, so it does not fill the window before the picture
        // is drawn, which would flicker.
        return 1;
    case WM_SETCURSOR:
        if (!mCrashed) EnforceCursor();
        // Nonzero ends the handling here; the default processing could put the class cursor back.
        return 1;
    case WM_NCLBUTTONDOWN: {
        // A caption drag runs its own loop inside the default processing.
        LRESULT result = mUnicodeWindow ? DefWindowProcW(window, message, wParam, lParam)
                                        : DefWindowProcA(window, message, wParam, lParam);
        ResetTiming();
        return result;
    }
    case WM_SYSCHAR:
        // Stops Alt+Enter and Alt+Space: the default processing would beep at the first and open
        // the system menu for the second.
        if (IsAltKeyUsed(static_cast<int>(wParam))) return 0;
        break;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_MONITORPOWER) {
            // Recorded even when the request is refused, because CloseCheck uses it to tell a
            // waking monitor from a user.
            sLastMonitorPowerTick = GetTickCount();
            if (!(mAllowMonitorPowerOff && mLoaded)) return 0;
        } else if ((wParam & 0xFFF0) == SC_SCREENSAVE) {
            if (!(mLoaded && mWindowIsWindowed)) return 0;
        }
        break;
    case WM_ACTIVATEAPP:
        // Set now, acted on later. If the application loses and regains activation before the
        // queue is worked off, both entries find mActive true and the focus does not flicker.
        mActive = wParam != 0;
        queue = true;
        break;
    default:
        queue = IsQueuedMessage(message);
        break;
    }

    if (queue) {
        // Tracked on arrival, whether or not the message is appended below, so these two flags can
        // run ahead of the queue.
        if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
            if (wParam == VK_CONTROL) mControlDown = true;
            if (wParam == VK_MENU) mAltDown = true;
        } else if (message == WM_KEYUP || message == WM_SYSKEYUP) {
            if (wParam == VK_CONTROL) mControlDown = false;
            if (wParam == VK_MENU) mAltDown = false;
        }

        bool append = true;
        if (!mMessageQueue.empty()) {
            UINT newest = mMessageQueue.back().mMessage;
            // Nothing waits behind a close, and a stalled loop collects one timer tick and
            // one display change at most.
            if (newest == WM_CLOSE)
                append = false;
            else if (message == WM_TIMER && newest == WM_TIMER)
                append = false;
            else if (message == WM_SYSCOLORCHANGE || message == WM_DISPLAYCHANGE) {
                // A timer tick is compared with the newest entry only, a display change with the
                // whole queue: both kinds merely mark the widgets dirty, so one entry does for
                // all.
                for (const DeferredMessage& queued : mMessageQueue)
                    if (queued.mMessage == WM_SYSCOLORCHANGE || queued.mMessage == WM_DISPLAYCHANGE)
                        append = false;
            }
        }
        if (append) mMessageQueue.push_back({window, message, wParam, lParam});

        // Alt+F4 goes on to the default processing, which turns it into a close request. Other Alt
        // keys are already queued and end here.
        if (message == WM_SYSKEYDOWN && wParam != VK_F4) return 0; // no menu activation
        if (message == WM_CLOSE) {
            // The return below keeps WM_CLOSE from the default processing, which would destroy the
            // window at once.
            CloseRequested(); // the queued close shuts down; the window stays
            return 0;
        }
    }

    // 0 means no message has been set. Without that test WM_NULL, which is also 0, would match.
    if (mNotifyMessage != 0 && message == mNotifyMessage && window == mMainWindow) {
        HandleNotifyMessage(wParam, lParam);
        return 0;
    }
    // The default procedure has to fit the window's character set, or text such as the title would
    // be misread.
    return mUnicodeWindow ? DefWindowProcW(window, message, wParam, lParam)
                          : DefWindowProcA(window, message, wParam, lParam);
}

// In screen coordinates, with right and bottom just outside the picture: an origin of (100, 50)
// and a picture of 800 by 600 give 100, 50, 900, 650, and x = 900 is no longer inside.
RECT KivoAppBase::GameScreenRect(HWND window) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // The picture's size, not the client area's: a back buffer fitted into a full-screen
    // window leaves bands beside it, and a cursor there is not over the game.
    RECT size{0, 0, 0, 0};
    if (mRenderer && mRenderer->mDisplayWidth > 0 && mRenderer->mDisplayHeight > 0) {
        size.right = static_cast<LONG>(mRenderer->mDisplayWidth);
        size.bottom = static_cast<LONG>(mRenderer->mDisplayHeight);
    } else {
        GetClientRect(window, &size);
    }
    return RECT{origin.x, origin.y, origin.x + size.right, origin.y + size.bottom};
}

// Handles the oldest message and tells whether more are waiting. False therefore means either that
// the queue was empty or that its last entry has just been handled.
bool KivoAppBase::ProcessDeferredMessages() {
    if (mMessageQueue.empty()) return false;
    // Copied and removed before it is handled: a handler can cause new window messages, and
    // WindowProc then appends to this same queue.
    const DeferredMessage msg = mMessageQueue.front();
    mMessageQueue.pop_front();
    const UINT message = msg.mMessage;
    const WPARAM wParam = msg.mWParam;

    switch (message) {
    case WM_MOVE:
        OnMoveMessage(msg);
        break;
    case WM_SIZE:
        OnSizeMessage(msg);
        break;
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
        mWidgetManager->MarkDirty();
        break;
    case WM_ACTIVATEAPP:
        OnActivateAppMessage();
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        OnKeyDownMessage(msg);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // Input is dated with the last timer tick, not the present time, so it is only as exact as
        // the timer.
        mLastInputTick = mLastTimerTick;
        mWidgetManager->KeyUp(static_cast<int>(wParam));
        break;
    case WM_CHAR:
        mLastInputTick = mLastTimerTick;
        mWidgetManager->KeyChar(static_cast<char>(wParam));
        break;
    case WM_TIMER:
        OnTimerMessage(msg);
        break;
    case WM_MOUSEWHEEL:
        // Converts to notches of 120 units, with the sign kept: 240 gives 2 and -120 gives -1.
        mWidgetManager->MouseWheel(static_cast<int8_t>(GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA));
        break;
    default:
        // The same range as in IsQueuedMessage: moves, the left and right buttons with their
        // double clicks, and the middle button's press and release.
        if (message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP && !mCrashed) OnMouseMessage(msg);
        break;
    }

    // WM_CLOSE has no case above and comes here through the default branch. A close queued for a
    // window other than these two does not end the program.
    if (message == WM_CLOSE && (msg.mWindow == mMainWindow || msg.mWindow == mInvisibleWindow)) Shutdown();
    return !mMessageQueue.empty();
}

// Asks for the window's placement instead of using the message, whose coordinates are those of the
// client area. Minimised, maximised and full-screen states are left out, so WriteToRegistry saves
// the last ordinary position.
void KivoAppBase::OnMoveMessage(const DeferredMessage& msg) {
    if (msg.mWindow == mMainWindow && mWindowIsWindowed) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        if (GetWindowPlacement(mMainWindow, &placement) &&
            (placement.showCmd == SW_SHOWNORMAL || placement.showCmd == SW_SHOW)) {
            mPreferredX = placement.rcNormalPosition.left;
            mPreferredY = placement.rcNormalPosition.top;
        }
    }
}

void KivoAppBase::OnSizeMessage(const DeferredMessage& msg) {
    const WPARAM wParam = msg.mWParam;
    bool minimized = wParam == SIZE_MINIMIZED;
    // Only the step into or out of the minimised state counts; an ordinary resize leaves sound and
    // widgets alone here.
    bool changed = minimized != mMinimized;
    mMinimized = minimized;
    if (msg.mWindow == mMainWindow && !mShuttingDown && changed) {
        if (minimized) {
            if (mMuteWhenInactive) Mute(true);
        } else {
            if (mMuteWhenInactive) Unmute(true);
            mWidgetManager->MarkDirty();
        }
    }
    // Has to follow the change of mMinimized, from which the focus is worked out.
    UpdateFocusState();
    if (wParam == SIZE_MAXIMIZED) SwitchScreenMode(false); // maximising means full screen
}

void KivoAppBase::OnActivateAppMessage() {
    if (mCrashed || mShuttingDown) return;
    UpdateFocusState();
    if (mActive && !mWindowIsWindowed) mWidgetManager->MarkDirty();
    if (mUrlOpenPending && !mActive) URLOpenSucceeded(mLastUrl); // the browser took the foreground
}

void KivoAppBase::OnKeyDownMessage(const DeferredMessage& msg) {
    const UINT message = msg.mMessage;
    const WPARAM wParam = msg.mWParam;
    const int key = static_cast<int>(wParam);
    mLastInputTick = mLastTimerTick;
    // Alt+Enter switches between window and full screen and is not passed on as a key. The key
    // states are cleared so that Alt does not stay marked as held if its release never arrives.
    if (key == VK_RETURN && message == WM_SYSKEYDOWN && !mForcedFullScreen && !mColorDepthFailure) {
        SwitchScreenMode(!mWindowed);
        ClearKeyStates();
        return;
    }
    if (key == 'D' && mWidgetManager->mKeyDown[VK_CONTROL] && mWidgetManager->mKeyDown[VK_MENU]) {
        PlaySoundA("c:\\windows\\media\\Windows XP Menu Command.wav", nullptr, SND_ASYNC | SND_FILENAME);
        mDebugKeys = !mDebugKeys;
    } else if (key == 'C' && message == WM_SYSKEYDOWN) {
        EnableCustomCursors(!mCustomCursors);
    }
    // The D that turns debug keys on is itself offered to DebugKeyDown; the one that turns them
    // off goes to KeyDown. A key DebugKeyDown does not take is handled normally.
    if (mDebugKeys && DebugKeyDown(key)) return;
    KeyDown(key);
}

void KivoAppBase::OnTimerMessage(const DeferredMessage& msg) {
    if (!mInMainLoop || mCrashed) return;
    unsigned int now = GetTickCount();
    // More than half a second between ticks means the program was held up. The time is kept so
    // that the waiting below starts over after such a gap.
    if (now - mLastTimerTick > 500) mTimerGapTick = now;
    mLastTimerTick = now;

    // Decides only after 5 seconds without a gap. With the request at 0 and the last gap at 4000,
    // nothing happens up to 9000; after that an inactive application counts as success, while an
    // active one waits until 12000 has passed and counts as failure.
    if (mUrlOpenPending && now - mTimerGapTick > 5000) {
        if (now - mUrlOpenTick > 8000 && !mActive)
            URLOpenSucceeded(mLastUrl);
        else if (now - mUrlOpenTick > 12000 && mActive)
            URLOpenFailed(mLastUrl);
    }

    const RECT area = GameScreenRect(msg.mWindow);
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    // The rectangle alone is not enough, since another window may cover the game at that point.
    bool inside = WindowFromPoint(cursor) == msg.mWindow && cursor.x >= area.left && cursor.x < area.right &&
                  cursor.y >= area.top && cursor.y < area.bottom;
    if (inside != mMouseInWindow) {
        if (!inside) {
            // The position is made relative to the picture before remapping, as MouseExit expects
            // the same kind of coordinates as the other mouse calls.
            int x = cursor.x - area.left, y = cursor.y - area.top;
            mWidgetManager->RemapMouse(x, y);
            mWidgetManager->MouseExit(x, y);
        }
        // Changed before EnforceCursor, so that the cursor is chosen with the new state in place.
        mMouseInWindow = inside;
        EnforceCursor();
    }
}

void KivoAppBase::OnMouseMessage(const DeferredMessage& msg) {
    const UINT message = msg.mMessage;
    // These macros keep the sign. While the mouse is captured it can be left of or above the
    // window, and -5 must stay -5.
    int x = GET_X_LPARAM(msg.mLParam), y = GET_Y_LPARAM(msg.mLParam);
    mWidgetManager->RemapMouse(x, y);
    mLastInputTick = mLastTimerTick;
    // Sent ahead of any press or release, so the widgets know the position before the button.
    mWidgetManager->MouseMove(x, y);
    // A cursor the renderer draws itself moves only with a new frame.
    if (mRenderer && (mRenderer->mSoftwareCursor || mRenderer->mCursorDrawer)) mWidgetManager->MarkDirty();
    if (!mMouseInWindow) {
        mMouseInWindow = true;
        EnforceCursor();
    }
    // Released buttons keep the capture while another one is still held.
    auto releaseUnlessOthersHeld = [this](int bit) {
        // Runs before MouseUp, so the released button's bit may still be set and is masked out.
        // With left and right held the mask is 3: releasing left leaves 2 and keeps the capture,
        // then releasing right leaves 0 and ends it.
        if ((mWidgetManager->mHeldButtons & ~bit) == 0) ReleaseCapture();
    };
    // In the last argument the sign tells the button and the size the clicks: 1 and 2 for left, -1
    // and -2 for right, 0 for the middle button. A press captures the mouse so that its release
    // arrives even outside the window.
    switch (message) {
    case WM_LBUTTONDOWN:
        SetCapture(msg.mWindow);
        mWidgetManager->MouseDown(x, y, 1);
        break;
    case WM_RBUTTONDOWN:
        SetCapture(msg.mWindow);
        mWidgetManager->MouseDown(x, y, -1);
        break;
    case WM_MBUTTONDOWN:
        SetCapture(msg.mWindow);
        mWidgetManager->MouseDown(x, y, 0);
        break;
    case WM_LBUTTONDBLCLK:
        SetCapture(msg.mWindow);
        mWidgetManager->MouseDown(x, y, 2);
        break;
    case WM_RBUTTONDBLCLK:
        SetCapture(msg.mWindow);
        mWidgetManager->MouseDown(x, y, -2);
        break;
    case WM_LBUTTONUP:
        releaseUnlessOthersHeld(1);
        mWidgetManager->MouseUp(x, y, 1);
        break;
    case WM_RBUTTONUP:
        releaseUnlessOthersHeld(2);
        mWidgetManager->MouseUp(x, y, -1);
        break;
    case WM_MBUTTONUP:
        releaseUnlessOthersHeld(4);
        mWidgetManager->MouseUp(x, y, 0);
        break;
    default:
        break;
    }
}

// Acts only when the result changes, so it can be called after any event and the Mute(true) and
// Unmute(true) calls here stay paired.
void KivoAppBase::UpdateFocusState() {
    bool focused = mActive && !mMinimized;
    if (focused == mFocused) return;
    // Stored before the callbacks, so a nested call with the same state returns at once.
    mFocused = focused;
    if (focused) {
        if (mMuteWhenInactive) Unmute(true);
        mWidgetManager->GotAppFocus();
        GotFocus();
    } else {
        if (mMuteWhenInactive) Mute(true);
        mWidgetManager->LostAppFocus();
        LostFocus();
        // Both captures are given up, that of Windows and that of the widget manager, so a drag
        // does not go on without focus.
        ReleaseCapture();
        mWidgetManager->ReleaseMouseCapture();
    }
}

void KivoAppBase::KeyDown(int key) {
    mWidgetManager->KeyDown(key);
}

bool KivoAppBase::IsAltKeyUsed(int character) {
    // The mask keeps the argument within the range std::tolower accepts.
    int c = std::tolower(character & 0xFF);
    return c == '\r' || c == ' ';
}

// Held keys are kept in two places, the widget manager's table and the two flags set by
// WindowProc, and both must be cleared together. Works without a widget manager too.
void KivoAppBase::ClearKeyStates() {
    if (mWidgetManager)
        for (bool& down : mWidgetManager->mKeyDown)
            down = false;
    mControlDown = false;
    mAltDown = false;
}
