// The main loop: message pumping, fixed-step updates, drawing, the idle pause and deferred
// deletes. Main thread only.

#include "framework/KivoAppBase.h"
#include "framework/Widget.h"
#include "framework/WidgetManager.h"
#include "graphics/D3DInterface.h"
#include "platform/win32/WinUser.h"
#include "sound/MusicInterface.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Counts the loop steps in progress, so that nested loops keep their deferred deletes apart.
class StepDepth {
public:
    explicit StepDepth(int& depth) : mDepth(depth) { ++mDepth; }
    ~StepDepth() { --mDepth; }
    StepDepth(const StepDepth&) = delete;
    StepDepth& operator=(const StepDepth&) = delete;

private:
    int& mDepth;
};

using LastInputInfoProc = BOOL(WINAPI*)(LASTINPUTINFO*);

LastInputInfoProc LastInputInfoEntry() {
    static LastInputInfoProc sEntry = [] {
        HMODULE user = LoadLibraryA("user32.dll");
        return user ? reinterpret_cast<LastInputInfoProc>(GetProcAddress(user, "GetLastInputInfo")) : nullptr;
    }();
    return sEntry;
}

} // namespace

void KivoAppBase::MainLoop() {
    while (!mShuttingDown) {
        mLeaveLoops = false;
        UpdateApp();
    }
}

bool KivoAppBase::UpdateApp() {
    for (;;) {
        bool updated = false;
        if (!UpdateAppStep(&updated)) return false;
        if (updated) return true;
    }
}

bool KivoAppBase::UpdateAppStep(bool* updated) {
    if (updated) *updated = false;
    if (mLeaveLoops) return false;
    if (mLoopState == 3) mLoopState = 0;
    StepDepth depth(mStepDepth);

    if (mLoopState == 0) {
        MSG msg;
        while (!mShuttingDown && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (mShuttingDown) break; // what arrives once shutting down has begun is dropped
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        mLoopState = ProcessDeferredMessages() ? 0 : 1;
        return true;
    }

    switch (mSingleStep) {
    case 0: {
        int before = mUpdateCount;
        Process(true);
        if (updated) *updated = mUpdateCount != before;
        break;
    }
    case 1:
        mSingleStep = 2;
        DoUpdateFrames();
        UpdateFramesSmooth(1.0f);
        DrawIfDirty();
        break;
    default:
        Sleep(static_cast<DWORD>(mUpdatePeriod));
        mLoopState = 3;
        break;
    }
    return true;
}

bool KivoAppBase::Process(bool maySleep) {
    if (mShutdownRequested) Shutdown();
    ShowPendingErrors();

    const bool paced =
        !mDrawSkipped && !mVSyncBroken && (!mWindowIsWindowed || mWaitForVSync) && mSpeedFactor == 1.0;
    const double frameTime = 1000.0 / (mSyncRate * mSpeedFactor);
    const double updatesPerFrame = 1000.0 / (static_cast<double>(mUpdatePeriod) * mSyncRate);

    unsigned int now = timeGetTime();
    int slept = 0;
    if (!mUpdatesPaused && mSpeedFactor > 0) {
        if (!paced) UpdateLag();
        bool drawDecision = true;
        if (mLoopState == 1) {
            drawDecision = false;
            ++mUpdatesSinceDraw;
            if (mUpdatesSinceDraw >= static_cast<int>(std::ceil(mSpeedFactor * 10)) && mLoaded) {
                drawDecision = true;
            } else if (!(paced && !mDrawPending)) {
                double threshold = paced ? std::trunc(frameTime * 0.75) : frameTime;
                if (mLag < threshold) drawDecision = true;
            }
            if (!drawDecision) {
                if (mSpeedFactor == 1.0) {
                    // A second's worth of updates in 800 ms or less: presents are not waiting
                    // for the display.
                    if (++mUpdatesSinceVSyncCheck >= (mUpdatePeriod + 999) / mUpdatePeriod) {
                        if (now - mVSyncCheckTick <= 800) {
                            if (++mVSyncStrikes >= 3) mVSyncBroken = true;
                        } else {
                            mVSyncStrikes = 0;
                        }
                        mVSyncCheckTick = now;
                        mUpdatesSinceVSyncCheck = 0;
                    }
                }
                if (DoUpdateFrames()) {
                    mLoopState = 2;
                } else if (sIdlePaused) {
                    // Nothing runs until the user is back: wait a frame rather than spin.
                    if (!maySleep) return false;
                    ++mSleepCount;
                    slept = std::max(static_cast<int>(frameTime), 1);
                    Sleep(static_cast<DWORD>(slept));
                }
                mDrawPending = true;
            }
        } else if (mLoopState == 2) {
            drawDecision = false;
            mLoopState = 3;
            mFractionalUpdates += updatesPerFrame - 1;
            FlushDeferredDeletes();
            while (mFractionalUpdates >= 1.0) {
                ++mUpdatesSinceDraw;
                if (!DoUpdateFrames()) break;
                FlushDeferredDeletes();
                mFractionalUpdates -= 1.0;
            }
            UpdateFramesSmooth(static_cast<float>(updatesPerFrame));
            FlushDeferredDeletes();
            if (paced)
                mLag = std::max(mLag - frameTime - static_cast<double>(0.2f), 0.0);
            else
                mLag -= frameTime;
        }
        if (drawDecision) {
            mLoopState = 3;
            mUpdatesSinceDraw = 0;
            if (mDrawPending) {
                DrawIfDirty();
            } else {
                // Rounded up: a truncated wait is 0 for the last fraction of a millisecond,
                // and the loop would spin through it.
                int wait = static_cast<int>(std::ceil(frameTime - mLag));
                if (wait > 0) {
                    if (!maySleep) return false;
                    ++mSleepCount;
                    Sleep(static_cast<DWORD>(wait));
                    slept = wait;
                }
            }
        }
    }

    // While loading, the main thread sleeps about twice the time it worked. That time is the
    // loading thread's, so the sleep ends when the loading thread does, in steps of a
    // millisecond.
    if (mLoadingYield && mLoadingThreadStarted && !mLoadingThreadDone) {
        int worked = static_cast<int>(timeGetTime() - now) - slept;
        int yield = std::min(2 * worked - slept, 250);
        if (yield >= 0) {
            if (!maySleep) return false;
            if (yield == 0) Sleep(0);
            for (int left = yield; left > 0 && !mLoadingThreadDone; --left)
                Sleep(1);
        }
    }
    FlushDeferredDeletes();
    return true;
}

bool KivoAppBase::DoUpdateFrames() {
    if (sIdlePaused) return false;
    if (mLoadingThreadDone && !mLoaded) {
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
        mLoaded = true;
        mLoadingYield = false;
        JoinLoadingThread();
        LoadingThreadCompleted();
    }
    UpdateFrames();
    return true;
}

void KivoAppBase::UpdateFrames() {
    ++mUpdateCount;
    if (!mMinimized && mWidgetManager->UpdateFrame()) ++mChangingUpdateCount;
    if (mMusicInterface) mMusicInterface->Update();
}

void KivoAppBase::UpdateFramesSmooth(float updates) {
    if (!mMinimized) mWidgetManager->UpdateFrameSmooth(updates);
}

bool KivoAppBase::DrawIfDirty() {
    if (sDeviceLost) {
        Redraw();
        mDrawSkipped = true;
        mDrawPending = false;
        return false;
    }
    if (mOverlayOn) RenderOverlay();
    unsigned int now = timeGetTime();
    if (now - sLastIdleCheckTick > 1000) {
        sLastIdleCheckTick = now;
        CheckIdlePause(now);
    }
    if (sIdlePaused) {
        mDrawSkipped = true;
        mDrawPending = false;
        return false;
    }
    if (now - mLastDrawTick >= 1000) mWidgetManager->MarkDirty();
    // The loading throttle comes before the drawing: a frame drawn and then not presented
    // would take the dirty flag with it, and its change would not show until the next one.
    // It leaves the loading thread time, so a frame due once the loading is done is not held
    // back by the tick the last frame drawn while loading set.
    const bool loading = mLoadingThreadStarted && !mLoadingThreadDone;
    if (loading && static_cast<int32_t>(now - mNextDrawTick) < 0) {
        mDrawSkipped = true;
        mDrawPending = false;
        return false;
    }

    mDrawing = true;
    bool drawn = mWidgetManager->DrawScreen() || mForceDraw;
    mDrawing = false;
    if (!drawn) {
        mDrawSkipped = true;
        mDrawPending = false;
        return false;
    }
    ++mDrawCount;
    mDrawSkipped = false;
    mDrawTime += static_cast<int>(timeGetTime() - now);
    if (mOverlayOn) DrawOverlay();

    mLastDrawTick = timeGetTime();
    Redraw();
    UpdateLag();
    unsigned int presented = timeGetTime();
    mLastPresentTime = static_cast<int>(presented - mLastDrawTick);

    if (mLoadingThreadStarted && !mLoadingThreadDone) {
        // While loading, drawing leaves the loading thread its time.
        mNextDrawTick += std::max<unsigned int>(presented - now, 15) + 35;
        if (static_cast<int32_t>(mNextDrawTick - presented) < 0) mNextDrawTick = presented;
    } else {
        mNextDrawTick = now;
    }
    mDrawPending = false;
    mForceDraw = false;
    return true;
}

void KivoAppBase::Redraw() {
    if (mDrawing || mShuttingDown || sIdlePaused) return;
    if (!mRenderer) return; // nothing to present yet
    if (PresentFrame()) {
        if (sDeviceLost) {
            sDeviceLost = false;
            sLastDeviceRecreateTick = 0;
        }
        ++mPresentCount;
        return;
    }
    sDeviceLost = true;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    bool minimized = mMinimized;
    if (GetWindowPlacement(mMainWindow, &placement) && placement.showCmd == SW_SHOWMINIMIZED)
        minimized = true;
    unsigned int tick = GetTickCount();
    if (minimized || !(mActive || (mWindowIsWindowed && tick - sLastDeviceRecreateTick > 1000))) {
        ++mPresentCount;
        return;
    }
    sLastDeviceRecreateTick = tick;
    mWidgetManager->mScreenImage = nullptr;
    if (mWindowIsWindowed &&
        (mWidth >= GetSystemMetrics(SM_CXFULLSCREEN) || mHeight >= GetSystemMetrics(SM_CYFULLSCREEN))) {
        if (mColorDepthFailure) {
            ShowFatalError("Please set your desktop color depth to 16 bit.");
            Shutdown();
        } else {
            mForcedFullScreen = true;
            SwitchScreenMode(false);
        }
        return;
    }
    mRenderer->Cleanup();
    if (InitDirect3D() != 0) return;
    mWidgetManager->mScreenImage = mRenderer->GetScreenImage();
    mWidgetManager->MarkDirty();
    ++mPresentCount;
}

void KivoAppBase::CheckIdlePause(unsigned int now) {
    if (!mWindowIsWindowed || mScreenSaverMode) return;
    unsigned int tick = GetTickCount();
    if (sLastIdleSettingsTick == 0 || tick - sLastIdleSettingsTick >= 10000) {
        sLastIdleSettingsTick = tick;
        UINT timeout = 0;
        BOOL enabled = FALSE;
        SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &timeout, 0);
        SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &enabled, 0);
        sIdleTimeout = static_cast<unsigned int>(std::max(static_cast<int>(timeout) - 2, 1)) * 1000u;
        sScreenSaverEnabled = enabled != FALSE;
        if (!sScreenSaverEnabled) sIdlePaused = false;
    }
    LASTINPUTINFO info{};
    info.cbSize = sizeof(info);
    if (LastInputInfoProc entry = LastInputInfoEntry(); entry && entry(&info))
        mLastInputTick = static_cast<int32_t>(info.dwTime - now) < 0 ? info.dwTime : now;
    if (!sScreenSaverEnabled) return;
    unsigned int idle = now - mLastInputTick;
    if (sIdlePaused) {
        BOOL running = FALSE;
        SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
        if (!running && idle < sIdleTimeout) {
            sIdlePaused = false;
            mWidgetManager->MarkDirty();
        }
    } else if (idle > sIdleTimeout) {
        sIdlePaused = true;
    }
}

void KivoAppBase::DeferDeleteWidget(Widget* widget) {
    // A widget removed, added back and removed again before the flush is queued once, or it
    // would be deleted twice; it waits for the flush of the outermost step that queued it.
    if (!mDeferredMaybe.insert(widget).second) {
        for (DeferredDelete& entry : mDeferredDeletes) {
            if (entry.mWidget == widget) {
                entry.mStepDepth = std::min(entry.mStepDepth, mStepDepth);
                return;
            }
        }
    }
    mDeferredDeletes.push_back({mStepDepth, widget});
}

void KivoAppBase::FlushDeferredDeletes() {
    // Deleting a widget may queue its children at the end of the list; they join this
    // same walk, so the walk resumes after the entry before the deleted one.
    auto it = mDeferredDeletes.begin();
    while (it != mDeferredDeletes.end()) {
        if (it->mStepDepth < mStepDepth) {
            ++it;
            continue;
        }
        Widget* widget = it->mWidget;
        const bool first = it == mDeferredDeletes.begin();
        auto before = first ? mDeferredDeletes.end() : std::prev(it);
        mDeferredDeletes.erase(it);
        mDeferredMaybe.erase(widget);
        // Added back to a container since it was removed: it lives on in its new place.
        if (widget->mParent == nullptr) {
            ForgetDialog(widget);
            delete widget;
        }
        it = first ? mDeferredDeletes.begin() : std::next(before);
    }
}

void KivoAppBase::ResetTiming() {
    mLag = 0;
    mLastLagTick = timeGetTime();
}

void KivoAppBase::UpdateLag() {
    unsigned int now = timeGetTime();
    if (mLastLagTick == 0) {
        mLastLagTick = now;
        return;
    }
    mLag += static_cast<double>(now - mLastLagTick);
    if (mLag >= 200) mLag = 200;
    mLastLagTick = now;
}
