#pragma once

#include "graphics/Color.h"
#include "graphics/Rect.h"

// One queued quad drawn with a second image sampled over its own source rectangle.
struct BatchPairQuad {
    float mX = 0.0f;
    float mY = 0.0f;
    FRect mSource;
    FRect mSecondSource;
    Color mColor;
};
