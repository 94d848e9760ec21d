#pragma once

#include <cstdint>

// One triangle of an image drawn as a triangle list: u and v run over the whole image (0..1);
// a colour of 0 takes the draw's default colour.
struct TexturedTriangle {
    struct Vertex {
        float x = 0.0f;
        float y = 0.0f;
        float u = 0.0f;
        float v = 0.0f;
        std::uint32_t color = 0; // 0xAARRGGBB
    };
    Vertex v[3];
};
