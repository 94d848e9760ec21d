/*
 * Evaluates the easing curves, periodic waves and noise functions at chosen points and compares
 * the results with values worked out from their formulas. The curve tests get their objects from
 * small factories, so one loop can build and check many types through the EasingCurve interface.
 * The noise tests share global tables and the global random generator: the tests that read the
 * tables seed the generator and then call InitNoiseTables, in that order, so they don't depend on
 * which test ran before.
 */
#include "engine/EasingCurve.h"

#include "base/MTRand.h"
#include "engine/Noise.h"
#include "engine/OscillatingCurve.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

using CurveFactory = std::function<std::unique_ptr<EasingCurve>()>;

// The lambda yields a unique_ptr to the concrete type, which std::function converts to a pointer
// to the base, so types with different classes fit in one table.
template <typename T> CurveFactory Make() {
    return [] { return std::make_unique<T>(); };
}

// The outer curve takes ownership of the inner one, so a caller has a single object to hold and
// destroy.
template <typename Outer, typename Inner> CurveFactory Around() {
    return [] { return std::make_unique<Outer>(std::make_unique<Inner>()); };
}

// A row keeps a factory instead of a curve, so each check evaluates a newly built object that is
// destroyed right after it.
struct Sample {
    const char* name;
    CurveFactory curve;
    float t;
    float expected;
};

TEST(EasingCurve, NamedSamplePoints) {
    // The wrapper rows follow from InQuad's 0.25 at 0.5. Out mirrors it: 1 - 0.25 = 0.75. InOut at
    // 0.25 halves the inner value at 0.5, giving 0.125, and at 0.75 mirrors that to 0.875. OutIn
    // at 0.25 halves Out's 0.75 to 0.375, and at 0.75 gives 0.5 + 0.25 / 2 = 0.625.
    const Sample samples[] = {
        {"Linear", Make<Linear>(), 0.3f, 0.3f},
        {"InQuad", Make<InQuad>(), 0.5f, 0.25f},
        {"InCubic", Make<InCubic>(), 0.5f, 0.125f},
        {"InQuart", Make<InQuart>(), 0.5f, 0.0625f},
        {"InQuint", Make<InQuint>(), 0.5f, 0.03125f},
        {"InSine", Make<InSine>(), 0.5f, 1.0f - std::sqrt(0.5f)},
        {"InExpo base 10", Make<InExpo>(), 0.5f, (std::sqrt(10.0f) - 1.0f) / 9.0f},
        {"InCirc rises steeply", Make<InCirc>(), 0.5f, std::sqrt(0.75f)},
        {"InBack dips below 0", Make<InBack>(), 0.5f, -0.125f},
        {"InBounce last arc", Make<InBounce>(), 0.9f, 1.0f - 8.0f * 0.01f},
        {"InBounce second peak", Make<InBounce>(), 0.46967f, 0.25f},
        {"InBounce third peak", Make<InBounce>(), 0.204505f, 0.0625f},
        {"InBounce first peak", Make<InBounce>(), 0.0603075f, 0.027f},
        {"Out InQuad", Around<OutCurve, InQuad>(), 0.5f, 0.75f},
        {"InOut InQuad first half", Around<InOutCurve, InQuad>(), 0.25f, 0.125f},
        {"InOut InQuad second half", Around<InOutCurve, InQuad>(), 0.75f, 0.875f},
        {"OutIn InQuad first half", Around<OutInCurve, InQuad>(), 0.25f, 0.375f},
        {"OutIn InQuad second half", Around<OutInCurve, InQuad>(), 0.75f, 0.625f},
        {"InElastic ends off 1", Make<InElastic>(), 1.0f, -std::sqrt(0.5f)},
    };
    for (const Sample& sample : samples) {
        EXPECT_NEAR(sample.curve()->Evaluate(sample.t), sample.expected, 2e-5f) << sample.name;
    }
    // The arguments are the quadratic, linear and constant coefficients: 1 * 4 + 2 * 2 + 3 = 11.
    EXPECT_FLOAT_EQ(ParabolicCurve(1.0f, 2.0f, 3.0f).Evaluate(2.0f), 11.0f);
}

// InElastic is absent from the table because with its default parameters it doesn't end at 1, and
// InBounce is checked apart because it doesn't start at exactly 0.
TEST(EasingCurve, EndpointsAreZeroAndOne) {
    const std::pair<const char*, CurveFactory> curves[] = {
        {"Linear", Make<Linear>()},
        {"InQuad", Make<InQuad>()},
        {"InCubic", Make<InCubic>()},
        {"InQuart", Make<InQuart>()},
        {"InQuint", Make<InQuint>()},
        {"InSine", Make<InSine>()},
        {"InExpo", Make<InExpo>()},
        {"InCirc", Make<InCirc>()},
        {"InBack", Make<InBack>()},
        {"Out InCubic", Around<OutCurve, InCubic>()},
        {"InOut InCubic", Around<InOutCurve, InCubic>()},
        {"OutIn InCubic", Around<OutInCurve, InCubic>()},
    };
    for (const auto& [name, factory] : curves) {
        const auto curve = factory();
        EXPECT_NEAR(curve->Evaluate(0.0f), 0.0f, 1e-6f) << name;
        EXPECT_NEAR(curve->Evaluate(1.0f), 1.0f, 1e-6f) << name;
    }
    // The bounce starts a hair below 0 (its first arc is centred past 0) and ends at 1.
    EXPECT_NEAR(InBounce().Evaluate(0.0f), 0.027f - 8.0f * 0.0603075f * 0.0603075f, 1e-6f);
    EXPECT_FLOAT_EQ(InBounce().Evaluate(1.0f), 1.0f);
}

// The two halves are point reflections of each other, so the values at t and 1 - t add up to 1
// whatever the inner curve; InOut over InQuad gives 0.125 + 0.875 at t = 0.25. At the middle both
// halves must meet at 0.5, or the motion would jump.
TEST(EasingCurve, InOutIsPointSymmetricAboutTheMiddle) {
    const CurveFactory factories[] = {Around<InOutCurve, InQuad>(), Around<InOutCurve, InSine>(),
                                      Around<OutInCurve, InCubic>(), Around<OutInCurve, InBack>()};
    for (const CurveFactory& factory : factories) {
        const auto curve = factory();
        for (float t : {0.1f, 0.25f, 0.4f}) {
            EXPECT_NEAR(curve->Evaluate(t) + curve->Evaluate(1.0f - t), 1.0f, 1e-6f) << t;
        }
        EXPECT_NEAR(curve->Evaluate(0.5f), 0.5f, 1e-6f);
    }
}

TEST(EasingCurve, InElasticUsesItsParameters) {
    // Fraction 0 leaves only the exponential rise.
    EXPECT_NEAR(InElastic(10.0f, 3.0f, 0.0f).Evaluate(0.5f), InExpo(10.0f).Evaluate(0.5f), 1e-6f);
    // At t = 1 the exponential rise is 1, so the result is the plain share 0.5 plus the
    // oscillating share 0.5 times sin(3).
    EXPECT_NEAR(InElastic(10.0f, 3.0f, 0.5f).Evaluate(1.0f), 0.5f + 0.5f * std::sin(3.0f), 1e-6f);
}

TEST(OscillatingCurve, ZigZagIsATriangleForEveryPhase) {
    // Negative phases must continue the same wave, not a mirrored one: -3.25 lies at 0.75 within
    // its cycle and gives -1, and 7.875 lies at 0.875 and gives -0.5.
    const std::pair<double, float> samples[] = {
        {0.0, 0.0f},     {0.125, 0.5f},  {0.25, 1.0f}, {0.5, 0.0f},   {0.75, -1.0f},  {1.25, 1.0f},
        {-0.125, -0.5f}, {-0.25, -1.0f}, {-0.5, 0.0f}, {-0.75, 1.0f}, {-3.25, -1.0f}, {7.875, -0.5f},
    };
    const ZigZagWave wave;
    for (const auto& [phase, expected] : samples) {
        EXPECT_FLOAT_EQ(wave.Evaluate(phase), expected) << phase;
    }
}

TEST(OscillatingCurve, SineCyclesOncePerPhaseUnit) {
    const SineWave wave;
    EXPECT_FLOAT_EQ(wave.Evaluate(0.0), 0.0f);
    EXPECT_NEAR(wave.Evaluate(0.25), 1.0f, 1e-7f);
    EXPECT_NEAR(wave.Evaluate(0.75), -1.0f, 1e-7f);
    EXPECT_NEAR(wave.Evaluate(-0.25), -1.0f, 1e-7f);
    // The tolerance is wider here because the rounding error in the sine's argument grows with the
    // phase.
    EXPECT_NEAR(wave.Evaluate(3.25), 1.0f, 1e-6f);
}

TEST(Noise, TablesAreAPermutationAndGradientsRepeatedPastTheEnd) {
    SeedRandom(4357);
    InitNoiseTables();
    int sorted[kNoiseTableSize];
    std::copy(gNoisePermutation, gNoisePermutation + kNoiseTableSize, sorted);
    std::sort(sorted, sorted + kNoiseTableSize);
    // Once sorted, a permutation has the value i at index i; a duplicate or a gap would shift some
    // entry.
    for (int i = 0; i < kNoiseTableSize; ++i) {
        ASSERT_EQ(sorted[i], i);
        EXPECT_GE(gNoiseGradient[i], -1.0f);
        EXPECT_LT(gNoiseGradient[i], 1.0f);
    }
    // The copy runs two entries beyond a second full table, so a lookup that steps past the end
    // reads the same values as one that wraps.
    for (int i = 0; i < kNoiseTableSize + 2; ++i) {
        EXPECT_EQ(gNoisePermutation[kNoiseTableSize + i], gNoisePermutation[i]);
        EXPECT_EQ(gNoiseGradient[kNoiseTableSize + i], gNoiseGradient[i]);
    }
    // The shuffle draws from the global generator: the same seed gives the same tables.
    int first[kNoiseTableExtent];
    std::copy(gNoisePermutation, gNoisePermutation + kNoiseTableExtent, first);
    SeedRandom(4357);
    // The refill has to start from a fresh order. Shuffling the already shuffled table would give
    // a different result even with the same seed.
    InitNoiseTables();
    EXPECT_TRUE(std::equal(first, first + kNoiseTableExtent, gNoisePermutation));
}

TEST(Noise, ZeroOnTheLatticeAndSmoothBetween) {
    SeedRandom(4357);
    InitNoiseTables();
    // At a whole number the distance to the lattice point is 0, so the noise is exactly 0 for any
    // gradient. Points below -4096 stay negative even after the offset is added.
    for (double x : {0.0, 1.0, -1.0, 17.0, 4000.0, -4096.0, -5000.0, -70000.0}) {
        EXPECT_EQ(Noise1(x), 0.0f) << x;
        EXPECT_NEAR(Noise1(x + 1e-3), Noise1(x - 1e-3), 1e-2f) << x;
    }
    // Halfway, the smoothstep weight is 0.5: the mean of the two gradient ramps. The lattice
    // index is the point plus 4096, modulo 256.
    const float g0 = gNoiseGradient[gNoisePermutation[0]];
    const float g1 = gNoiseGradient[gNoisePermutation[1]];
    // The ramps at the midpoint are g0 * 0.5 and g1 * -0.5, and their mean is 0.25 * (g0 - g1).
    // For 256.5 the index is (256 + 4096) % 256 = 0, so the same two gradients apply.
    EXPECT_FLOAT_EQ(Noise1(0.5), 0.25f * (g0 - g1));
    EXPECT_FLOAT_EQ(Noise1(256.5), 0.25f * (g0 - g1));
    EXPECT_FLOAT_EQ(NoiseWave().Evaluate(0.5), Noise1(0.5));
    // Far below the offset and far out of range the lattice index still stays in the table.
    EXPECT_TRUE(std::isfinite(Noise1(-5000.5)));
    // Neither 1e12 nor NaN has a defined conversion to a 32-bit int, so such input has to give 0
    // without reaching the tables.
    EXPECT_EQ(Noise1(1e12), 0.0f);
    EXPECT_EQ(Noise1(std::numeric_limits<double>::quiet_NaN()), 0.0f);
}

TEST(Noise, NormalizeVectors) {
    // The inputs have whole lengths, 5 here and 7 for the three-component vector, so the expected
    // fractions are easy to verify.
    float v2[2] = {3.0f, 4.0f};
    NormalizeVector2(v2);
    EXPECT_FLOAT_EQ(v2[0], 0.6f);
    EXPECT_FLOAT_EQ(v2[1], 0.8f);
    float v3[3] = {2.0f, -3.0f, 6.0f};
    NormalizeVector3(v3);
    EXPECT_FLOAT_EQ(v3[0], 2.0f / 7.0f);
    EXPECT_FLOAT_EQ(v3[1], -3.0f / 7.0f);
    EXPECT_FLOAT_EQ(v3[2], 6.0f / 7.0f);
    float zero[3] = {0.0f, 0.0f, 0.0f};
    // A zero vector has no direction and must stay as it is; dividing by its length would leave
    // NaN, which fails the comparisons below.
    NormalizeVector3(zero);
    NormalizeVector2(zero);
    EXPECT_EQ(zero[0], 0.0f);
    EXPECT_EQ(zero[1], 0.0f);
    EXPECT_EQ(zero[2], 0.0f);
}

} // namespace
