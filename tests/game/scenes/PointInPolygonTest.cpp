#include "game/scenes/PointInPolygon.h"

#include <gtest/gtest.h>

TEST(PointInPolygon, TheEdgeRuleOfASquareAndDegeneratePolygons) {
    const std::vector<IntPoint> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const struct {
        int x, y;
        bool inside;
    } cases[] = {
        {5, 5, true},   {0, 5, false},  {10, 5, true},  {5, 0, false},  {5, 10, true},
        {10, 10, true}, {0, 0, false},  {10, 0, false}, {0, 10, false}, {-1, 5, false},
        {11, 5, false}, {5, 11, false}, {5, -1, false}, {1, 1, true},   {9, 9, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PointInPolygon(square, c.x, c.y), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(PointInPolygonForward(square, c.x, c.y), c.inside) << c.x << "," << c.y;
    }
    EXPECT_FALSE(PointInPolygon({}, 0, 0));
    EXPECT_FALSE(PointInPolygon({{0, 0}, {10, 10}}, 5, 5));
    EXPECT_FALSE(PointInPolygon({{0, 0}, {10, 10}}, 0, 5));
}

TEST(PointInPolygon, SlantedAndConcaveEdgesAndHugeCoordinates) {
    // A triangle: the crossing of a slanted edge is computed in floating point.
    const std::vector<IntPoint> triangle = {{0, 0}, {10, 10}, {0, 10}};
    EXPECT_TRUE(PointInPolygon(triangle, 3, 5));
    EXPECT_FALSE(PointInPolygon(triangle, 6, 5));
    EXPECT_TRUE(PointInPolygon(triangle, 5, 5)); // on the slanted right edge: inside
    // A "U": the notch between the arms is outside.
    const std::vector<IntPoint> u = {{0, 0}, {3, 0}, {3, 7}, {7, 7}, {7, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_TRUE(PointInPolygon(u, 1, 3));
    EXPECT_FALSE(PointInPolygon(u, 5, 3));
    EXPECT_TRUE(PointInPolygon(u, 5, 9));
    // Coordinates at the ends of the integer range neither overflow nor lose the answer.
    const std::vector<IntPoint> wide = {{-2147483647, -2147483647},
                                        {2147483647, -2147483647},
                                        {2147483647, 2147483647},
                                        {-2147483647, 2147483647}};
    EXPECT_TRUE(PointInPolygon(wide, 0, 0));
    EXPECT_FALSE(PointInPolygon(wide, -2147483647 - 1, 0));
}
