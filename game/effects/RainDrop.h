#pragma once

// One drop of a rain layer: where it is in the layer (pixels; x runs near 1,280,000 and is
// drawn modulo 1280), its depth, its fall per update, its size, which of the three drop
// shapes it shows and how opaque it is.
struct RainDrop {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float speed = 0.0f;
    float scale = 0.0f;
    int cel = 0;   // 0..2
    int alpha = 0; // 0..255
};

static_assert(sizeof(RainDrop) == 28, "a drop is five floats and two integers");
