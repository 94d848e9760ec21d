#pragma once

// Integer and float rectangles. Both describe the half-open area x <= px < x + width,
// y <= py < y + height: the left and top edges are inside, the right and bottom ones not.

class Rect {
public:
    constexpr Rect() = default;
    constexpr Rect(int left, int top, int w, int h) : x(left), y(top), width(w), height(h) {}

    void Set(int left, int top, int w, int h) {
        x = left;
        y = top;
        width = w;
        height = h;
    }
    bool Contains(int px, int py) const;
    // The overlap. Rectangles that only touch give a zero-width (or zero-height) rectangle at
    // the shared edge; rectangles apart give (0, 0, 0, 0).
    Rect Intersection(const Rect& other) const;

    bool operator==(const Rect& other) const = default;

    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class FRect {
public:
    constexpr FRect() = default;
    constexpr FRect(float left, float top, float w, float h) : x(left), y(top), width(w), height(h) {}

    static FRect FromRect(const Rect& rect);
    bool Contains(float px, float py) const;
    FRect Intersection(const FRect& other) const;
    bool Equals(const FRect& other) const;

    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};
