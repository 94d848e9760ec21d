/*
 * Checks the edge rules of the integer and the float rectangles: which points Contains takes in,
 * what Intersection gives for overlapping, touching and separate rectangles, and how Equals
 * compares. The table of integer cases runs both ways round and once more through FRect::FromRect,
 * so the two types are held to the same results.
 */
#include "graphics/Rect.h"

#include <climits>
#include <gtest/gtest.h>
#include <ostream>

// Lets a failing case of the table name its rectangles.
static std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

TEST(RectTest, ContainsIsHalfOpen) {
    const Rect r(10, 20, 5, 4);
    EXPECT_TRUE(r.Contains(10, 20));
    EXPECT_TRUE(r.Contains(14, 23));
    EXPECT_FALSE(r.Contains(15, 20));
    EXPECT_FALSE(r.Contains(10, 24));
    EXPECT_FALSE(r.Contains(9, 20));
    EXPECT_FALSE(r.Contains(10, 19));
    // With no width, even the rectangle's own corner is outside.
    EXPECT_FALSE(Rect(3, 3, 0, 5).Contains(3, 3));
    EXPECT_TRUE(Rect(INT_MAX - 5, 0, 10, 10).Contains(INT_MAX, 0)); // the edge sum does not overflow

    const FRect f(10, 20, 5, 4);
    EXPECT_TRUE(f.Contains(10.0f, 20.0f));
    EXPECT_TRUE(f.Contains(14.999f, 23.999f));
    EXPECT_FALSE(f.Contains(15.0f, 20.0f));
    EXPECT_FALSE(f.Contains(10.0f, 24.0f));
    EXPECT_FALSE(f.Contains(9.999f, 20.0f));
}

TEST(RectTest, IntersectionTable) {
    struct Case {
        Rect a, b, expected;
    };
    // Touching rectangles keep the place and the length of the shared edge, while a gap of one
    // gives the all-zero rectangle. In the last row 100 + INT_MAX does not fit an int, yet the
    // overlap must be 1280 - 100 = 1180 by 720 - 100 = 620.
    const Case cases[] = {
        {{0, 0, 10, 10}, {2, 3, 4, 4}, {2, 3, 4, 4}},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}}, // touching: zero width at the edge
        {{0, 0, 10, 10}, {0, 10, 5, 5}, {0, 10, 5, 0}},
        {{0, 0, 10, 10}, {11, 0, 5, 5}, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {0, 11, 5, 5}, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {-5, -5, 10, 10}, {0, 0, 5, 5}},
        {{0, 0, 10, 10}, {5, -5, 20, 30}, {5, 0, 5, 10}},
        {{100, 100, INT_MAX, INT_MAX}, {0, 0, 1280, 720}, {100, 100, 1180, 620}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.Intersection(c.b), c.expected) << c.a << " with " << c.b;
        EXPECT_EQ(c.b.Intersection(c.a), c.expected) << c.b << " with " << c.a;
        const FRect f = FRect::FromRect(c.a).Intersection(FRect::FromRect(c.b));
        EXPECT_TRUE(f.Equals(FRect::FromRect(c.expected))) << c.a << " with " << c.b;
    }
}

TEST(RectTest, FloatRectangles) {
    const FRect a(0.0f, 0.0f, 10.5f, 10.0f);
    const FRect touching(10.5f, 2.0f, 3.0f, 3.0f);
    EXPECT_TRUE(a.Intersection(touching).Equals(FRect(10.5f, 2.0f, 0.0f, 3.0f)));
    // A gap of 0.1 already counts as separate.
    EXPECT_TRUE(a.Intersection(FRect(10.6f, 2.0f, 3.0f, 3.0f)).Equals(FRect()));

    const FRect converted = FRect::FromRect(Rect(-3, 4, 5, 6));
    EXPECT_TRUE(converted.Equals(FRect(-3.0f, 4.0f, 5.0f, 6.0f)));
    EXPECT_FALSE(converted.Equals(FRect(-3.0f, 4.0f, 5.0f, 6.5f)));
    EXPECT_TRUE(FRect(-0.0f, 0, 1, 1).Equals(FRect(0.0f, 0, 1, 1))); // compared as floats
}
