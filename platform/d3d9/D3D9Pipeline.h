#pragma once
// A draw's view of the device state, gathered when the state changed and read by every
// thread that rasterises a band of it.

#include "platform/d3d9/D3D9ShaderHook.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <memory>

class D3D9Surface;

inline constexpr int kD3D9Stages = 8;

struct D3D9TextureView {
    const std::uint32_t* bits = nullptr; // null: no texture, reads opaque white
    int width = 0;
    int height = 0;
    int pitch = 0;                  // pixels
    D3D9Surface* surface = nullptr; // the texture's level, while it is bound
};

struct D3D9Stage {
    DWORD colorOp = D3DTOP_DISABLE;
    DWORD colorArg1 = D3DTA_TEXTURE;
    DWORD colorArg2 = D3DTA_CURRENT;
    DWORD alphaOp = D3DTOP_DISABLE;
    DWORD alphaArg1 = D3DTA_TEXTURE;
    DWORD alphaArg2 = D3DTA_CURRENT;
    int texcoordIndex = 0;
    D3D9TextureView texture;
    bool wrapU = true;
    bool wrapV = true;
    bool linearMag = false;
    bool linearMin = false;
};

struct D3D9Blend {
    bool enabled = false;
    DWORD src = D3DBLEND_ONE;
    DWORD dst = D3DBLEND_ZERO;
    DWORD op = D3DBLENDOP_ADD;
    DWORD srcAlpha = D3DBLEND_ONE; // the colour factors again unless separate alpha is on
    DWORD dstAlpha = D3DBLEND_ZERO;
    DWORD opAlpha = D3DBLENDOP_ADD;
};

struct D3D9Pipeline {
    // Render target and the pixels a draw may touch: [clipLeft, clipRight) x [clipTop, clipBottom).
    std::uint32_t* target = nullptr;
    D3D9Surface* targetSurface = nullptr;
    int targetWidth = 0;
    int targetHeight = 0;
    int targetPitch = 0;       // pixels
    bool targetOpaque = false; // X8R8G8B8: alpha reads 255 and is written as 255
    int clipLeft = 0;
    int clipTop = 0;
    int clipRight = 0;
    int clipBottom = 0;

    // Viewport: screen x = vpX + (1 + x / w) * vpWidth / 2, y = vpY + (1 - y / w) * vpHeight / 2.
    double vpX = 0, vpY = 0, vpWidth = 0, vpHeight = 0;
    double transform[4][4] = {}; // world * view * projection, row vectors

    DWORD fvf = 0;
    DWORD cull = D3DCULL_CCW;
    bool antialiasedLines = false;

    D3D9Stage stages[kD3D9Stages];
    std::uint32_t textureFactor = 0xFFFFFFFF;

    D3D9Blend blend;
    bool alphaTest = false;
    DWORD alphaFunc = D3DCMP_ALWAYS;
    int alphaRef = 0;

    const D3D9PixelProgram* pixelProgram = nullptr;
    const D3D9VertexProgram* vertexProgram = nullptr;
    std::shared_ptr<const D3D9PixelProgram> pixelProgramHeld; // keeps pixelProgram alive for queued draws
    const float (*pixelConstants)[4] = nullptr;
    const float (*vertexConstants)[4] = nullptr;
};
