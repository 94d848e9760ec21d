/*
 * Checks the 4x4 float matrix for turns, products, inverses and snapping near whole values. One
 * convention runs through the tests: an operation acts after those already in the matrix, and the
 * left factor of a product acts first. Results are compared byte for byte where they must be
 * exact, and with a tolerance where rounding builds up. The random matrices come from fixed seeds,
 * so a failure repeats.
 */
#include "base/Matrix4.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace {

constexpr float kHalfPi = 1.5707964f;

void ExpectNear(const Matrix4& a, const Matrix4& b, float tolerance) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "entry " << i;
}

// The matrix can be inverted: scale factors lie between 0.5 and 2.5, away from zero, and the fixed
// z of 1 keeps the rotation axis from having no length.
Matrix4 RandomAffine(std::mt19937& random) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    Matrix4 m;
    m.Scale(1.5f + unit(random), 1.5f + unit(random), 1.5f + unit(random));
    m.RotateAxis(3.0f * unit(random), unit(random), unit(random), 1.0f);
    m.Translate(100.0f * unit(random), 100.0f * unit(random), 10.0f * unit(random));
    return m;
}

} // namespace

TEST(Matrix4Test, QuarterTurnsAreExact) {
    Matrix4 z;
    z.RotateZ(kHalfPi);
    const float expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The cosine of this float angle is about -4e-8, so the turn has to snap it to 0. Comparing
    // bytes also rejects a negative zero.
    EXPECT_EQ(std::memcmp(z.m, expected, sizeof(expected)), 0);

    // About (0, 0, 1) the general rotation is RotateZ; degrees and an unnormalised axis too.
    for (float angle : {0.3f, kHalfPi, 2.5f, -1.0f}) {
        Matrix4 a, b;
        a.RotateZ(angle);
        b.RotateAxis(angle, 0, 0, 1);
        EXPECT_TRUE(a.Equals(b)) << angle;
    }
    Matrix4 d, r;
    d.RotateAxisDegrees(90.0f, 0, 0, 2);
    r.RotateZ(90.0f * 3.1415927f / 180.0f);
    EXPECT_TRUE(d.Equals(r));
}

TEST(Matrix4Test, OperationsActAfterTheEarlierOnes) {
    Matrix4 m;
    m.Translate(1, 0, 0);
    m.Scale(2, 3, 1);
    m.RotateZ(kHalfPi);
    // (0, 0) -> (1, 0) -> (2, 0) -> rotated by RotateZ's convention to (0, -2).
    const Vector3 p = m.TransformPoint({0, 0, 0});
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, -2.0f);
    const Vector4 v = m.TransformVec4({0, 0, 0, 0}); // no translation for w = 0
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.w, 0.0f);
}

TEST(Matrix4Test, MultiplyOrderAndAliasing) {
    std::mt19937 random(3);
    for (int n = 0; n < 20; ++n) {
        const Matrix4 a = RandomAffine(random);
        const Matrix4 b = RandomAffine(random);
        Matrix4 product;
        Matrix4::Multiply(product, a, b);
        // a acts first, then b.
        const Vector3 p{3, -2, 1};
        const Vector3 direct = product.TransformPoint(p);
        const Vector3 stepwise = b.TransformPoint(a.TransformPoint(p));
        EXPECT_NEAR(direct.x, stepwise.x, 1e-2f);
        EXPECT_NEAR(direct.y, stepwise.y, 1e-2f);

        // In each of the first three products the output is also an input, so a multiplication
        // that overwrote entries it still had to read would show here. The fourth has separate
        // storage and serves as the reference for the square.
        Matrix4 intoA = a, intoB = b, square = a, squareCopy = a;
        Matrix4::Multiply(intoA, intoA, b);
        Matrix4::Multiply(intoB, a, intoB);
        Matrix4::Multiply(square, square, square);
        Matrix4::Multiply(squareCopy, a, a);
        EXPECT_TRUE(intoA.Equals(product));
        EXPECT_TRUE(intoB.Equals(product));
        EXPECT_TRUE(square.Equals(squareCopy));
    }
}

TEST(Matrix4Test, InverseOfRandomMatrices) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> entry(-2.0f, 2.0f);
    for (int n = 0; n < 40; ++n) {
        Matrix4 m = RandomAffine(random);
        if (n % 2) // also general, non-affine matrices
            for (float& e : m.m)
                e += entry(random);
        Matrix4 inverse, product;
        m.Inverse(inverse);
        // A matrix times its inverse has to give the identity, which is what a default Matrix4
        // holds.
        Matrix4::Multiply(product, m, inverse);
        // Rounding grows with the sizes of the entries of both matrices.
        float largest = 1.0f, largestInverse = 1.0f;
        for (int i = 0; i < 16; ++i) {
            largest = std::max(largest, std::fabs(m.m[i]));
            largestInverse = std::max(largestInverse, std::fabs(inverse.m[i]));
        }
        // With largest entries of 100 and 2 the allowance is 1e-5 * 100 * 2 = 0.002. Both maxima
        // start at 1, so it never drops below 1e-5.
        ExpectNear(product, Matrix4(), 1e-5f * largest * largestInverse);

        // Inverting a matrix into itself must give the same bytes as inverting into another one.
        Matrix4 inPlace = m;
        inPlace.Inverse(inPlace);
        EXPECT_TRUE(inPlace.Equals(inverse));
    }
}

TEST(Matrix4Test, SingularInverseLeavesTheOutput) {
    Matrix4 flat;
    // A zero scale on y makes the determinant zero, so no inverse exists.
    flat.Scale(2, 0, 1);
    Matrix4 out;
    // A recognisable content tells an untouched output from one reset to the identity.
    out.Translate(7, 8, 9);
    const Matrix4 before = out;
    flat.Inverse(out);
    EXPECT_TRUE(out.Equals(before));

    Matrix4 zeros;
    std::memset(zeros.m, 0, sizeof(zeros.m));
    zeros.Inverse(zeros);
    EXPECT_EQ(zeros.m[0], 0.0f);
}

TEST(Matrix4Test, ZeroAxisRotatesNothing) {
    Matrix4 m;
    m.Translate(1, 2, 3);
    const Matrix4 before = m;
    // An axis of length zero cannot be normalised; dividing by its length would fill the matrix
    // with NaN.
    m.RotateAxis(1.0f, 0, 0, 0);
    EXPECT_TRUE(m.Equals(before));
}

TEST(Matrix4Test, SnapUnitAndByteEquality) {
    struct Case {
        float in, out;
    };
    // 0.999995 is 0.000005 away from 1 and snaps, 0.99998 is 0.00002 away and stays. Only -1, 0
    // and 1 attract values.
    const Case cases[] = {{0.0f, 0.0f},         {0.000009f, 0.0f},   {-0.000009f, 0.0f}, {0.999995f, 1.0f},
                          {1.000009f, 1.0f},    {-0.999995f, -1.0f}, {0.5f, 0.5f},       {0.99998f, 0.99998f},
                          {1.00002f, 1.00002f}, {-3.0f, -3.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(Matrix4::SnapUnit(c.in), c.out) << c.in;
    // Negative zero compares equal to zero, so its kept sign has to be checked separately.
    EXPECT_TRUE(std::signbit(Matrix4::SnapUnit(-0.0f)));

    Matrix4 a, b;
    EXPECT_TRUE(a.Equals(b));
    // Equal as a number but different in its bits, which is what the comparison goes by.
    b.m[1] = -0.0f;
    EXPECT_TRUE(a.NotEquals(b));
}
