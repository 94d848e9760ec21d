/*
 * Tests points against rectangles and cuts rectangles with each other, once with integer and once
 * with float edges. Both intersections start at the larger left and top edges, measure from there
 * to the nearer right and bottom edges, and give a default rectangle when either distance is
 * negative. The rectangles taking part are left unchanged.
 */
#include "graphics/Rect.h"

#include <algorithm>
#include <cstdint>

// Integer edges are summed in 64 bits, so rectangles reaching the ends of the int range (the
// "no clip" rectangles) do not overflow.

bool Rect::Contains(int px, int py) const {
    return px >= x && py >= y && static_cast<std::int64_t>(px) < static_cast<std::int64_t>(x) + width &&
           static_cast<std::int64_t>(py) < static_cast<std::int64_t>(y) + height;
}

Rect Rect::Intersection(const Rect& other) const {
    const std::int64_t left = std::max(x, other.x);
    const std::int64_t top = std::max(y, other.y);
    const std::int64_t overlapW =
        std::min(static_cast<std::int64_t>(x) + width, static_cast<std::int64_t>(other.x) + other.width) -
        left;
    const std::int64_t overlapH =
        std::min(static_cast<std::int64_t>(y) + height, static_cast<std::int64_t>(other.y) + other.height) -
        top;
    if (overlapW < 0 || overlapH < 0) return Rect();
    // For (0, 0, 10, 10) and (6, 4, 10, 10) the distances are min(10, 16) - 6 = 4 and min(10, 14)
    // - 4 = 6, giving (6, 4, 4, 6).
    return Rect(static_cast<int>(left), static_cast<int>(top),
                static_cast<int>(std::min<std::int64_t>({width, other.width, overlapW})),
                static_cast<int>(std::min<std::int64_t>({height, other.height, overlapH})));
}

FRect FRect::FromRect(const Rect& rect) {
    return FRect(static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.width),
                 static_cast<float>(rect.height));
}

bool FRect::Contains(float px, float py) const {
    return px >= x && py >= y && px < x + width && py < y + height;
}

FRect FRect::Intersection(const FRect& other) const {
    const float left = std::max(x, other.x);
    const float top = std::max(y, other.y);
    const float overlapW = std::min(x + width, other.x + other.width) - left;
    const float overlapH = std::min(y + height, other.y + other.height) - top;
    if (overlapW < 0.0f || overlapH < 0.0f) return FRect();
    // Float edge sums round: at x = 16777216 a width of 3 ends at 16777220, a distance of 4, and
    // the minimum brings it back to 3.
    return FRect(left, top, std::min({width, other.width, overlapW}),
                 std::min({height, other.height, overlapH}));
}

// Exact, without tolerance; a NaN member makes a rectangle unequal even to itself.
bool FRect::Equals(const FRect& other) const {
    return x == other.x && y == other.y && width == other.width && height == other.height;
}
