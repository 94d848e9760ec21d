#include "engine/DynamicWidget.h"

#include "base/MTRand.h"
#include "engine/EasingCurve.h"
#include "engine/Noise.h"
#include "engine/OscillatingCurve.h"
#include "graphics/Image.h"
#include "tests/framework/WidgetTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float kKeep = DynamicWidget::kKeep;

class DynamicWidgetTest : public WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        ResetAutomaticTweenNames();
    }

    // A widget in the manager's tree, so removal and visibility go through the real paths.
    DynamicWidget* AddDynamic(int x = 0, int y = 0, Image* image = nullptr) {
        auto* widget = new DynamicWidget(x, y, image, 1.0f);
        mManager->AddWidget(widget);
        return widget;
    }

    Image* MakeImage(int width, int height, int rows = 1, int columns = 1) {
        auto& image = mImages.emplace_back(std::make_unique<Image>());
        std::vector<std::uint32_t> pixels(static_cast<size_t>(width * height), 0xFF808080u);
        image->SetBits(height, width, pixels.data(), false);
        image->mRows = rows;
        image->mColumns = columns;
        return image.get();
    }

    // Steps until the widget stops moving; the number of steps it took.
    static int StepsUntilStill(DynamicWidget* widget, int limit = 10000) {
        int steps = 0;
        while (widget->IsMoving() && steps < limit) {
            widget->UpdateSmoothSelf(1.0f);
            ++steps;
        }
        return steps;
    }

    std::vector<std::unique_ptr<Image>> mImages;
};

std::unique_ptr<OscillationTween> ZigZagOn(float* property, const std::string& name, float weight) {
    return MakeOscillationTween(nullptr, name, 4.0f, 0.0, std::make_unique<ZigZagWave>(), false,
                                {{property, weight}});
}

TEST_F(DynamicWidgetTest, OscillationsSumUnderTheClampsAndDirectChangesMoveTheUnderlyingValue) {
    DynamicWidget* widget = AddDynamic(95, 0);
    widget->AddOscillation(ZigZagOn(&widget->mX, "a", 5.0f));
    widget->AddOscillation(ZigZagOn(&widget->mX, "b", 3.0f));
    widget->AddClamp(MakeClampTween({{&widget->mX, 0.0f, 100.0f}}, "", widget, false));
    widget->UpdateSmoothSelf(1.0f); // phase 0.25: 95 + 8, clamped
    EXPECT_FLOAT_EQ(widget->mX, 100.0f);
    widget->SetPos(40.0f, kKeep);
    EXPECT_FLOAT_EQ(widget->mX, 48.0f);
    widget->SuspendEffects();
    EXPECT_FLOAT_EQ(widget->mX, 40.0f);
    widget->ReapplyEffects(1.0f); // phase 0.5: no contribution
    EXPECT_FLOAT_EQ(widget->mX, 40.0f);
    // Removing with undo takes the contribution out; without, it stays in the value.
    widget->UpdateSmoothSelf(1.0f); // phase 0.75: 40 - 8
    widget->RemoveOscillation("a", true);
    EXPECT_FLOAT_EQ(widget->mX, 37.0f);
    widget->RemoveOscillation("b", false);
    EXPECT_FLOAT_EQ(widget->mX, 37.0f);
    widget->SuspendEffects();
    EXPECT_FLOAT_EQ(widget->mX, 37.0f);
}

// Keep, and the start of a motion, mean the value under the effects: a contribution is never
// baked into it.
TEST_F(DynamicWidgetTest, KeepAndMotionsStartFromTheValueUnderTheEffects) {
    DynamicWidget* widget = AddDynamic(50, 0);
    widget->AddOscillation(MakeOscillationTween(nullptr, "", 4.0f, 0.25, std::make_unique<ZigZagWave>(),
                                                false, {{&widget->mX, 5.0f}}));
    EXPECT_FLOAT_EQ(widget->mX, 55.0f);
    for (int i = 0; i < 3; ++i)
        widget->SetPos(kKeep, static_cast<float>(i));
    widget->SuspendEffects();
    EXPECT_FLOAT_EQ(widget->mX, 50.0f);
    widget->ReapplyEffects(0.0f);
    widget->MoveTo(58.0f, kKeep, kKeep, 0, 0, 0, false, 2.0f);
    ASSERT_EQ(widget->mAbsoluteTweens.size(), 1u);
    EXPECT_EQ(widget->mAbsoluteTweens[0]->entries[0].from, 50.0f);
    EXPECT_FLOAT_EQ(1.0f / widget->mAbsoluteTweens[0]->rate, 4.0f);
}

TEST_F(DynamicWidgetTest, ClampsApplyInByteOrderOfTheirNamesAndSuspendGivesTheValueBeforeThem) {
    DynamicWidget* widget = AddDynamic(50, 0);
    // "clamp-10" sorts before "clamp-9": [0, 5] first, then [10, 20].
    for (int i = 0; i <= 10; ++i) {
        const bool tenth = i == 10;
        auto clamp =
            MakeClampTween({{&widget->mX, tenth ? 0.0f : 10.0f, tenth ? 5.0f : 20.0f}}, "", widget, false);
        if (i == 9 || tenth) widget->AddClamp(std::move(clamp));
    }
    ASSERT_EQ(widget->mClamps.begin()->first, "clamp-10");
    EXPECT_FLOAT_EQ(widget->mX, 10.0f);
    widget->SuspendEffects();
    EXPECT_FLOAT_EQ(widget->mX, 50.0f);
    widget->ReapplyEffects(0.0f);
    widget->RemoveAllClamps(true);
    EXPECT_FLOAT_EQ(widget->mX, 50.0f);
}

TEST_F(DynamicWidgetTest, MoveDurationsAndImmediateMoves) {
    DynamicWidget* widget = AddDynamic(0, 0);
    // Speed -1 over 100: 100 / (1.8 ln 100 - 0.1), about 12.2 steps.
    widget->MoveTo(100.0f, kKeep, kKeep, 0, 0, 0, false, -1.0f);
    ASSERT_EQ(widget->mAbsoluteTweens.size(), 1u);
    EXPECT_NEAR(1.0f / widget->mAbsoluteTweens[0]->rate, 100.0f / (1.8f * std::log(100.0f) - 0.1f), 1e-3f);
    EXPECT_EQ(StepsUntilStill(widget), 13);
    EXPECT_FLOAT_EQ(widget->mX, 100.0f);

    // A given speed in units per step, with the offsets added to the target.
    widget->MoveTo(kKeep, 10.0f, kKeep, 0.0f, 22.0f, 0.0f, false, 8.0f);
    EXPECT_EQ(StepsUntilStill(widget), 4);
    EXPECT_FLOAT_EQ(widget->mY, 32.0f);

    // Where it already is: no tween, not moving.
    widget->MoveTo(100.0f, 32.0f, kKeep, 0, 0, 0, false, 2.0f);
    EXPECT_TRUE(widget->mAbsoluteTweens.empty());
    EXPECT_FALSE(widget->IsMoving());

    // Speed 0 jumps, z included.
    widget->MoveTo(kKeep, kKeep, 3.0f, 5.0f, 0.0f, 0.0f, false, 0.0f);
    EXPECT_FLOAT_EQ(widget->mX, 105.0f);
    EXPECT_FLOAT_EQ(widget->mZ, 3.0f);
}

TEST_F(DynamicWidgetTest, RemoveWhenDoneAtOnceWhenIdleAndAtTheEndOfTheNextFrameAfterAFade) {
    DynamicWidget* jumper = AddDynamic();
    jumper->MoveTo(10.0f, 10.0f, kKeep, 0, 0, 0, true, 0.0f);
    EXPECT_EQ(jumper->mParent, nullptr);

    DynamicWidget* fader = AddDynamic();
    fader->FadeTo(0.0f, 0.0f, true);
    EXPECT_EQ(fader->mParent, mManager.get());
    EXPECT_FLOAT_EQ(fader->mOpacity, 0.0f);
    fader->UpdateSmoothSelf(1.0f);
    EXPECT_EQ(fader->mParent, nullptr);

    // A moving widget goes once its motion ends.
    DynamicWidget* mover = AddDynamic();
    mover->MoveTo(10.0f, kKeep, kKeep, 0, 0, 0, true, 5.0f);
    mover->UpdateSmoothSelf(1.0f);
    EXPECT_EQ(mover->mParent, mManager.get());
    mover->UpdateSmoothSelf(1.0f); // the motion ends, and the same frame finds it still
    EXPECT_EQ(mover->mParent, nullptr);
}

TEST_F(DynamicWidgetTest, OtherEndActionsWaitForTheMotionAndRunOnce) {
    DynamicWidget* widget = AddDynamic();
    widget->SetUseTransform(true);
    widget->SetGroupOpacity(true);
    widget->SetUseClip(true);
    widget->mFlagsAddMask = kWidgetFlagOffscreen;
    widget->RotateBy(90.0f, 45.0f);
    widget->HideWhenDone(true);
    widget->ClearDrawFlagWhenDone(true);
    widget->ResetWhenDone(true);
    widget->UpdateSmoothSelf(1.0f);
    EXPECT_TRUE(widget->mVisible);
    EXPECT_TRUE(widget->mUseTransform);
    widget->UpdateSmoothSelf(1.0f);
    EXPECT_FLOAT_EQ(widget->mAngle, 90.0f);
    EXPECT_FALSE(widget->mVisible);
    EXPECT_EQ(widget->mFlagsAddMask, 0);
    EXPECT_FALSE(widget->mUseTransform || widget->mGroupOpacity || widget->mUseClip);
    // One-shot: showing it again is not undone.
    widget->SetVisible(true);
    widget->UpdateSmoothSelf(1.0f);
    EXPECT_TRUE(widget->mVisible);
    // Asked while idle, the reset keeps the clip switch.
    widget->SetUseClip(true);
    widget->SetUseTransform(true);
    widget->ResetWhenDone(true);
    EXPECT_FALSE(widget->mUseTransform);
    EXPECT_TRUE(widget->mUseClip);
}

TEST_F(DynamicWidgetTest, FrameStripModes) {
    struct Case {
        const char* name;
        int startFrame;
        int count;
        int first;
        int last;
        int mode;
        std::vector<int> frames; // after each advance
        bool stops;
    };
    const Case cases[] = {
        {"forward once", 2, 1, 2, 5, 1, {3, 4, 5, 5}, true},
        {"to and fro twice", 2, 2, 2, 5, 0, {3, 4, 5, 4, 3, 2}, true},
        {"backward once", 5, 1, 2, 5, -1, {4, 3, 2, 2}, true},
        {"endless", 4, 0, 2, 5, 1, {5, 2, 3, 4, 5, 2}, false},
        {"beyond the range", 9, 0, 2, 5, 1, {2, 3}, false},
        {"below the range", 0, 0, 2, 5, 1, {5, 2}, false},
        {"random of one frame", 3, 0, 3, 3, 2, {3, 3, 3}, false},
    };
    for (const Case& c : cases) {
        DynamicWidget widget(0, 0, MakeImage(80, 10, 1, 8), 1.0f);
        widget.SetFrame(c.startFrame);
        widget.PlayFrames(c.count, c.first, c.last, c.mode, 2.0f, 0.0f);
        EXPECT_EQ(widget.IsMoving(), c.count != 0) << c.name;
        std::vector<int> frames;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            widget.UpdateSmoothSelf(1.0f);
            EXPECT_EQ(widget.mImageStrip.frame, i == 0 ? c.startFrame : frames.back()) << c.name;
            widget.UpdateSmoothSelf(1.0f); // a period of 2: one frame every second step
            frames.push_back(widget.mImageStrip.frame);
        }
        EXPECT_EQ(frames, c.frames) << c.name;
        // A counted strip moves until its count runs out; an endless one never counts.
        EXPECT_FALSE(widget.IsMoving()) << c.name;
        EXPECT_EQ(widget.mImageStrip.period, c.stops ? 0.0f : 2.0f) << c.name;
    }
}

TEST_F(DynamicWidgetTest, RandomFramesDifferFromTheLastAndANegativeLastCountsFromTheCels) {
    DynamicWidget widget(0, 0, MakeImage(40, 10, 1, 4), 1.0f);
    widget.PlayFrames(0, 0, -1, 2, 1.0f, 0.0f);
    EXPECT_EQ(widget.mImageStrip.last, 3);
    int previous = widget.mImageStrip.frame;
    for (int i = 0; i < 50; ++i) {
        widget.UpdateSmoothSelf(1.0f);
        EXPECT_NE(widget.mImageStrip.frame, previous);
        EXPECT_GE(widget.mImageStrip.frame, 0);
        EXPECT_LE(widget.mImageStrip.frame, 3);
        previous = widget.mImageStrip.frame;
    }
}

TEST_F(DynamicWidgetTest, TimeScaleSlowsEverythingButBlinkingAndSkewDamping) {
    DynamicWidget* widget = AddDynamic(0, 0, MakeImage(40, 10, 1, 4));
    widget->SetTimeScale(0.5f, 0.0f);
    widget->MoveTo(10.0f, kKeep, kKeep, 0, 0, 0, false, 1.0f);
    widget->PlayFrames(0, 0, 3, 1, 1.0f, 0.0f);
    widget->AddOscillation(ZigZagOn(&widget->mY, "", 1.0f));
    widget->Blink(2, 0, 0);
    widget->SkewTo(1.0f, kKeep, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f);
    for (int i = 0; i < 2; ++i) {
        widget->UpdateSmoothSelf(1.0f);
        widget->Update();
    }
    EXPECT_FLOAT_EQ(widget->mX, 1.0f);
    EXPECT_FLOAT_EQ(widget->mClock, 1.0f);
    EXPECT_EQ(widget->mImageStrip.frame, 1);
    EXPECT_FLOAT_EQ(widget->mY, 1.0f); // the wave at phase 0.25
    EXPECT_FALSE(widget->mVisible);    // two updates: the second half of the blink
    // Damped twice per update (1, 0.5, 0.25); the skew moved half a step at each speed.
    EXPECT_FLOAT_EQ(widget->mSkewSpeedX, 0.25f);
    EXPECT_FLOAT_EQ(widget->mSkewX, 0.75f);

    // A ramp of 0.01 per raw step stops exactly at its target.
    widget->SetTimeScale(2.0f, -1.0f);
    EXPECT_FLOAT_EQ(widget->mTimeScaleRate, 0.01f);
    int steps = 0;
    while (widget->mTimeScaleRate != 0.0f && steps < 1000) {
        widget->UpdateSmoothSelf(1.0f);
        if (++steps == 50) {
            EXPECT_NEAR(widget->mTimeScale, 1.0f, 1e-4f);
        }
    }
    EXPECT_NEAR(steps, 150, 1);
    EXPECT_EQ(widget->mTimeScale, 2.0f);
    // Set at once, the scale also ends a ramp still under way.
    widget->SetTimeScale(1.0f, 0.5f);
    widget->SetTimeScale(3.0f, 0.0f);
    widget->UpdateSmoothSelf(1.0f);
    EXPECT_EQ(widget->mTimeScale, 3.0f);
}

TEST_F(DynamicWidgetTest, BlinkShowsTheFirstHalfOfEachPeriodAndStaysVisibleWhenItsCountRunsOut) {
    DynamicWidget* widget = AddDynamic();
    widget->Blink(3, 2, 0);
    EXPECT_TRUE(widget->IsMoving());
    std::string seen;
    for (int i = 0; i < 16; ++i) {
        widget->Update();
        seen += widget->mVisible ? '1' : '0';
    }
    EXPECT_EQ(seen, "1100011100011111");
    EXPECT_EQ(widget->mBlinkPeriod, 0);
    EXPECT_FALSE(widget->IsMoving());
    // A start counter outside the first half begins hidden.
    widget->Blink(3, 0, -2);
    EXPECT_FALSE(widget->mVisible);
    widget->Update();
    widget->Update();
    EXPECT_TRUE(widget->mVisible);
}

TEST_F(DynamicWidgetTest, SkewDampedBelowTheRestSpeedStopsExactly) {
    DynamicWidget widget(0, 0, nullptr, 1.0f);
    widget.mSkewSpeedX = 0.001f;
    widget.mSkewSpeedY = -0.001f;
    widget.mSkewDamping = 0.5f;
    std::vector<float> speeds;
    for (int i = 0; i < 5; ++i) {
        widget.Update();
        speeds.push_back(widget.mSkewSpeedX);
    }
    EXPECT_EQ(speeds, (std::vector<float>{0.0005f, 0.00025f, 0.000125f, 0.0f, 0.0f}));
    EXPECT_EQ(widget.mSkewSpeedY, 0.0f);
}

TEST_F(DynamicWidgetTest, SkewMovesAtItsSpeedOrAcceleratesToItsLimit) {
    DynamicWidget widget(0, 0, nullptr, 1.0f);
    widget.SkewTo(0.3f, 0.4f, 0, 0, 0.1f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(widget.mSkewSpeedX, 0.06f);
    EXPECT_FLOAT_EQ(widget.mSkewSpeedY, 0.08f);
    widget.SkewTo(0.5f, 0.0f, 0, 0, 0.125f, 0.0f, 1.0f);
    EXPECT_EQ(StepsUntilStill(&widget), 4);
    EXPECT_EQ(widget.mSkewX, 0.5f);

    // Back to 0 with an acceleration: the speed grows to its limit, then runs at it.
    widget.SkewTo(0.0f, kKeep, 0, 0, 0.25f, 0.125f, 1.0f);
    EXPECT_EQ(widget.mSkewSpeedX, 0.0f);
    EXPECT_EQ(widget.mSkewAccelerationX, -0.125f);
    widget.UpdateSmoothSelf(1.0f);
    EXPECT_EQ(widget.mSkewSpeedX, -0.125f);
    EXPECT_EQ(widget.mSkewX, 0.375f);
    EXPECT_EQ(widget.mSkewAccelerationY, 0.0f); // no way to go in y
    widget.UpdateSmoothSelf(1.0f);
    EXPECT_EQ(widget.mSkewSpeedX, -0.25f); // the limit
    EXPECT_EQ(widget.mSkewAccelerationX, 0.0f);
    EXPECT_EQ(StepsUntilStill(&widget), 1);
    EXPECT_EQ(widget.mSkewX, 0.0f);
}

TEST_F(DynamicWidgetTest, ScaleDecayReachesItsTargetAndShiftsByThePivotOffset) {
    DynamicWidget widget(100, 100, MakeImage(40, 20), 1.0f);
    widget.SetPivot(0.0f, 0.0f, 0.0f); // offset (20, 10)
    widget.ScaleOverTime(0.5f, 0.25f);
    EXPECT_GT(StepsUntilStill(&widget), 1);
    EXPECT_FLOAT_EQ(widget.mScaleX, 0.5f);
    EXPECT_FLOAT_EQ(widget.mScaleY, 0.5f);
    EXPECT_NEAR(widget.mX, 120.0f, 1e-3f);
    EXPECT_NEAR(widget.mY, 110.0f, 1e-3f);

    // A decay that starts at its target ends at once, without moving the widget.
    widget.ScaleOverTime(0.5f, 0.25f);
    widget.UpdateSmoothSelf(1.0f);
    EXPECT_FALSE(widget.IsMoving());
    EXPECT_FLOAT_EQ(widget.mScaleX, 0.5f);
    EXPECT_FALSE(std::isnan(widget.mX));
    EXPECT_NEAR(widget.mX, 120.0f, 1e-3f);

    // Growing with steps large enough to pass the curve's pole still ends at the target.
    widget.ScaleOverTime(2.0f, 1.0f);
    widget.UpdateSmoothSelf(1.7f);
    EXPECT_FALSE(widget.IsMoving());
    EXPECT_FLOAT_EQ(widget.mScaleX, 2.0f);
}

TEST_F(DynamicWidgetTest, ArcsRiseToTheirApexAndAFlatArcMovesOnlyAcross) {
    // Down from 50 to 100 and up from 100 to 50: both bow up to the apex min(100 - 10,
    // 50 - 20), and neither goes below its lower end on the way.
    for (const auto& [fromY, toY] : {std::pair{50, 100}, std::pair{100, 50}}) {
        SCOPED_TRACE(fromY);
        DynamicWidget arc(0, fromY, nullptr, 1.0f);
        arc.MoveAlongCurve(-10, -20, 60, toY, 30);
        ASSERT_EQ(arc.mAbsoluteTweens.size(), 2u);
        float top = static_cast<float>(fromY);
        float bottom = top;
        for (int i = 0; i < 30; ++i) {
            arc.UpdateSmoothSelf(1.0f);
            top = std::min(top, arc.mY);
            bottom = std::max(bottom, arc.mY);
            EXPECT_NEAR(arc.mX, 2.0f * static_cast<float>(i + 1), 1e-3f);
        }
        EXPECT_FALSE(arc.IsMoving());
        EXPECT_FLOAT_EQ(arc.mY, static_cast<float>(toY));
        EXPECT_NEAR(top, 30.0f, 0.5f);
        EXPECT_LE(bottom, 100.0f + 1e-3f);
    }

    // The same height at both ends: nothing to span, and no NaN.
    DynamicWidget widget(60, 100, nullptr, 1.0f);
    widget.MoveAlongCurve(-10, -20, 0, 100, 10);
    StepsUntilStill(&widget);
    EXPECT_FLOAT_EQ(widget.mX, 0.0f);
    EXPECT_FLOAT_EQ(widget.mY, 100.0f);

    for (int time : {0, -3}) {
        widget.MoveAlongCurve(-10, -20, 10, 10, time);
        EXPECT_FALSE(widget.IsMoving());
    }
    widget.MoveAlongCurve(-10, 0, 10, 10, 10);
    EXPECT_FALSE(widget.IsMoving());
}

TEST_F(DynamicWidgetTest, OrbitSweepsAboutItsCentreAndStopsOnTheTargetAngle) {
    DynamicWidget widget(110, 50, nullptr, 1.0f);
    widget.Orbit(100, 50, 90.0f, 10.0f);
    EXPECT_FLOAT_EQ(widget.mOrbitRadius, 10.0f);
    EXPECT_EQ(StepsUntilStill(&widget), 9);
    // A positive sweep turns towards negative y: up the screen.
    EXPECT_NEAR(widget.mX, 100.0f, 1e-4f);
    EXPECT_NEAR(widget.mY, 40.0f, 1e-4f);
    widget.Orbit(100, 50, -180.0f, -1.0f);
    EXPECT_FLOAT_EQ(widget.mOrbitSpeed, -1.0f);
}

TEST_F(DynamicWidgetTest, RotationScaleAndFadeTweensAndTheirSpeedRules) {
    DynamicWidget widget(0, 0, nullptr, 1.0f);
    widget.RotateBy(-32.0f, -1.0f); // counts as 1 per step
    EXPECT_EQ(StepsUntilStill(&widget), 32);
    EXPECT_FLOAT_EQ(widget.mAngle, -32.0f);
    widget.RotateBy(32.0f, 0.0f);
    EXPECT_EQ(widget.mAngle, 0.0f);
    EXPECT_TRUE(widget.mTransformDirty);

    widget.ScaleTo(2.0f, 0.25f);
    EXPECT_EQ(StepsUntilStill(&widget), 4);
    EXPECT_FLOAT_EQ(widget.mScaleY, 2.0f);

    widget.FadeTo(0.0f, -1.0f, false); // counts as 0.02 per step
    EXPECT_NEAR(StepsUntilStill(&widget), 50, 1);
    EXPECT_EQ(widget.mBaseOpacity, 1.0f);
    EXPECT_FLOAT_EQ(widget.mOpacity, 0.0f);

    widget.SetAngularVelocity(3.0f);
    for (int i = 0; i < 4; ++i)
        widget.UpdateSmoothSelf(1.0f);
    EXPECT_FLOAT_EQ(widget.mAngle, 12.0f);
    EXPECT_FALSE(widget.IsMoving());
    widget.StopAll();
    widget.UpdateSmoothSelf(1.0f);
    EXPECT_FLOAT_EQ(widget.mAngle, 12.0f);
}

TEST_F(DynamicWidgetTest, OpacityWavesSetTheOpacityWithinTheirRange) {
    DynamicWidget widget(0, 0, nullptr, 1.0f);
    widget.SetOpacityRange(0.5f, 0.0f, 0.8f);
    widget.AddOpacityWave(-1, 0.5f, 10.0f, 1, kKeep); // starts at its crest
    EXPECT_FLOAT_EQ(widget.mOpacity, 0.8f);
    EXPECT_FLOAT_EQ(widget.mOpacityWaves[0].rate, 3.14159265f / 10.0f);
    for (int i = 0; i < 10; ++i)
        widget.UpdateSmoothSelf(1.0f); // half a cycle: the trough
    EXPECT_NEAR(widget.mOpacity, 0.0f, 1e-5f);
    widget.AddOpacityWave(3, 0.1f, 0.0f, 0, 0.0f); // grows the list; period 0 counts as 100
    ASSERT_EQ(widget.mOpacityWaves.size(), 4u);
    EXPECT_FLOAT_EQ(widget.mOpacityWaves[3].rate, 3.14159265f / 100.0f);
    widget.AddOpacityWave(-1, 0.0f, 0.0f, 0, 0.0f);
    EXPECT_TRUE(widget.mOpacityWaves.empty());
}

TEST_F(DynamicWidgetTest, FlickerAndPulseWithoutAPeriodUseTheDefaultAndFillTheNoiseTables) {
    // Tables as the program starts, before the application has filled them.
    std::fill(gNoisePermutation, gNoisePermutation + kNoiseTableExtent, 0);
    std::fill(gNoiseGradient, gNoiseGradient + kNoiseTableExtent, 0.0f);
    DynamicWidget widget(0, 0, nullptr, 1.0f);
    widget.Flicker(0.5f, 0.0f);
    widget.Pulse(1.0f, 0.2f, 0.0f, 1);
    ASSERT_EQ(widget.mOscillations.size(), 2u);
    EXPECT_FLOAT_EQ(widget.FindOscillation("oscillation-0")->rate, 1.0f / 100.0f);
    EXPECT_FLOAT_EQ(widget.FindOscillation("oscillation-1")->rate, 1.0f / 200.0f);
    EXPECT_NE(gNoisePermutation[0], gNoisePermutation[1]);
    // The noise moves the opacity.
    float lowest = 1.0f;
    float highest = 1.0f;
    for (int i = 0; i < 200; ++i) {
        widget.UpdateSmoothSelf(3.0f);
        lowest = std::min(lowest, widget.mOpacity);
        highest = std::max(highest, widget.mOpacity);
    }
    EXPECT_GT(highest - lowest, 0.05f);
    // The pulse starts at its crest: scale + amplitude.
    widget.RemoveOscillation("oscillation-0", true);
    DynamicWidget pulse(0, 0, nullptr, 1.0f);
    pulse.Pulse(1.0f, 0.2f, 10.0f, 1);
    EXPECT_NEAR(pulse.mScaleX, 1.2f, 1e-5f);
}

TEST_F(DynamicWidgetTest, ShakesDisplaceTheDrawingAndKeepPlaceHoldsTheVisiblePosition) {
    DynamicWidget widget(100, 100, nullptr, 1.0f);
    const float pi = 3.14159265f;
    widget.AddShake(-1, 4.0f, 2.0f, 10.0f, 2, 5.0f * pi, false); // phase / k = pi / 2
    WidgetPoint offset = widget.GetShakeOffset();
    EXPECT_NEAR(offset.x, 4.0f, 1e-4f);
    EXPECT_NEAR(offset.y, 2.0f, 1e-4f);
    // Removing every shake with keepPlace moves the position to where it was seen.
    widget.AddShake(-1, 0.0f, 0.0f, 0.0f, 0, 0.0f, true);
    EXPECT_TRUE(widget.mShakes.empty());
    EXPECT_NEAR(widget.mX, 104.0f, 1e-4f);
    EXPECT_NEAR(widget.mY, 102.0f, 1e-4f);

    // The bob swings across and bounces (|sin|) downward.
    widget.Shake(3.0f, 5.0f, 10.0f, false, false);
    for (int i = 0; i < 15; ++i)
        widget.UpdateSmoothSelf(1.0f); // phase 15: sin(15 pi / 10) = -1
    offset = widget.GetShakeOffset();
    EXPECT_NEAR(offset.x, -3.0f, 1e-4f);
    EXPECT_NEAR(offset.y, 5.0f, 1e-4f);
    // A new period keeps the wave's position when asked to.
    widget.Shake(3.0f, 5.0f, 20.0f, false, true);
    EXPECT_NEAR(widget.GetShakeOffset().x, -3.0f, 1e-3f);
    // An index far beyond any script's addresses nothing.
    widget.AddShake(100000000, 1.0f, 1.0f, 10.0f, 0, 0.0f, false);
    EXPECT_TRUE(widget.mShakes.empty());
}

TEST_F(DynamicWidgetTest, PropertyNamesAndTheirTransformFlag) {
    DynamicWidget widget(0, 0, nullptr, 1.0f);
    struct Case {
        const char* name;
        float* field;
        bool transform;
    };
    const Case cases[] = {
        {"x", &widget.mX, false},
        {"y", &widget.mY, false},
        {"z", &widget.mZ, true},
        {"angle", &widget.mAngle, true},
        {"scale-x", &widget.mScaleX, true},
        {"scale-y", &widget.mScaleY, true},
        {"opacity", &widget.mOpacity, false},
        {"alpha", &widget.mAlpha, false},
        {"frame-rate", &widget.mImageStrip.period, false},
        {"mask-frame-rate", &widget.mMaskStrip.period, false},
        {"abs-clip-x1", &widget.mAbsClip.x1, false},
        {"abs-clip-y2", &widget.mAbsClip.y2, false},
        {"rel-clip-y1", &widget.mRelClip.y1, false},
        {"rel-clip-x2", &widget.mRelClip.x2, false},
        {"clock", &widget.mClock, false},
        {"width", nullptr, false},
        {"abs-clip-z1", nullptr, false},
        {"", nullptr, false},
    };
    for (const Case& c : cases) {
        bool transform = !c.transform;
        EXPECT_EQ(widget.FindProperty(c.name, &transform), c.field) << c.name;
        EXPECT_EQ(transform, c.transform) << c.name;
    }
}

TEST_F(DynamicWidgetTest, ClipSidesKeepAndRelativeClipsFollowThePosition) {
    DynamicWidget widget(30, 40, nullptr, 1.0f);
    widget.SetClip(10, 20, DynamicWidget::kKeepInt, DynamicWidget::kKeepInt, false);
    EXPECT_EQ(widget.mAbsClip.x1, 10.0f);
    EXPECT_EQ(widget.mAbsClip.y1, 20.0f);
    EXPECT_EQ(widget.mAbsClip.x2, 1e6f);
    EXPECT_EQ(widget.mAbsClip.y2, 1e6f);
    widget.SetClip(DynamicWidget::kKeepInt, 50, 80, 90, true);
    EXPECT_EQ(widget.mRelClip.x1, -1e6f);
    EXPECT_EQ(widget.mRelClip.y1, 10.0f);
    EXPECT_EQ(widget.mRelClip.x2, 50.0f);
    EXPECT_EQ(widget.mRelClip.y2, 50.0f);
}

TEST_F(DynamicWidgetTest, ImagesSizeTheWidgetAndAnOwnedImageGoesWithIt) {
    Image* strip = MakeImage(60, 20, 2, 3);
    DynamicWidget widget(5, 6, strip, -1.0f);
    EXPECT_EQ(widget.mWidth, 20);
    EXPECT_EQ(widget.mHeight, 10);
    EXPECT_EQ(widget.mBaseOpacity, 0.0f);
    EXPECT_FALSE(widget.mMouseVisible);
    widget.SetFrame(5);
    // The owned image is deleted when replaced; handing it in again keeps it.
    auto* owned = new Image();
    owned->SetBits(4, 8, std::vector<std::uint32_t>(32, 0xFF000000u).data(), false);
    widget.SetImage(owned);
    widget.mOwnsImage = true;
    EXPECT_EQ(widget.mImageStrip.frame, 0);
    EXPECT_EQ(widget.mWidth, 8);
    widget.SetImage(owned);
    EXPECT_TRUE(widget.mOwnsImage);
    widget.SetImage(strip); // deletes the owned one (the sanitizer build would see a leak or a reuse)
    EXPECT_FALSE(widget.mOwnsImage);
    EXPECT_EQ(widget.mWidth, 20);
}

TEST_F(DynamicWidgetTest, CrossFadeRunsFromOneToZeroAndCountsAsMoving) {
    DynamicWidget widget(0, 0, MakeImage(40, 10, 1, 4), 1.0f);
    widget.CrossFadeToFrame(2, 4.0f);
    EXPECT_EQ(widget.mPreviousFrame, 0);
    EXPECT_EQ(widget.mImageStrip.frame, 2);
    EXPECT_EQ(widget.mCrossFade, 1.0f);
    widget.UpdateSmoothSelf(1.0f);
    EXPECT_FLOAT_EQ(widget.mCrossFade, 0.75f);
    EXPECT_EQ(StepsUntilStill(&widget), 3);
    EXPECT_EQ(widget.mCrossFade, 0.0f);
    widget.CrossFadeToFrame(2, 4.0f); // the same frame: nothing to fade
    EXPECT_FALSE(widget.IsMoving());
}

class ListenerParent : public Widget, public ButtonListener {
public:
    void ButtonPress(int id, int clicks) override { mEvents.push_back("press " + Id(id) + " " + Id(clicks)); }
    void ButtonDepress(int id) override { mEvents.push_back("depress " + Id(id)); }
    void ButtonMouseEnter(int id) override { mEvents.push_back("enter " + Id(id)); }
    void ButtonMouseLeave(int id) override { mEvents.push_back("leave " + Id(id)); }
    void ButtonMouseMove(int id, int x, int y) override {
        mEvents.push_back("move " + Id(id) + " " + Id(x) + "," + Id(y));
    }
    static std::string Id(int n) { return std::to_string(n); }
    std::vector<std::string> mEvents;
};

class DownRecorder : public DynamicWidget {
public:
    using DynamicWidget::DynamicWidget;
    using Widget::MouseUp;
    void MouseDown(int, int, int button, int clicks) override { mDowns.push_back(button * 10 + clicks); }
    std::vector<int> mDowns;
};

TEST_F(DynamicWidgetTest, MouseEventsReachTheParentListenerWithTheWidgetsId) {
    auto* parent = new ListenerParent();
    mManager->AddWidget(parent);
    auto* widget = new DownRecorder(0, 0, nullptr, 1.0f);
    parent->AddWidget(widget);
    ASSERT_EQ(widget->mButtonListener, parent);
    const std::string id = std::to_string(widget->mId);
    widget->MouseEnter();
    widget->MouseMove(3, 4);
    widget->MouseDownCount(3, 4, -2);
    widget->MouseUp(3, 4); // not over it: no depress
    widget->mIsOver = true;
    mManager->mHasFocus = false;
    widget->MouseUp(3, 4); // the window lost the focus
    mManager->mHasFocus = true;
    widget->MouseUp(3, 4);
    widget->MouseLeave();
    EXPECT_EQ(parent->mEvents,
              (std::vector<std::string>{"enter " + id, "move " + id + " 3,4", "press " + id + " -2",
                                        "depress " + id, "leave " + id}));
    // The button form of the press still reaches the widget itself.
    EXPECT_EQ(widget->mDowns, std::vector<int>{12});
    // Away from its parent it tells nobody.
    widget->RemoveKeepAlive();
    EXPECT_EQ(widget->mButtonListener, nullptr);
    widget->MouseEnter();
    EXPECT_EQ(parent->mEvents.size(), 5u);
    delete widget;
}

// Holds a widget it does not own, the engine's way: it lets go when told the widget is gone.
class Holder : public RemovalListener {
public:
    void Hold(DynamicWidget* widget) {
        mHeld = widget;
        mHeldId = widget->mId;
        Attach(widget);
    }
    void OnWidgetRemoved(int id) override {
        if (id == mHeldId) mHeld = nullptr;
        mHeard.push_back(id);
    }
    DynamicWidget* mHeld = nullptr;
    int mHeldId = 0;
    std::vector<int> mHeard;
};

TEST_F(DynamicWidgetTest, AWatcherLetsGoWhenTheWidgetLeavesItsParentOrIsDeleted) {
    Holder holder;
    DynamicWidget* removed = AddDynamic();
    removed->MoveTo(50.0f, kKeep, kKeep, 0, 0, 0, true, 1.0f);
    holder.Hold(removed);
    const int removedId = removed->mId;
    for (int i = 0; i < 10 && removed->mParent != nullptr; ++i)
        removed->UpdateSmoothSelf(10.0f); // it removes itself at the end of its motion
    EXPECT_EQ(holder.mHeld, nullptr);
    EXPECT_EQ(holder.mHeard, std::vector<int>{removedId});
    FlushDeletes(); // deleted now; the holder hears nothing more
    EXPECT_EQ(holder.mHeard.size(), 1u);

    // Never in a tree, deleted outright.
    auto* loose = new DynamicWidget(0, 0, nullptr, 1.0f);
    holder.Hold(loose);
    const int looseId = loose->mId;
    delete loose;
    EXPECT_EQ(holder.mHeld, nullptr);
    EXPECT_EQ(holder.mHeard.back(), looseId);
    EXPECT_TRUE(holder.mWatched.empty());
}

} // namespace
