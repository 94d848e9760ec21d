#include "framework/KivoAppBase.h"
#include "framework/Widget.h"
#include "framework/WidgetManager.h"
#include "graphics/D3DInterface.h"
#include "tests/framework/AppTestSupport.h"
#include "tests/framework/WidgetTestSupport.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Counts updates, smooth updates and presents. Every update changes something, so every
// due frame is drawn; the present blocks until the display's next vertical blank when
// mBlockingPresent is set, as a vsync-paced present does.
class PacingApp : public KivoAppBase {
public:
    explicit PacingApp(FakeClock* clock) : mClock(clock) {
        mLoaded = true;
        mRenderer = new D3DInterface(this); // exists but never starts: presents are counted here
    }

    void UpdateFrames() override {
        KivoAppBase::UpdateFrames();
        ++mUpdates;
        mForceDraw = true;
        if (onUpdate) onUpdate();
    }
    void UpdateFramesSmooth(float updates) override {
        KivoAppBase::UpdateFramesSmooth(updates);
        ++mSmooths;
        mSmoothSum += updates;
    }
    void Redraw() override {
        ++mPresents;
        if (mBlockingPresent) {
            // Waits for the next vertical blank: blank k is at k * 1000 / hz milliseconds.
            uint64_t hz = static_cast<uint64_t>(mDisplayHz);
            uint64_t next = static_cast<uint64_t>(mClock->mNow) * hz / 1000 + 1;
            mClock->mNow = static_cast<DWORD>((next * 1000 + hz - 1) / hz);
        }
    }

    // Runs the loop for the given milliseconds of fake time. A loop step takes some time
    // too: a millisecond passes after a few steps that neither slept nor presented.
    void RunFor(DWORD ms) {
        DWORD end = mClock->mNow + ms;
        int idleSteps = 0;
        for (int guard = 0; guard < 1000000 && static_cast<int32_t>(mClock->mNow - end) < 0; ++guard) {
            DWORD before = mClock->mNow;
            UpdateAppStep(nullptr);
            if (mClock->mNow != before)
                idleSteps = 0;
            else if (++idleSteps == 8) {
                ++mClock->mNow;
                ++mSpunMilliseconds;
                idleSteps = 0;
            }
        }
    }

    FakeClock* mClock;
    bool mBlockingPresent = false;
    int mDisplayHz = 60;
    int mUpdates = 0, mSmooths = 0, mPresents = 0;
    int mSpunMilliseconds = 0; // passed by RunFor because the loop neither slept nor presented
    double mSmoothSum = 0;
    std::function<void()> onUpdate;
};

struct PacingCase {
    const char* mName;
    int mDisplayHz;
    bool mVSyncPaced;
};

} // namespace

TEST(MainLoop, HundredUpdatesPerSecondAtEveryDisplayRate) {
    const PacingCase cases[] = {{"vsync 60 Hz", 60, true},
                                {"vsync 100 Hz", 100, true},
                                {"timer 60 Hz", 60, false},
                                {"timer 100 Hz", 100, false}};
    for (const PacingCase& c : cases) {
        FakeClock clock;
        PacingApp app(&clock);
        app.mSyncRate = c.mDisplayHz;
        app.mDisplayHz = c.mDisplayHz;
        app.mBlockingPresent = c.mVSyncPaced;
        app.mWindowIsWindowed = !c.mVSyncPaced; // full screen waits for the vertical blank
        app.ResetTiming();
        app.RunFor(10000);
        EXPECT_NEAR(app.mUpdates, 1000, 10) << c.mName;
        EXPECT_NEAR(app.mPresents, c.mDisplayHz * 10, c.mDisplayHz / 10 + 2) << c.mName;
        EXPECT_EQ(app.mSmooths, app.mPresents) << c.mName; // one smooth update per frame
        EXPECT_NEAR(app.mSmoothSum, app.mUpdates, 3) << c.mName;
        EXPECT_FALSE(app.mVSyncBroken) << c.mName;
        // Vsync pacing blocks in the present; timer pacing sleeps out the rest of each frame.
        if (c.mVSyncPaced)
            EXPECT_LT(clock.mSleeps, 5) << c.mName;
        else
            EXPECT_GT(clock.mSleeps, c.mDisplayHz * 5) << c.mName;
    }
}

TEST(MainLoop, StallsCatchUpAtMost200Milliseconds) {
    FakeClock clock;
    PacingApp app(&clock);
    app.ResetTiming();
    app.RunFor(1000);
    int before = app.mUpdates;
    clock.mNow += 5000; // the debugger held the process
    app.RunFor(1000);
    int after = app.mUpdates - before;
    EXPECT_GE(after, 100);
    EXPECT_LE(after, 100 + 20 + 2);

    before = app.mUpdates;
    clock.mNow += 5000;
    app.ResetTiming(); // a message box was open: nothing to catch up
    app.RunFor(1000);
    EXPECT_NEAR(app.mUpdates - before, 100, 2);
}

TEST(MainLoop, PresentsThatDoNotWaitBreakVSyncPacing) {
    FakeClock clock;
    PacingApp app(&clock);
    app.mWindowIsWindowed = false;
    app.mBlockingPresent = false; // the driver ignores vertical sync
    app.ResetTiming();
    app.mVSyncCheckTick = clock.mNow;
    app.RunFor(1000); // with nothing blocking, a second's worth of updates comes early, three times
    EXPECT_TRUE(app.mVSyncBroken);
    EXPECT_EQ(app.mVSyncStrikes, 3);
    int before = app.mUpdates;
    app.RunFor(2000);
    EXPECT_NEAR(app.mUpdates - before, 200, 3); // timer pacing from now on
}

TEST(MainLoop, SlowMotionRunsAtAQuarter) {
    FakeClock clock;
    PacingApp app(&clock);
    app.mSpeedFactor = 0.25;
    int lastPresents = 0, sinceDraw = 0, most = 0;
    app.onUpdate = [&] {
        if (app.mPresents != lastPresents) {
            lastPresents = app.mPresents;
            sinceDraw = 0;
        }
        most = std::max(most, ++sinceDraw);
    };
    app.ResetTiming();
    app.RunFor(4000);
    EXPECT_NEAR(app.mUpdates, 100, 3);
    EXPECT_LE(most, 3);
}

TEST(MainLoop, SingleStepRunsOneUpdatePerRequest) {
    FakeClock clock;
    PacingApp app(&clock);
    app.mSingleStep = 1;
    app.mLoopState = 1;
    app.UpdateAppStep(nullptr);
    EXPECT_EQ(app.mUpdates, 1);
    EXPECT_EQ(app.mSmooths, 1);
    EXPECT_EQ(app.mSingleStep, 2);
    app.RunFor(500);
    EXPECT_EQ(app.mUpdates, 1); // waiting for the next request
    app.mSingleStep = 1;
    app.RunFor(50);
    EXPECT_EQ(app.mUpdates, 2);
}

TEST(MainLoop, DeferredDeletesBelongToTheirStep) {
    FakeClock clock;
    EventLog log;
    PacingApp app(&clock);
    RecWidget* outer = new RecWidget(&log, "outer");
    RecWidget* inner = new RecWidget(&log, "inner");
    RecWidget* parent = new RecWidget(&log, "parent");
    parent->AddWidget(new RecWidget(&log, "child")); // deleted with its parent, in the same flush
    bool nestedDone = false, innerGoneAfterNested = false, outerAliveAfterNested = false;
    int calls = 0;
    app.onUpdate = [&] {
        ++calls;
        if (calls == 2) { // inside the nested loop
            app.DeferDeleteWidget(inner);
            app.DeferDeleteWidget(parent);
        }
        if (calls != 1) return;
        app.DeferDeleteWidget(outer);
        app.UpdateApp(); // a nested loop, as a modal wait runs one
        nestedDone = true;
        std::vector<std::string> deleted = log.Take("Deleted");
        auto has = [&](const char* line) {
            return std::find(deleted.begin(), deleted.end(), line) != deleted.end();
        };
        innerGoneAfterNested = has("inner Deleted") && has("parent Deleted") && has("child Deleted");
        outerAliveAfterNested = !has("outer Deleted");
    };
    app.ResetTiming();
    app.RunFor(100);
    EXPECT_TRUE(nestedDone);
    EXPECT_TRUE(innerGoneAfterNested);
    EXPECT_TRUE(outerAliveAfterNested);
    EXPECT_EQ(log.Take("Deleted"), std::vector<std::string>{"outer Deleted"});
    EXPECT_TRUE(app.mDeferredDeletes.empty());
}

// At 60 Hz a frame is not a whole number of milliseconds: the idle loop sleeps through the
// last fraction too rather than spinning.
TEST(MainLoop, NothingDirtyIsStillDrawnOnceASecond) {
    for (int hz : {100, 60}) {
        FakeClock clock;
        struct QuietApp : PacingApp {
            using PacingApp::PacingApp;
            void UpdateFrames() override { KivoAppBase::UpdateFrames(); } // nothing ever changes
        } app(&clock);
        app.mSyncRate = hz;
        Image screen;
        app.mWidgetManager->mScreenImage = &screen;
        app.mLastDrawTick = clock.mNow;
        app.ResetTiming();
        app.RunFor(3500);
        EXPECT_EQ(app.mPresents, 3) << hz;
        EXPECT_NEAR(app.mUpdateCount, 350, 3) << hz;
        EXPECT_EQ(app.mSpunMilliseconds, 0) << hz;
        app.mWidgetManager->mScreenImage = nullptr;
    }
}

// While loading, a frame held back by the throttle is not drawn either: the change waits,
// dirty, for the next frame that is presented. Once the loading is done, the tick the last
// frame drawn while loading set holds back nothing.
TEST(MainLoop, TheLoadingThrottleKeepsTheDirtyFrame) {
    FakeClock clock;
    struct QuietApp : PacingApp {
        using PacingApp::PacingApp;
        void UpdateFrames() override { KivoAppBase::UpdateFrames(); }
    } app(&clock);
    Image screen;
    app.mWidgetManager->mScreenImage = &screen;
    app.mLoadingThreadStarted = true; // and not done
    app.mLastDrawTick = clock.mNow;
    app.mNextDrawTick = clock.mNow + 40;
    app.mWidgetManager->MarkDirty();
    EXPECT_FALSE(app.DrawIfDirty());
    EXPECT_TRUE(app.mWidgetManager->mDirty);
    EXPECT_EQ(app.mPresents, 0);
    clock.mNow += 40;
    EXPECT_TRUE(app.DrawIfDirty());
    EXPECT_FALSE(app.mWidgetManager->mDirty);
    EXPECT_EQ(app.mPresents, 1);

    ASSERT_GT(static_cast<int32_t>(app.mNextDrawTick - clock.mNow), 0); // throttled again
    app.mLoadingThreadDone = true;
    app.mWidgetManager->MarkDirty();
    EXPECT_TRUE(app.DrawIfDirty());
    EXPECT_EQ(app.mPresents, 2);
    app.mLoadingThreadStarted = false;
    app.mWidgetManager->mScreenImage = nullptr;
}

// While the loading thread runs, the main thread sleeps twice the time a step worked; that
// sleep is the loading thread's time and ends as soon as the loading thread does.
TEST(MainLoop, TheLoadingYieldIsTwiceTheWorkAndEndsWithTheLoading) {
    struct Case {
        const char* mName;
        int mDoneAfterMs; // of the yield; -1: the loading goes on
        int mSlept;
    };
    const Case cases[] = {{"loading goes on", -1, 80}, {"loading ends during the yield", 3, 3}};
    for (const Case& c : cases) {
        FakeClock clock;
        PacingApp app(&clock);
        int slept = 0;
        SetTimeSourceForTesting([&clock] { return clock.mNow; },
                                [&](DWORD ms) {
                                    clock.mNow += ms;
                                    slept += static_cast<int>(ms);
                                    if (c.mDoneAfterMs >= 0 && slept >= c.mDoneAfterMs)
                                        app.mLoadingThreadDone = true;
                                });
        app.onUpdate = [&clock] { clock.mNow += 40; }; // the step's work
        app.mLoadingThreadStarted = true;
        app.mLoadingYield = true;
        app.mLoopState = 1;
        app.mLag = 100; // an update is due
        app.mLastLagTick = clock.mNow;
        EXPECT_TRUE(app.Process(true)) << c.mName;
        EXPECT_EQ(app.mUpdates, 1) << c.mName;
        EXPECT_EQ(slept, c.mSlept) << c.mName;
        app.mLoadingThreadDone = true;
    }
}

TEST(MainLoop, IdleLongEnoughForTheScreenSaverPausesEverything) {
    FakeClock clock;
    PacingApp app(&clock);              // windowed: the idle pause applies
    SetScreenSaverForTesting(true, 10); // the pause starts after 8 idle seconds
    SetLastInputForTesting(clock.mNow);
    KivoAppBase::sLastIdleSettingsTick = 0;
    KivoAppBase::sLastIdleCheckTick = 0;
    app.ResetTiming();
    app.RunFor(7000);
    EXPECT_FALSE(KivoAppBase::sIdlePaused);
    app.RunFor(3000);
    EXPECT_TRUE(KivoAppBase::sIdlePaused);

    const int updates = app.mUpdates, presents = app.mPresents, sleeps = clock.mSleeps;
    app.RunFor(5000);
    EXPECT_EQ(app.mUpdates, updates);
    EXPECT_EQ(app.mPresents, presents);
    EXPECT_GT(clock.mSleeps - sleeps, 200); // waits frame by frame rather than spinning

    // Input while the system's screen saver runs does not wake the game; once it stops, the
    // next check does, and the screen is drawn again.
    SystemParametersInfoA(SPI_SCREENSAVERRUNNING, 1, nullptr, 0);
    SetLastInputForTesting(clock.mNow);
    app.RunFor(2000);
    EXPECT_TRUE(KivoAppBase::sIdlePaused);
    SystemParametersInfoA(SPI_SCREENSAVERRUNNING, 0, nullptr, 0);
    SetLastInputForTesting(clock.mNow);
    app.RunFor(2000);
    EXPECT_FALSE(KivoAppBase::sIdlePaused);
    EXPECT_TRUE(app.mWidgetManager->mDirty);
    EXPECT_GT(app.mUpdates, updates + 50);
    EXPECT_GT(app.mPresents, presents);

    SetScreenSaverForTesting(false, 0);
    SetLastInputForTesting(0);
}
