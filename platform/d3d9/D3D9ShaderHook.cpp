/*
 * Picks the lane width once from the processor and supplies fallback lane versions of sampling and
 * shading. SampleLanes calls SampleMany and spreads its pixels into one array per channel.
 * RunLanes gathers component arrays into D3D9PixelInput records, calls Run and scatters the
 * colours back. Both go through stack buffers in parts of at most kD3D9PixelBatch, so a larger
 * count is split.
 */
#include "platform/d3d9/D3D9ShaderHook.h"

#include <atomic>

namespace {

bool DetectWideLanes() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init(); // may run before the library's own start-up code
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
#else
    return false;
#endif
}

const bool kWideLanes = DetectWideLanes();
// Read by every run on every render thread; relaxed, as it only changes between frames.
std::atomic<bool> gWideLanes{kWideLanes};

} // namespace

bool D3D9UseWideLanes(bool wide) {
    // On a processor without AVX-512 the stored value stays false whatever is asked. The exchange
    // hands back the former setting, so that a caller can restore it.
    return gWideLanes.exchange(wide && kWideLanes, std::memory_order_relaxed);
}

bool D3D9WideLanes() {
    return gWideLanes.load(std::memory_order_relaxed);
}

// Through SampleMany, for samplers that know only that.
void D3D9Sampler::SampleLanes(int sampler, int count, const float* u, const float* v,
                              float* const rgba[4]) const {
    float texels[kD3D9PixelBatch][4];
    for (int first = 0; first < count; first += kD3D9PixelBatch) {
        const int n = count - first < kD3D9PixelBatch ? count - first : kD3D9PixelBatch;
        SampleMany(sampler, n, u + first, v + first, texels);
        for (int c = 0; c < 4; ++c)
            if (rgba[c])
                for (int k = 0; k < n; ++k)
                    rgba[c][first + k] = texels[k][c];
    }
}

// Through Run, for programs that know only that.
void D3D9PixelProgram::RunLanes(const float (*constants)[4], const D3D9Sampler& samplers,
                                const float* const* input, unsigned shared, int count, float* const rgba[4],
                                std::uint8_t* keep) const {
    const unsigned mask = InputMask();
    D3D9PixelInput in[kD3D9PixelBatch];
    float out[kD3D9PixelBatch][4];
    bool kept[kD3D9PixelBatch];
    for (int first = 0; first < count; first += kD3D9PixelBatch) {
        const int n = count - first < kD3D9PixelBatch ? count - first : kD3D9PixelBatch;
        for (int k = 0; k < n; ++k) {
            float* components[kD3D9PixelInputs];
            for (int c = 0; c < 4; ++c) {
                components[c] = &in[k].color[c];
                components[4 + c] = &in[k].texcoord[0][c];
                components[8 + c] = &in[k].texcoord[1][c];
            }
            // The records start uninitialised, so a component outside the mask or with a null
            // array is written as 0. A shared component is read from element 0 for each pixel.
            for (int c = 0; c < kD3D9PixelInputs; ++c)
                *components[c] =
                    (mask >> c & 1) && input[c] ? input[c][shared >> c & 1 ? 0 : first + k] : 0.0f;
            kept[k] = true;
        }
        Run(constants, samplers, in, n, out, kept);
        for (int k = 0; k < n; ++k) {
            for (int c = 0; c < 4; ++c)
                rgba[c][first + k] = out[k][c];
            // Only discards are written: an entry that was 0 on entry stays 0 even when the
            // program keeps the pixel.
            if (!kept[k]) keep[first + k] = 0;
        }
    }
}
