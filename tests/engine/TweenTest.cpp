/*
 * Checks four kinds of tween records by pointing them at floats and reading those floats after the
 * calls. Absolute and relative records write to the property on Step and leave the result there.
 * Oscillations add an offset on Step that Undo takes out again, and clamps bound the value on Save
 * and give it back on Restore, so both work as pairs of calls around a base value. Where they
 * share a property, the clamp is saved last and restored first.
 */
#include "engine/Tween.h"

#include "engine/DynamicWidget.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Records made without an owner have nobody to tell about transform changes.
DynamicWidget* const kOwner = nullptr;

class Tween : public ::testing::Test {
protected:
    // The counters behind the automatic names outlive a test; without this reset the names
    // expected below would depend on the tests run before.
    void SetUp() override { ResetAutomaticTweenNames(); }
};

TEST_F(Tween, AbsoluteInterpolatesAndFinishesAtOne) {
    float x = 0.0f;
    float y = 0.0f;
    auto tween = MakeAbsoluteTween(std::make_unique<Linear>(), kOwner, 4.0f,
                                   {{&x, 10.0f, 20.0f}, {&y, 0.0f, -8.0f}}, false);
    // A duration of 4 moves t by 0.25 per unit step, and the start is the given 10, not the 0 that
    // x held: 10 + 10 * 0.25 = 12.5.
    const float expectedX[] = {12.5f, 15.0f, 17.5f, 20.0f};
    for (int step = 0; step < 4; ++step) {
        EXPECT_EQ(tween->Step(1.0f), step == 3) << step;
        EXPECT_FLOAT_EQ(x, expectedX[step]);
    }
    EXPECT_FLOAT_EQ(y, -8.0f);
    // Stepping past the end stays at the end.
    EXPECT_TRUE(tween->Step(3.0f));
    EXPECT_FLOAT_EQ(tween->t, 1.0f);
    EXPECT_FLOAT_EQ(x, 20.0f);
}

TEST_F(Tween, AbsoluteWithoutDurationEndsAtTheCurvesEnd) {
    struct Case {
        const char* name;
        std::unique_ptr<EasingCurve> (*curve)();
        float expected;
    };
    const Case cases[] = {
        {"Linear", []() -> std::unique_ptr<EasingCurve> { return std::make_unique<Linear>(); }, 30.0f},
        {"InBack", []() -> std::unique_ptr<EasingCurve> { return std::make_unique<InBack>(); }, 30.0f},
        {"InBounce", []() -> std::unique_ptr<EasingCurve> { return std::make_unique<InBounce>(); }, 30.0f},
        {"InOut InQuad",
         []() -> std::unique_ptr<EasingCurve> {
             return std::make_unique<InOutCurve>(std::make_unique<InQuad>());
         },
         30.0f},
        // InElastic ends near -0.707: the property overshoots far below its start.
        {"InElastic", []() -> std::unique_ptr<EasingCurve> { return std::make_unique<InElastic>(); },
         10.0f + 20.0f * -std::sqrt(0.5f)},
    };
    for (const Case& c : cases) {
        // Without a positive duration the rate is 1, so t goes to 0.5 and then past 1, where it is
        // held at 1. The property gets the curve's own value there, not the target: for InElastic
        // 10 - 20 * 0.707, about -4.14.
        for (float duration : {0.0f, -5.0f}) {
            float value = 10.0f;
            auto tween = MakeAbsoluteTween(c.curve(), kOwner, duration, {{&value, 10.0f, 30.0f}}, false);
            EXPECT_FLOAT_EQ(tween->rate, 1.0f) << c.name;
            EXPECT_FALSE(tween->Step(0.5f)) << c.name;
            EXPECT_TRUE(tween->Step(0.75f)) << c.name;
            EXPECT_NEAR(value, c.expected, 1e-4f) << c.name;
        }
    }
}

TEST_F(Tween, TransformFlagMarksTheOwnersTransformOnEveryChange) {
    DynamicWidget owner(0, 0, nullptr, 1.0f);
    float* angle = &owner.mAngle;
    auto absolute = MakeAbsoluteTween(std::make_unique<Linear>(), &owner, 2.0f, {{angle, 0, 1}}, true);
    auto relative = MakeRelativeTween(&owner, 1.0f, 0.0f, std::make_unique<Linear>(), {{angle, 1}}, true);
    auto wave = MakeOscillationTween(&owner, "", 4.0f, 0.0, std::make_unique<SineWave>(), true, {{angle, 1}});
    auto clamp = MakeClampTween({{angle, 0, 1}}, "", &owner, true);
    // Closures let the flag be cleared before each call. In this order they take the angle to 0.5,
    // 1.5, 2.5 and back to 1, so the clamp really has something to bound.
    const std::function<void()> steps[] = {[&] { absolute->Step(1.0f); }, [&] { relative->Step(1.0f); },
                                           [&] { wave->Step(1.0f); }, [&] { clamp->Save(); }};
    for (const auto& step : steps) {
        owner.mTransformDirty = false;
        step();
        EXPECT_TRUE(owner.mTransformDirty);
    }
    // Without the flag the transform is left alone.
    auto plain = MakeAbsoluteTween(std::make_unique<Linear>(), &owner, 2.0f, {{&owner.mX, 0, 1}}, false);
    owner.mTransformDirty = false;
    plain->Step(1.0f);
    EXPECT_FALSE(owner.mTransformDirty);
}

TEST_F(Tween, MissingCurvesAreLinearAndMissingWavesSine) {
    float x = 0.0f;
    // The absolute tween leaves x at 8 / 4 = 2, and the relative one goes on from there to 2 + 3 =
    // 5.
    auto absolute = MakeAbsoluteTween(nullptr, kOwner, 4.0f, {{&x, 0, 8}}, false);
    absolute->Step(1.0f);
    EXPECT_FLOAT_EQ(x, 2.0f);
    auto relative = MakeRelativeTween(kOwner, 1.0f, 0.0f, nullptr, {{&x, 3}}, false);
    relative->Step(1.0f);
    EXPECT_FLOAT_EQ(x, 5.0f);
    float y = 0.0f;
    auto wave = MakeOscillationTween(kOwner, "", 4.0f, 0.0, nullptr, false, {{&y, 2}});
    wave->Step(1.0f);
    EXPECT_NEAR(y, 2.0f, 1e-5f);
}

TEST_F(Tween, RelativeGrowsByTheGivenWeightPerStep) {
    for (float speed : {1.0f, 2.0f, 0.5f, -1.0f}) {
        float value = 100.0f;
        auto tween =
            MakeRelativeTween(kOwner, speed, 0.0f, std::make_unique<Linear>(), {{&value, 4.0f}}, false);
        ASSERT_NE(tween, nullptr);
        // The weight is divided by the speed because the curve's input advances by the speed. At
        // 0.5 the weight is 8 and the curve gains 0.5, again 4 per step; at -1 the two signs
        // cancel.
        EXPECT_FLOAT_EQ(tween->entries[0].weight, 4.0f / speed);
        for (int step = 1; step <= 5; ++step) {
            tween->Step(1.0f);
            EXPECT_FLOAT_EQ(value, 100.0f + 4.0f * step) << speed;
        }
    }
}

TEST_F(Tween, RelativeFollowsTheCurveAndKeepsOutsideChanges) {
    float value = 0.0f;
    // A step adds the difference to the last contribution, 4 - 1 = 3, to whatever the property
    // holds by then: 1 + 50 + 3 = 54. The curve is followed past an input of 1, where an absolute
    // tween would stop.
    auto tween = MakeRelativeTween(kOwner, 1.0f, 0.0f, std::make_unique<InQuad>(), {{&value, 1.0f}}, false);
    tween->Step(1.0f); // curve 1
    value += 50.0f;    // someone else moves the property
    tween->Step(1.0f); // curve 4: adds 3 more
    EXPECT_FLOAT_EQ(value, 54.0f);
    EXPECT_FLOAT_EQ(tween->last[0], 4.0f);
}

TEST_F(Tween, RelativeWithSpeedZeroMakesNoRecord) {
    float value = 1.0f;
    // The weight is divided by the speed, so 0 gives null, which a caller has to check for before
    // stepping.
    EXPECT_EQ(MakeRelativeTween(kOwner, 0.0f, 0.0f, std::make_unique<Linear>(), {{&value, 4}}, false),
              nullptr);
    EXPECT_FLOAT_EQ(value, 1.0f);
}

TEST_F(Tween, OscillationsAddUpAndUndoRestoresTheBase) {
    float x = 50.0f;
    auto first =
        MakeOscillationTween(kOwner, "", 4.0f, 0.0, std::make_unique<ZigZagWave>(), false, {{&x, 5.0f}});
    auto second =
        MakeOscillationTween(kOwner, "", 4.0f, 0.0, std::make_unique<ZigZagWave>(), false, {{&x, 3.0f}});
    // Phases after each step: 0.25, 0.5, 0.75.
    const float expected[] = {58.0f, 50.0f, 42.0f};
    for (float e : expected) {
        first->Step(1.0f);
        second->Step(1.0f);
        EXPECT_FLOAT_EQ(x, e);
        // Undo removes the offset but does not turn the phase back, so the next Step goes on from
        // 0.25 to 0.5.
        second->Undo();
        first->Undo();
        EXPECT_FLOAT_EQ(x, 50.0f);
    }
    EXPECT_DOUBLE_EQ(first->phase, 0.75);
}

TEST_F(Tween, OscillationStartPhaseAndNegativePeriod) {
    float x = 0.0f;
    // A period of -4 moves the phase by -0.25 per unit step: 0.5 - 0.25 = 0.25, where the zigzag
    // has its crest. The Undo between steps leaves one offset in x at a time.
    auto tween =
        MakeOscillationTween(kOwner, "bob", -4.0f, 0.5, std::make_unique<ZigZagWave>(), false, {{&x, 2.0f}});
    ASSERT_NE(tween, nullptr);
    EXPECT_EQ(tween->name, "bob");
    tween->Step(1.0f); // backwards to phase 0.25
    EXPECT_FLOAT_EQ(x, 2.0f);
    tween->Undo();
    tween->Step(3.0f); // phase -0.5
    EXPECT_FLOAT_EQ(x, 0.0f);
    tween->Undo();
    tween->Step(1.0f); // phase -0.75: a quarter cycle after a trough, back at the crest
    EXPECT_FLOAT_EQ(x, 2.0f);
}

TEST_F(Tween, OscillationWithPeriodZeroMakesNoRecord) {
    float x = 0.0f;
    // A period of 0 gives null, unlike a duration of 0, which still makes an absolute tween.
    EXPECT_EQ(MakeOscillationTween(kOwner, "", 0.0f, 0.0, std::make_unique<SineWave>(), false, {{&x, 1}}),
              nullptr);
}

TEST_F(Tween, AutomaticNamesCountFromZeroEachKindOnItsOwn) {
    auto wave = [] {
        return MakeOscillationTween(kOwner, "", 1.0f, 0.0, std::make_unique<SineWave>(), false, {});
    };
    auto clamp = [](const std::string& name) { return MakeClampTween({}, name, kOwner, false); };
    EXPECT_EQ(wave()->name, "oscillation-0");
    EXPECT_EQ(clamp("")->name, "clamp-0");
    // A given name is used as it is and takes no number, so the next automatic clamp is clamp-1.
    EXPECT_EQ(clamp("floor")->name, "floor");
    EXPECT_EQ(wave()->name, "oscillation-1");
    EXPECT_EQ(clamp("")->name, "clamp-1");
}

TEST_F(Tween, ClampBoundsAndRestores) {
    struct Case {
        float value;
        float minimum;
        float maximum;
        float clamped;
    };
    const Case cases[] = {
        {50.0f, 0.0f, 100.0f, 50.0f}, {-3.0f, 0.0f, 100.0f, 0.0f}, {130.0f, 0.0f, 100.0f, 100.0f},
        {7.0f, 10.0f, 5.0f, 5.0f},    {20.0f, 10.0f, 5.0f, 5.0f},
    };
    // The last two cases have crossed bounds, 10 above 5, and there the maximum wins: 7 and 20
    // both become 5.
    for (const Case& c : cases) {
        float value = c.value;
        auto clamp = MakeClampTween({{&value, c.minimum, c.maximum}}, "", kOwner, false);
        clamp->Save();
        EXPECT_FLOAT_EQ(value, c.clamped) << c.value;
        clamp->Restore();
        EXPECT_FLOAT_EQ(value, c.value);
    }
}

TEST_F(Tween, ClampBoundsTheSumOfOscillations) {
    float x = 98.0f;
    auto wave =
        MakeOscillationTween(kOwner, "", 4.0f, 0.0, std::make_unique<ZigZagWave>(), false, {{&x, 5.0f}});
    auto clamp = MakeClampTween({{&x, 0.0f, 100.0f}}, "", kOwner, false);
    wave->Step(1.0f);
    clamp->Save();
    EXPECT_FLOAT_EQ(x, 100.0f);
    // The owner's bracket: clamps restored, then oscillations taken out, give the base again.
    clamp->Restore();
    // Restore has brought back 98 + 5 = 103, so taking out 5 gives 98. Taken from the clamped 100
    // it would leave 95.
    wave->Undo();
    EXPECT_FLOAT_EQ(x, 98.0f);
}

} // namespace
