#include "game/scenes/PointInPolygon.h"

#include <cstddef>

bool PointInPolygon(const std::vector<IntPoint>& polygon, int x, int y) {
    bool inside = false;
    const size_t n = polygon.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const IntPoint& a = polygon[i];
        const IntPoint& b = polygon[j];
        // Only an edge with exactly one end above the point counts, so a.y != b.y below.
        if ((a.y < y) == (b.y < y)) continue;
        const double crossing = a.x + (static_cast<double>(y) - a.y) * (static_cast<double>(b.x) - a.x) /
                                          (static_cast<double>(b.y) - a.y);
        if (crossing < x) inside = !inside;
    }
    return inside;
}

bool PointInPolygonForward(const std::vector<IntPoint>& polygon, int x, int y) {
    return PointInPolygon(polygon, x, y);
}
