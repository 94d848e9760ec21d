#pragma once
// The device's side of pixel programs, in lanes (one array per component, many pixels per
// instruction): the texture reads a program makes, and its outputs packed into pixels.

#include "platform/d3d9/D3D9Pipeline.h"

#include <cstdint>

namespace D3D9ProgramLanes {

// Samples for pixel programs, with the stage's states and magnification filter.
class StageSampler final : public D3D9Sampler {
public:
    explicit StageSampler(const D3D9Pipeline& pipe) : mPipe(pipe) {}
    void Sample(int sampler, float u, float v, float rgba[4]) const override;
    void SampleMany(int sampler, int count, const float* u, const float* v, float (*rgba)[4]) const override;
    void SampleLanes(int sampler, int count, const float* u, const float* v,
                     float* const rgba[4]) const override;

private:
    const D3D9Pipeline& mPipe;
};

// Outputs clamped to 0..1 (NaN to 0), rounded to bytes: out[k] from rgba[0..3][k].
void Pack(const float* const rgba[4], int n, std::uint32_t* out);

} // namespace D3D9ProgramLanes
