#pragma once

#include "graphics/Color.h"
#include "graphics/Rect.h"

#include <cstdint>

// One queued image quad of a drawing context's batch.
struct BatchQuad {
    std::uint8_t mKind = 1; // 1 plain quad at (x, y) top-left; 0 matrix quad about its centre (x, y)
    float mX = 0.0f;
    float mY = 0.0f;
    FRect mSource;
    Color mColor;
    float mMatrix[16] = {}; // kind 0: row by row, as Matrix4
};
