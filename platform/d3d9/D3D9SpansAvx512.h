#pragma once
// The span loops sixteen pixels at a time with AVX-512 (F, BW and VL), for D3D9Spans alone,
// which calls them only where the processor has them. Each gives exactly the pixels of the
// narrower loops and returns how many of the n pixels it did; the caller does the rest.

#include "platform/d3d9/D3D9Spans.h"

#include <cstddef>
#include <cstdint>

namespace D3D9Spans::Avx512 {

// A bilinear affine walk (linear filtering, both sizes at least 2, wrapped sizes powers of
// two, texel indices within 32 bits): all n pixels, or none when its coordinates reach
// beyond what the loop holds in 32-bit lanes.
int Affine(std::uint32_t* dst, const TextureWalk& walk, int n, std::uint32_t color, RowBlend blend);

} // namespace D3D9Spans::Avx512
