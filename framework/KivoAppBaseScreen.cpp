// The main window and screen modes, cursors, the worker threads, volumes, the mouse speed
// and URLs.

#include "base/Utilities.h"
#include "framework/KivoAppBase.h"
#include "framework/Widget.h"
#include "framework/WidgetFlagsState.h"
#include "framework/WidgetManager.h"
#include "graphics/D3DInterface.h"
#include "graphics/Graphics.h"
#include "graphics/TexturePieces.h"
#include "platform/win32/WinShell.h"
#include "platform/win32/WinUser.h"
#include "sound/DSoundManager.h"
#include "sound/MusicInterface.h"
#include "sound/SoundInstance.h"
#include "sound/SoundManager.h"

#include <algorithm>
#include <climits>

namespace {
// SetTimer with the same window and id replaces the running timer, so setting it again never
// leaves two running.
constexpr UINT_PTR kUpdateTimerId = 100;
// While empty, MakeWindow uses the renderer's own result; when set, it receives that result and
// its return value decides which path MakeWindow takes.
std::function<int(int)> sRendererResultFilter;
} // namespace

void KivoAppBase::SetRendererResultForTesting(std::function<int(int)> filter) {
    sRendererResultFilter = std::move(filter);
}

// The devices.

bool KivoAppBase::PresentFrame() {
    // False, whether from a missing renderer or a failed present, makes Redraw mark the device as
    // lost once it has a renderer to ask.
    return mRenderer && mRenderer->Present();
}

void KivoAppBase::DestroyRenderer() {
    delete mRenderer;
    // Cleared because the null checks elsewhere decide by this pointer, and InitDirect3D builds a
    // new renderer only when it is null.
    mRenderer = nullptr;
}

// Without a window the manager stays silent: no sound was asked for.
SoundManager* KivoAppBase::CreateSoundManager(HWND window) {
    return new DSoundManager(window);
}

// Returns 0 on success, otherwise a renderer code that MakeWindow sorts into fallbacks and fatal
// errors. Redraw also calls it to rebuild a lost device, so an existing renderer is initialised
// again rather than replaced.
int KivoAppBase::InitDirect3D() {
    PreRendererInitHook();
    if (!mRenderer) mRenderer = new D3DInterface(this);
    const int result = mRenderer->Init(mMainWindow, mWindowIsWindowed, mStretchFullscreen);
    // Process divides by this rate to get its frame time, so it is refreshed with each
    // initialisation, since a mode change can alter it.
    mSyncRate = static_cast<int>(mRenderer->mRefreshRate);
    if (result == 0) PostRendererInitHook();
    return result;
}

// The main window.

POINT KivoAppBase::PlaceWindow(const RECT& work, int width, int height, int preferredX, int preferredY) {
    POINT at;
    // Only the x value is tested for -1; preferredY is then ignored. With a work area of 1920 by
    // 1040 and a window of 806 by 632, x is 1114 / 2 = 557 and y is 408 * 0.382, cut to 155.
    if (preferredX == -1) {
        // Centred across, and at 38.2 % of the free height: a little above the middle.
        at.x = work.left + (work.right - work.left - width) / 2;
        at.y = work.top + static_cast<int>((work.bottom - work.top - height) * 0.382);
        return at;
    }
    at.x = std::max(preferredX, static_cast<int>(work.left) + 4);
    at.y = std::max(preferredY, static_cast<int>(work.top) + 4);
    // The right and bottom limits come last and so win over the left and top ones. On a work area
    // 1920 wide, a window 806 wide that prefers x = 1500 would end at 2306, past 1916, and is
    // moved to 1110.
    if (at.x + width >= work.right - 4) at.x = work.right - 4 - width;
    if (at.y + height >= work.bottom - 4) at.y = work.bottom - 4 - height;
    return at;
}

// Speeds the pointer up when the picture is enlarged by more than 1.2 times, adding 5 steps per
// whole unit above that. Speed 10 at enlargement 2.0 gives 10 + 0.8 * 5 = 14; speed 18 would give
// 22 and is held at 20, the top of the Windows range.
int KivoAppBase::DeriveGameMouseSpeed(int systemSpeed, double enlargement) {
    double speed = systemSpeed;
    if (enlargement > 1.2) speed = std::min(speed + (enlargement - 1.2) * 5, 20.0);
    return static_cast<int>(speed);
}

// Replaces the main window and brings the renderer up on it. It can re-enter itself through
// SwitchScreenMode when a mode is refused; mForcedFullScreen and mColorDepthFailure record which
// fallback was already tried, so the two modes cannot hand over to each other endlessly.
void KivoAppBase::MakeWindow() {
    if (mRenderer) mRenderer->Cleanup();
    if (mMainWindow) {
        mCursorWindow = nullptr;
        // DestroyWindow sends messages to the window procedure before it returns; with the user
        // data cleared, they can no longer reach this object through the old window.
        SetWindowLongPtrA(mMainWindow, GWLP_USERDATA, 0);
        DestroyWindow(mMainWindow);
        mMainWindow = nullptr;
        mWidgetManager->mScreenImage = nullptr;
    }

    if (mPreviewParent) {
        RECT parent{0, 0, 0, 0};
        // A screen-saver host's window belongs to no process here: the preview gets a
        // window of its own at the logical size.
        if (!GetClientRect(mPreviewParent, &parent) || parent.right <= 0 || parent.bottom <= 0)
            parent = RECT{0, 0, mWidth, mHeight};
        mMainWindow =
            CreateWindowExA(0, "MainWindow", mTitle.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, parent.right,
                            parent.bottom, mPreviewParent, nullptr, gHInstance, nullptr);
        mWindowIsWindowed = true;
    } else if (mWindowed) {
        DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        if (mAllowMaximize) style |= WS_MAXIMIZEBOX;
        RECT outer{0, 0, mWidth, mHeight};
        // Grows the rectangle by the caption and borders, so that the client area, not the outer
        // window, measures mWidth by mHeight.
        AdjustWindowRect(&outer, style, FALSE);
        int w = outer.right - outer.left, h = outer.bottom - outer.top;
        RECT work{0, 0, 0, 0};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        const POINT at = PlaceWindow(work, w, h, mPreferredX, mPreferredY);
        // Created without WS_VISIBLE, so the move to its final place is not seen; SwitchScreenMode
        // shows it afterwards.
        mMainWindow = CreateWindowExA(0, "MainWindow", mTitle.c_str(), style, 64, 64, w, h, nullptr, nullptr,
                                      gHInstance, nullptr);
        if (mMainWindow) MoveWindow(mMainWindow, at.x, at.y, w, h, FALSE);
        mWindowIsWindowed = true;
    } else {
        mMainWindow = CreateWindowExA(WS_EX_TOPMOST, "MainWindow", mTitle.c_str(), WS_POPUP | WS_VISIBLE, 0,
                                      0, mWidth, mHeight, nullptr, nullptr, gHInstance, nullptr);
        mWindowIsWindowed = false;
    }
    if (!mMainWindow) {
        ShowFatalError("Failed to create the main window.");
        ExitProcess(1);
    }
    // Messages sent while CreateWindowExA is still running arrive before this pointer is stored,
    // so the window procedure must cope with a null value.
    SetWindowLongPtrA(mMainWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    mCursorWindow = mMainWindow;

    int result = InitDirect3D();
    if (sRendererResultFilter) result = sRendererResultFilter(result);
    auto fatal = [this, result] {
        ShowFatalError("Failed to initialize Direct3D: " + GetD3DResultName(result) + " " +
                       mRenderer->mErrorDetail);
        ExitProcess(1);
    };
    if (mWindowed) {
        if (result == 6) { // the desktop's colour depth
            if (mColorDepthFailure) {
                ShowFatalError("Please set your desktop color depth to 16 bit.");
                ExitProcess(1);
            }
            // The windowed mode was refused for its colour depth, so full screen becomes
            // permanent: SwitchScreenMode turns later requests for a window into full screen. The
            // nested MakeWindow has done the remaining setup by the time this call returns, hence
            // the return below.
            mForcedFullScreen = true;
            SwitchScreenMode(false);
            return;
        }
        if (result != 0) fatal();
    } else if (result == 4 || result == 5) { // exclusive mode or the display change refused
        // Full screen was forced: there is no windowed mode to fall back to.
        if (mForcedFullScreen) fatal();
        // Set before the switch, so that a colour depth refusal in the windowed attempt ends with
        // the message above instead of going back to full screen.
        mColorDepthFailure = true;
        SwitchScreenMode(true);
    } else if (result != 0) {
        fatal();
    }

    bool wasActive = mActive;
    mActive = GetActiveWindow() == mMainWindow;
    // The new window does not start minimised, so the flag and the automatic mute that goes with
    // it are lifted here.
    if (mMinimized) {
        mMinimized = false;
        if (mMuteWhenInactive) Unmute(true);
        UpdateFocusState();
    } else if (mActive != wasActive) {
        UpdateFocusState();
    }
    mWidgetManager->mScreenImage = mRenderer->GetScreenImage();
    mWidgetManager->MarkDirty();

    // Zero means no speed has been chosen yet. Once derived or set by SetMouseSpeed, a nonzero
    // value survives later window changes. A source 800 wide drawn 1600 wide gives a scale of 2.0.
    if (mGameMouseSpeed == 0) {
        // The renderer's enlargement of the logical screen.
        double scale = mRenderer->mSourceRect.width > 0
                           ? static_cast<double>(mRenderer->mDestRect.width) / mRenderer->mSourceRect.width
                           : 1.0;
        mGameMouseSpeed = DeriveGameMouseSpeed(mSystemMouseSpeed, scale);
    }
    ApplyMouseSpeed(false);
    // A timer dies with its window, so every new window needs its own.
    SetTimer(mMainWindow, kUpdateTimerId, static_cast<UINT>(mUpdatePeriod), nullptr);
}

// Does nothing when the mode is unchanged unless force is set, which is how ReapplyScreenMode
// rebuilds the window in the current mode.
void KivoAppBase::SwitchScreenMode(bool windowed, bool force) {
    if (mForcedFullScreen) windowed = false;
    if (windowed == mWindowed && !force) return;
    mWindowed = windowed;
    MakeWindow();
    // While a URL is being opened, the window is shown without activation so that it does not take
    // the foreground from the browser.
    if (mUrlOpenPending) {
        ShowWindow(mMainWindow, SW_SHOWNOACTIVATE);
    } else {
        ShowWindow(mMainWindow, SW_SHOWNORMAL);
        SetForegroundWindow(mMainWindow);
    }
    // The sound manager was tied to the previous window's handle, which is no longer valid.
    if (mSoundManager) mSoundManager->SetCooperativeWindow(mMainWindow);
}

void KivoAppBase::ReapplyScreenMode() {
    SwitchScreenMode(mWindowed, true);
}

void KivoAppBase::SetStretchFullscreen(bool stretch) {
    if (stretch == mStretchFullscreen) return;
    mStretchFullscreen = stretch;
    // In a window the choice is only stored; InitDirect3D passes it on at the next initialisation.
    if (mRenderer && !mWindowIsWindowed) mRenderer->SetupDrawRect(stretch);
}

void KivoAppBase::SetMouseScaling(const Rect& source, const Rect& dest) {
    if (mWidgetManager) mWidgetManager->SetMouseScaling(source, dest);
}

// Cursors.

KivoAppBase::CursorChoice KivoAppBase::ChooseCursor() {
    CursorChoice choice;
    if (mCrashed || !mMouseInWindow) {
        // Outside the window, and once the crash reporter has taken over, the plain arrow.
        choice.mSystemCursor = LoadCursorA(nullptr, IDC_ARROW);
        return choice;
    }
    Image* image = mCursorNumber >= 0 && mCursorNumber < kNumCursors ? mCursorImages[mCursorNumber] : nullptr;
    // Number 12 uses its image even with custom cursors switched off. Without an image it falls
    // through to the plain arrow, as do numbers the switch does not list.
    if (image && (mCustomCursors || mCursorNumber == 12)) {
        choice.mImage = image;
        return choice;
    }
    switch (mCursorNumber) {
    case 1:
        choice.mSystemCursor = mHandCursor;
        break;
    case 2:
        choice.mSystemCursor = mDraggingCursor;
        break;
    case 3:
        choice.mSystemCursor = LoadCursorA(nullptr, IDC_IBEAM);
        break;
    case 4:
        choice.mSystemCursor = LoadCursorA(nullptr, IDC_NO);
        break;
    case 5:
        choice.mSystemCursor = LoadCursorA(nullptr, IDC_SIZEALL);
        break;
    case 6:
        choice.mSystemCursor = LoadCursorA(nullptr, IDC_SIZENESW);
        break;
    case 7:
        choice.mSystemCursor = LoadCursorA(nullptr, IDC_SIZENS);
        break;
    case 8:
        choice.mSystemCursor = LoadCursorA(nullptr, IDC_SIZENWSE);
        break;
    case 9:
        choice.mSystemCursor = LoadCursorA(nullptr, IDC_SIZEWE);
        break;
    case 11:
        break; // hidden
    default:
        choice.mSystemCursor = LoadCursorA(nullptr, IDC_ARROW);
        break;
    }
    return choice;
}

// Keeps the system cursor and the renderer's cursor image exclusive: setting one clears the other
// where both would show. mForceDraw makes DrawIfDirty present a frame even if no widget changed.
void KivoAppBase::EnforceCursor() {
    if (!mRenderer) return; // the system's own arrow stays until a renderer draws
    const CursorChoice choice = ChooseCursor();
    if (choice.mImage) {
        bool software = false;
        if (mRenderer->SetCursorImage(choice.mImage, &software)) mForceDraw = true;
        if (software) ::SetCursor(nullptr); // the renderer draws it into every frame
        return;
    }
    ::SetCursor(choice.mSystemCursor);
    if (mRenderer->SetCursorImage(nullptr, nullptr)) mForceDraw = true;
}

void KivoAppBase::SetCursor(int number) {
    // A screen saver overrides the requested number: the arrow in the preview, hidden at full
    // size.
    if (mScreenSaverMode) number = mPreviewParent ? 0 : 11;
    mCursorNumber = number;
    EnforceCursor();
}

int KivoAppBase::GetCursor() {
    return mCursorNumber;
}

void KivoAppBase::ShowHiddenCursor() {
    if (mCursorNumber == 11) SetCursor(0);
}

void KivoAppBase::EnableCustomCursors(bool enabled) {
    mCustomCursors = enabled;
    EnforceCursor();
}

void KivoAppBase::SetCursorImage(int number, Image* image) {
    if (number < 0 || number >= kNumCursors) return;
    // The slot keeps the pointer only, so the image must outlive its use here. Null gives the
    // number back to its system cursor.
    mCursorImages[number] = image;
    EnforceCursor();
}

void KivoAppBase::SetCursorWidget(Widget* widget) {
    if (mRenderer) {
        // Left empty for a null widget, which takes the previous drawer away. Otherwise it holds a
        // plain pointer, so the widget must stay alive until another drawer is set.
        CursorDrawer drawer;
        if (widget) {
            // The widget is drawn only as the cursor, at the cursor, with its children.
            widget->SetVisible(false);
            drawer = [widget](Graphics* g, int x, int y) {
                // The widget's own position serves as an offset from the cursor: with mX at -16
                // and the cursor at 300, it is drawn from 284.
                g->Translate(widget->mX + static_cast<float>(x), widget->mY + static_cast<float>(y));
                WidgetFlagsState state{kWidgetFlagDraw, kWidgetFlagDraw, false};
                widget->DrawAll(&state, g);
            };
        }
        mRenderer->SetCursorDrawer(std::move(drawer));
    }
    mForceDraw = true;
    if (widget)
        mCursorNumber = 11;
    else if (mCursorNumber == 11)
        mCursorNumber = 0;
    EnforceCursor();
}

// The worker threads.

void KivoAppBase::StartCursorThread() {
    // The joinable test covers a thread that has finished but was not joined: assigning over a
    // joinable std::thread ends the program.
    if (mCursorThreadRunning || mCursorThread.joinable()) return;
    mCursorThreadRunning = true;
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    mCursorThread = std::thread([this] { CursorThreadProc(); });
}

void KivoAppBase::CursorThreadProc() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    // Compared with what this thread handed over last: the renderer's own record of the
    // position it drew belongs to the drawing thread.
    POINT sent{INT_MIN, INT_MIN};
    while (!mShuttingDown) {
        // Both read what the event pump stored; no SDL call leaves the main thread.
        POINT cursor;
        D3DInterface* renderer = mRenderer;
        if (renderer && GetCursorPos(&cursor) && ScreenToClient(mCursorWindow, &cursor) &&
            (cursor.x != sent.x || cursor.y != sent.y)) {
            renderer->SetCursorPos(cursor.x, cursor.y);
            sent = cursor;
        }
        Sleep(10);
    }
    mCursorThreadRunning = false;
}

// Works once only, as the started flag is not cleared here. The flags are set before the thread
// exists, so the main loop sees loading in progress from the start; DoUpdateFrames later notices
// the end, joins the thread and restores normal priority.
void KivoAppBase::StartLoadingThread() {
    if (mLoadingThreadStarted) return;
    mLoadingYield = true;
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    mLoadingThreadStarted = true;
    mLoadingThread = std::thread([this] {
        LoadingThreadProc();
        OutputDebugStringA(
            FormatString("Resource Loading Time: %d\r\n", static_cast<int>(GetTickCount() - mStartTick))
                .c_str());
        // Set last, because the main thread takes it as leave to join and to use what was loaded.
        mLoadingThreadDone = true;
    });
}

// Returns at once if loading was never started. The caller is blocked without pumping messages,
// and the loading thread itself must not call this, as it would wait for its own end.
void KivoAppBase::WaitForLoadingThread() {
    while (mLoadingThreadStarted && !mLoadingThreadDone)
        Sleep(20);
}

void KivoAppBase::JoinLoadingThread() {
    WaitForLoadingThread();
    // The joinable test makes a second call, or one without a thread, do nothing.
    if (mLoadingThread.joinable()) mLoadingThread.join();
}

double KivoAppBase::GetLoadingThreadProgress() {
    if (mLoaded) return 1.0;
    if (!mLoadingThreadStarted) return 0.0;
    int total = mLoadingTotal, done = mLoadingDone;
    if (total == 0) return 0.0;
    // 30 of 120 gives 0.25. The cap holds if more items are loaded than the total announced.
    return std::min(static_cast<double>(done) / total, 1.0);
}

void KivoAppBase::LoadingThreadCompleted() {
    // DoUpdateFrames calls this after the join, so the loading thread can no longer be using the
    // batches.
    FreeVertexBatches();
}

// Sound.

void KivoAppBase::PlaySample(int id) {
    if (!mSoundManager) return;
    // An id for which the manager returns no instance is silently skipped.
    if (SoundInstance* sound = mSoundManager->GetSoundInstance(id)) sound->Play(false, true);
}

void KivoAppBase::PlaySamplePan(int id, int pan) {
    if (!mSoundManager) return;
    if (SoundInstance* sound = mSoundManager->GetSoundInstance(id)) {
        sound->SetPan(pan);
        sound->Play(false, true);
    }
}

double KivoAppBase::GetMasterVolume() {
    return mSoundManager ? mSoundManager->GetMasterVolume() : mSfxVolume;
}
double KivoAppBase::GetMusicVolume() {
    return mMusicVolume;
}
double KivoAppBase::GetSfxVolume() {
    return mSfxVolume;
}
bool KivoAppBase::IsMuted() {
    return mMuteCount > 0;
}

void KivoAppBase::SetMasterVolume(double volume) {
    mSfxVolume = volume;
    if (mSoundManager) mSoundManager->SetMasterVolume(volume);
}

void KivoAppBase::SetMusicVolume(double volume) {
    mMusicVolume = volume;
    // The requested volume is remembered even while muted and only 0 is passed on, so unmuting can
    // restore it.
    if (mMusicInterface) mMusicInterface->SetVolume(IsMuted() ? 0.0 : volume);
}

void KivoAppBase::SetSfxVolume(double volume) {
    mSfxVolume = volume;
    if (mSoundManager) mSoundManager->SetVolume(IsMuted() ? 0.0 : volume);
}

void KivoAppBase::Mute(bool automatic) {
    // Mutes are counted, so two calls need two calls of Unmute before sound returns. Setting the
    // volumes again below sends the 0 that IsMuted now asks for.
    ++mMuteCount;
    if (automatic) ++mAutoMuteCount;
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
    if (mMusicInterface) mMusicInterface->PauseAllMusic();
}

void KivoAppBase::Unmute(bool automatic) {
    // An Unmute without a matching Mute is ignored, which keeps the count from going negative and
    // swallowing a later Mute.
    if (mMuteCount <= 0) return;
    --mMuteCount;
    // Only an automatic mute can be undone automatically: the player's own mute stays.
    if (automatic && mAutoMuteCount > 0) --mAutoMuteCount;
    // Lifting the player's own mute while an automatic one is in force lifts that one too.
    mAutoMuteCount = std::min(mAutoMuteCount, mMuteCount);
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
    if (mMusicInterface) mMusicInterface->ResumeAllMusic();
}

// Mouse speed.

int KivoAppBase::GetMouseSpeed() {
    return mGameMouseSpeed;
}

void KivoAppBase::SetMouseSpeed(int speed) {
    mGameMouseSpeed = speed;
    ApplyMouseSpeed(false);
}

// The setting applies to the whole system, so the game's speed is in force only in full screen; a
// window, or restore, puts the system's value back. LostFocus relies on this to leave other
// programs their usual speed.
void KivoAppBase::ApplyMouseSpeed(bool restore) {
    int speed = restore || mWindowIsWindowed ? mSystemMouseSpeed : mGameMouseSpeed;
    // This action takes the speed itself in the pointer argument, not the address of a variable.
    SystemParametersInfoA(SPI_SETMOUSESPEED, 0, reinterpret_cast<void*>(static_cast<intptr_t>(speed)),
                          SPIF_SENDCHANGE);
}

void KivoAppBase::GotFocus() {
    ApplyMouseSpeed(false);
}
void KivoAppBase::LostFocus() {
    ApplyMouseSpeed(true);
}

// URLs.

bool KivoAppBase::OpenURL(const std::string& url, bool shutDownAfter) {
    // Asking again for the URL already being opened counts as success and starts no second
    // browser; the earlier shutDownAfter stays in force.
    if (mUrlOpenPending && url == mLastUrl) return true;
    mShutDownAfterUrl = shutDownAfter;
    mUrlOpenPending = true;
    mLastUrl = url;
    mUrlOpenTick = GetTickCount();
    // ShellExecuteA reports success with a value above 32. The request then stays pending until
    // URLOpenSucceeded or URLOpenFailed is called.
    if (reinterpret_cast<uintptr_t>(
            ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32)
        return true;
    URLOpenFailed(url);
    return false;
}

void KivoAppBase::URLOpenFailed(const std::string&) {
    mUrlOpenPending = false;
}

void KivoAppBase::URLOpenSucceeded(const std::string&) {
    mUrlOpenPending = false;
    if (mShutDownAfterUrl) Shutdown();
}
