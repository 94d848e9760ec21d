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

// Whether the coordinates of a walk over a box of width x height pixels, from walk.s and
// walk.t at its top left and sdy, tdy a row down, fit the lanes of the group loop, with the
// lanes past a row's end.
bool GroupsFit(const TextureWalk& walk, std::int64_t sdy, std::int64_t tdy, int width, int height);
// The count groups of a walk that AffineFits and whose box GroupsFit (walk.s, walk.t unused);
// pairs: the texture's MakeRowPairs, or null.
void Groups(const AffineGroup* groups, int count, const TextureWalk& walk, std::uint32_t color,
            RowBlend blend, const std::uint64_t* pairs);

// These do all n pixels, as the D3D9Spans functions of the same names do.
void CopyOpaque(std::uint32_t* dst, const std::uint32_t* src, int n);
void Fill(std::uint32_t* dst, std::uint32_t color, int n);
void Over(std::uint32_t* dst, const std::uint32_t* src, int n);
void ModulateOver(std::uint32_t* dst, const std::uint32_t* src, std::uint32_t color, int n);
void OverRows(std::uint32_t* dst, std::size_t dstPitch, const std::uint32_t* src, std::size_t srcPitch, int n,
              int rows);
void ModulateOverRows(std::uint32_t* dst, std::size_t dstPitch, const std::uint32_t* src,
                      std::size_t srcPitch, std::uint32_t color, int n, int rows);
// color neither opaque nor clear.
void OverColor(std::uint32_t* dst, std::uint32_t color, int n);
void Add(std::uint32_t* dst, const std::uint32_t* src, int n);

} // namespace D3D9Spans::Avx512

namespace D3D9Spans {

// Rows of the target lie a page or more apart, beyond what the processor foresees: the
// row after next is asked for while this one is blended.
inline void AheadRow(std::uint32_t* dst, std::size_t pitch, int n) {
    __builtin_prefetch(dst + 2 * pitch, 1);
    __builtin_prefetch(dst + 2 * pitch + n - 1, 1);
}

} // namespace D3D9Spans
