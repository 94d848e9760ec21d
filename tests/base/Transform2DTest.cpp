/*
 * Checks that Transform2D yields the same matrix whether it keeps separate simple parts or works
 * in complex mode. ExpectSameAsComplex replays a list of steps through Apply on a default
 * transform and on one forced complex, then compares the final matrices. Random and hand-picked
 * sequences feed it. The other tests read the mode flags directly and check when the simple form
 * must survive and when it must give way.
 */
#include "base/Transform2D.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

enum Op { kTranslate, kRotate, kScale, kTranslateMatrix, kRotateMatrix };
struct Step {
    Op op;
    float a, b;
};

void Apply(Transform2D& t, const Step& s) {
    switch (s.op) {
    case kTranslate:
        t.Translate(s.a, s.b);
        break;
    case kRotate:
        t.Rotate(s.a);
        break;
    case kScale:
        t.Scale(s.a, s.b);
        break;
    case kTranslateMatrix:
        t.TranslateMatrix(s.a, s.b, 0.0f);
        break;
    case kRotateMatrix:
        t.RotateMatrix(s.a, 0.0f, 0.0f, 1.0f);
        break;
    }
}

// The lazy transform against one forced into complex mode from the start.
void ExpectSameAsComplex(const std::vector<Step>& steps) {
    Transform2D lazy, complex;
    complex.ForceComplex();
    for (const Step& s : steps) {
        Apply(lazy, s);
        Apply(complex, s);
    }
    const Matrix4& a = lazy.GetMatrix();
    const Matrix4& b = complex.GetMatrix();
    float largest = 1.0f;
    // The tolerance grows with the largest entry of the reference matrix and never drops below
    // 1e-4. With a translation of 250 as the largest entry, differences up to 0.025 pass.
    for (float e : b.m)
        largest = std::max(largest, std::fabs(e));
    // A failed ASSERT leaves only this helper, so the caller still runs its remaining sequences.
    for (int i = 0; i < 16; ++i)
        ASSERT_NEAR(a.m[i], b.m[i], 1e-4f * largest) << "entry " << i;
}

} // namespace

TEST(Transform2DTest, SimpleModeEqualsComplexModeOverRandomSequences) {
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> pickOp(0, 9);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int n = 0; n < 2000; ++n) {
        std::vector<Step> steps;
        // Lengths cycle through 1 to 7: n = 6 gives seven steps and n = 7 starts again at one.
        const int length = 1 + n % 7;
        for (int i = 0; i < length; ++i) {
            const int pick = pickOp(random);
            Step s;
            if (pick < 3) {
                // Pick 0 leaves y at zero, so translations along x alone come up too.
                s = {kTranslate, 50.0f * unit(random), pick == 0 ? 0.0f : 50.0f * unit(random)};
            } else if (pick < 5) {
                s = {kRotate, 3.2f * unit(random), 0.0f};
            } else if (pick < 8) {
                // Mirrors, plain positive scales and negative ones.
                const float choices[] = {-1.0f, 0.5f + unit(random) * 0.25f, 1.5f,
                                         -2.0f * (1.0f + unit(random))};
                // The index depends on n as well as pick, so each scale pick reaches all four
                // choices. For pick 7 and n = 0 it is 3, an x scale between -4 and 0, with y fixed
                // at -1.
                s = {kScale, choices[(pick + n) % 4], pick == 7 ? -1.0f : 0.75f + 0.5f * unit(random)};
            } else if (pick == 8) {
                s = {kTranslateMatrix, 20.0f * unit(random), 20.0f * unit(random)};
            } else {
                s = {kRotateMatrix, 180.0f * unit(random), 0.0f};
            }
            steps.push_back(s);
        }
        // Adds the sequence number to failures, which would otherwise show only the helper's own
        // line.
        SCOPED_TRACE(n);
        ExpectSameAsComplex(steps);
    }
}

TEST(Transform2DTest, SequencesWhereThePartsMustGiveWay) {
    // A rotation or a scale after a post translation turns or scales that translation too.
    ExpectSameAsComplex({{kRotate, 0.7f, 0}, {kTranslate, 5, 0}, {kRotate, 0.4f, 0}});
    ExpectSameAsComplex({{kScale, 2, 2}, {kTranslate, 5, 3}, {kScale, 2, 0.5f}});
    // Mirroring twice cancels out, but the second mirror also flips the translation: x becomes -x,
    // then -x + 5, then x - 5.
    ExpectSameAsComplex({{kScale, -1, 1}, {kTranslate, 5, 0}, {kScale, -1, 1}});
    ExpectSameAsComplex({{kTranslate, 5, 0}, {kScale, 2, 2}});
    ExpectSameAsComplex({{kScale, 2, 2}, {kRotate, 0.3f, 0}});
    ExpectSameAsComplex({{kRotate, 0.3f, 0}, {kScale, 2, 2}});
}

TEST(Transform2DTest, MirrorStaysSimpleOtherNegativeScalesDoNot) {
    Transform2D mirror;
    mirror.Scale(-1, 1);
    EXPECT_FALSE(mirror.mComplex);
    EXPECT_TRUE(mirror.mHasScale);
    EXPECT_EQ(mirror.GetMatrix().m[0], -1.0f);

    Transform2D twice;
    twice.Scale(-2, 1);
    EXPECT_TRUE(twice.mComplex);
    EXPECT_EQ(twice.GetMatrix().m[0], -2.0f);

    Transform2D plain;
    plain.Scale(2, 3);
    plain.Translate(4, 5);
    EXPECT_FALSE(plain.mComplex);
}

TEST(Transform2DTest, TranslateThenRotateTurnsTheTranslatedPoint) {
    const float angle = 0.6f;
    Transform2D t;
    t.Translate(5, 0);
    t.Rotate(angle);
    EXPECT_FALSE(t.mComplex);
    Matrix4 rotation;
    rotation.RotateZ(angle);
    const Vector3 expected = rotation.TransformPoint({5, 0, 0});
    // The origin moves to (5, 0) and is then turned, so x ends near 4.13. Taking the expected
    // point from RotateZ ties both classes to the same direction of rotation.
    const Vector3 got = t.GetMatrix().TransformPoint({0, 0, 0});
    EXPECT_FLOAT_EQ(got.x, expected.x);
    EXPECT_FLOAT_EQ(got.y, expected.y);
}

TEST(Transform2DTest, ClearKeepsForcedComplexResetEndsIt) {
    Transform2D t;
    t.ForceComplex();
    t.Translate(3, 4);
    t.Clear();
    EXPECT_TRUE(t.mComplex);
    EXPECT_TRUE(t.GetMatrix().Equals(Matrix4()));
    t.Reset();
    EXPECT_FALSE(t.mComplex);
    EXPECT_FALSE(t.mForceComplex);
    t.Translate(3, 4);
    EXPECT_FALSE(t.mComplex);
    // Entry 3 holds the x translation.
    EXPECT_EQ(t.GetMatrix().m[3], 3.0f);
}
