#pragma once

// The renderer's vertex layouts. Colours are packed 0xAARRGGBB, premultiplied.

#include "platform/d3d9/d3d9.h"

#include <cstdint>

// Position, colour and one texture pair: the default format (24 bytes).
struct TexVertex {
    float x, y, z;
    std::uint32_t color;
    float u, v;
};
inline constexpr DWORD kTexVertexFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// With a second texture pair for stage 1 (32 bytes).
struct TexVertex2 {
    float x, y, z;
    std::uint32_t color;
    float u, v;
    float u2, v2;
};
inline constexpr DWORD kTexVertex2FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;

// With a normal, for grid draws that vertex shaders may light (36 bytes).
struct NormalTexVertex {
    float x, y, z;
    float nx, ny, nz;
    std::uint32_t color;
    float u, v;
};
inline constexpr DWORD kNormalTexVertexFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

static_assert(sizeof(TexVertex) == 24);
static_assert(sizeof(TexVertex2) == 32);
static_assert(sizeof(NormalTexVertex) == 36);
