#pragma once
// A software device for tests: the default adapter, a 64 x 64 back buffer presented into
// memory, and helpers to make targets and textures, draw quads and read pixels.

#include "platform/d3d9/D3D9Control.h"
#include "platform/d3d9/D3D9Spans.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

// Vertex of format 0x142.
struct TestVertex {
    float x, y, z;
    DWORD color;
    float u, v;
};

// Vertex of format 0x242.
struct TestVertex2 {
    float x, y, z;
    DWORD color;
    float u, v, u2, v2;
};

using Pixels = std::vector<std::uint32_t>;

// "sse2", "avx2" or "avx512", as BW_TEST_LOOPS names them.
const char* LoopsName(D3D9Spans::Loops loops);

class D3D9TestDevice : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the device on the current adapter model (SetUp uses the default one).
    void MakeDevice(UINT width = 64, UINT height = 64, DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING);
    void ReleaseDevice();

    IDirect3DSurface9* MakeTarget(UINT width, UINT height, D3DFORMAT format = D3DFMT_A8R8G8B8);
    IDirect3DTexture9* MakeTexture(UINT width, UINT height, const Pixels& pixels, DWORD usage = 0,
                                   D3DPOOL pool = D3DPOOL_MANAGED);
    static void Write(IDirect3DSurface9* surface, const Pixels& pixels);
    static Pixels Read(IDirect3DSurface9* surface);
    static std::uint32_t At(IDirect3DSurface9* surface, int x, int y);

    // Makes the surface render target 0 with the states the renderer uses for its 2D
    // drawing: an orthographic projection of one unit per pixel, linear clamped sampling,
    // modulating stages, no culling, premultiplied blending (ONE, INVSRCALPHA).
    void Use2D(IDirect3DSurface9* target);
    // An orthographic projection of the current target size.
    void Ortho(int width, int height);

    // Quad of two triangles in a strip over (x0, y0)-(x1, y1), coordinates (u0, v0)-(u1, v1).
    void DrawQuad(float x0, float y0, float x1, float y1, DWORD color, float u0 = 0, float v0 = 0,
                  float u1 = 1, float v1 = 1);
    void Draw(D3DPRIMITIVETYPE type, const std::vector<TestVertex>& v, UINT primitives);

    IDirect3D9* mD3D = nullptr;
    IDirect3DDevice9* mDevice = nullptr;
};
