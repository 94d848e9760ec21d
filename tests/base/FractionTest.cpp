/*
 * Checks reduction to lowest terms, including zero and negative parts, and equality of reduced
 * fractions.
 */
#include "base/Fraction.h"

#include <climits>
#include <gtest/gtest.h>

TEST(FractionTest, SetReducedTable) {
    struct Case {
        int n, d, expectedN, expectedD;
    };
    // 1280/720 is divided by 80 to give 16/9. A negative divisor passes its sign to the numerator,
    // except for INT_MIN, whose positive counterpart does not fit an int.
    const Case cases[] = {
        {16, 9, 16, 9}, {1280, 720, 16, 9},        {1024, 768, 4, 3}, {0, 5, 0, 1}, {5, 0, 1, 0},
        {0, 0, 0, 1}, // no divisor: no division by zero
        {4, -6, -2, 3}, {INT_MIN, -1, INT_MIN, 1},
    };
    for (const Case& c : cases) {
        Fraction f;
        f.SetReduced(c.n, c.d);
        EXPECT_EQ(f.mNumerator, c.expectedN) << c.n << "/" << c.d;
        EXPECT_EQ(f.mDenominator, c.expectedD) << c.n << "/" << c.d;
    }
    Fraction a, b;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.mNumerator, 1);
    a.SetReduced(1920, 1080);
    b.SetReduced(16, 9);
    EXPECT_EQ(a, b);
}
