#pragma once
// How the software device runs programs of the shader stand-in. The stand-in registers a
// loader; CreatePixelShader and CreateVertexShader hand it the code they were given and
// keep the program it returns. Programs run on several threads at once (one per band of
// rows), so Run must not change the program.
//
// Without a vertex program, vertices go through world, view and projection and the pixel
// program receives the vertex colour and texture pairs. Without a pixel program, the
// texture stages combine. Colours are floats from 0 to 1; outputs are clamped to 0..1.

#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <memory>

inline constexpr int kD3D9ShaderConstants = 256; // float4 registers of each stage
inline constexpr int kD3D9PixelBatch = 256;      // most pixels a pixel program is given at once
// Input components of a pixel: colour r, g, b, a, then the two texture sets of four.
inline constexpr int kD3D9PixelInputs = 12;

struct D3D9VertexInput {
    float position[4]; // x, y, z, 1
    float normal[4];   // x, y, z, 0 (zero for formats without a normal)
    float color[4];    // r, g, b, a of the diffuse colour
    float texcoord[2][4];
};

struct D3D9VertexOutput {
    float position[4]; // clip space: x, y, z, w
    float color[4];
    float texcoord[2][4];
};

struct D3D9PixelInput {
    float color[4];
    float texcoord[2][4];
};

// Reads texture stage `sampler` with that stage's sampler states (its magnification
// filter); opaque white without a texture.
class D3D9Sampler {
public:
    virtual void Sample(int sampler, float u, float v, float rgba[4]) const = 0;
    // count samples at once.
    virtual void SampleMany(int sampler, int count, const float* u, const float* v,
                            float (*rgba)[4]) const = 0;
    // count samples at once with the channels apart: rgba[c][k] is channel c (r, g, b, a)
    // of sample k; a null channel is not wanted. The values of SampleMany.
    virtual void SampleLanes(int sampler, int count, const float* u, const float* v,
                             float* const rgba[4]) const;

protected:
    ~D3D9Sampler() = default;
};

class D3D9VertexProgram {
public:
    virtual ~D3D9VertexProgram() = default;
    virtual void Run(const float (*constants)[4], const D3D9VertexInput& in, D3D9VertexOutput& out) const = 0;
};

// Pixels come in runs along a row, so that an interpreter can decode each instruction
// once for many pixels.
class D3D9PixelProgram {
public:
    virtual ~D3D9PixelProgram() = default;
    // Shades count pixels (1 to kD3D9PixelBatch): rgba[k] for in[k]; keep[k] false
    // discards pixel k.
    virtual void Run(const float (*constants)[4], const D3D9Sampler& samplers, const D3D9PixelInput* in,
                     int count, float (*rgba)[4], bool* keep) const = 0;
    // Bit c set: the program reads input component c (kD3D9PixelInputs).
    virtual unsigned InputMask() const { return (1u << kD3D9PixelInputs) - 1; }
    // Run with each component in an array of its own, so that a program can work on many
    // pixels per instruction: input[c][k] is component c of pixel k (only the components
    // of InputMask need be there), or input[c][0] for every pixel where bit c of shared is
    // set; rgba[c][k] receives output channel c of pixel k, and keep[k] is set to 0 for a
    // discarded pixel and left alone otherwise. The values of Run.
    virtual void RunLanes(const float (*constants)[4], const D3D9Sampler& samplers, const float* const* input,
                          unsigned shared, int count, float* const rgba[4], std::uint8_t* keep) const;
};

struct D3D9ShaderLoader {
    // Null when the code is not a program of that kind.
    std::shared_ptr<const D3D9PixelProgram> (*pixel)(const DWORD* code) = nullptr;
    std::shared_ptr<const D3D9VertexProgram> (*vertex)(const DWORD* code) = nullptr;
};

// Without a loader, shader creation answers D3DERR_INVALIDCALL.
void D3D9SetShaderLoader(const D3D9ShaderLoader& loader);

// Programs and their texture reads take sixteen lanes at a time with AVX-512 where the
// processor has it, else four with SSE2; both give the same values. false makes them take
// the narrower lanes, so that those can be checked on a machine that has AVX-512. Returns
// whether the wide lanes were in use before.
bool D3D9UseWideLanes(bool wide);
bool D3D9WideLanes();
