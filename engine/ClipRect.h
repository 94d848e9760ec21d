#pragma once

// A float rectangle by its corners, as the animated widgets keep their clip rectangles.
struct ClipRect {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;

    // The overlap; all four 0 when the rectangles do not overlap.
    static ClipRect Intersect(const ClipRect& a, const ClipRect& b) {
        ClipRect r{a.x1 > b.x1 ? a.x1 : b.x1, a.y1 > b.y1 ? a.y1 : b.y1, a.x2 < b.x2 ? a.x2 : b.x2,
                   a.y2 < b.y2 ? a.y2 : b.y2};
        if (r.x2 < r.x1 || r.y2 < r.y1) r = ClipRect{};
        return r;
    }
};
