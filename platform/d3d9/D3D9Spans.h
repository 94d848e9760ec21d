#pragma once
// Inner loops over one span of pixels: texture sampling, modulation and blending. The
// vector versions give exactly the results of the rules in D3D9PixelMath.h.

#include "platform/d3d9/D3D9Pipeline.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace D3D9Spans {

// 1.0 in the 32.32 texel coordinates.
inline constexpr std::int64_t kTexelOne = std::int64_t{1} << 32;

struct TextureWalk {
    const D3D9TextureView* texture;
    bool wrapU, wrapV, linear;
    std::int64_t s, t;   // at the first pixel
    std::int64_t ds, dt; // per pixel
};

std::uint32_t SamplePoint(const D3D9TextureView& tex, bool wrapU, bool wrapV, std::int64_t s, std::int64_t t);
std::uint32_t SampleLinear(const D3D9TextureView& tex, bool wrapU, bool wrapV, std::int64_t s,
                           std::int64_t t);

// The n texels of a walk. Returns a pointer into the texture itself when the span is a
// plain row of texels, else fills out.
const std::uint32_t* SampleSpan(const TextureWalk& walk, int n, std::uint32_t* out);

// out = src modulated by a constant colour.
void ModulateSpan(const std::uint32_t* src, std::uint32_t color, int n, std::uint32_t* out);

// Bilinear sampling along an axis-aligned walk (t the same at every pixel of a row): the
// two texel rows are blended with the row's vertical weight once per texel column, then
// each pixel blends two neighbours of that row with its own weight. Exactly SampleLinear.
struct LinearColumns {
    std::vector<std::uint32_t> offset; // per pixel: its left texel's entry in the blended row
    std::vector<std::uint16_t> weight; // per pixel: its horizontal weight, in four lanes
    std::int64_t first = 0;            // the texel column of the blended row's first entry
    int count = 0;                     // entries of the blended row
};

// The columns of n pixels from s stepping ds (32.32 texels); false when the pixels read so
// many more columns than there are pixels that blending every column does not pay.
bool PrepareColumns(std::int64_t s, std::int64_t ds, int n, LinearColumns& columns);
// The blended row at t (32.32 texels): four 16-bit lanes per entry, B G R A.
void BlendRows(const D3D9TextureView& tex, bool wrapU, bool wrapV, std::int64_t t,
               const LinearColumns& columns, std::uint16_t* row);

enum class RowBlend : std::uint8_t { Copy, CopyOpaque, Over, Add };
// The first n pixels of the columns from the blended row, each modulated by color (white:
// unchanged), blended into dst.
void LinearRow(std::uint32_t* dst, const std::uint16_t* row, const LinearColumns& columns, int n,
               std::uint32_t color, RowBlend blend);

// The n samples of a walk, each modulated by color (white: unchanged), blended into dst:
// the same pixels as SampleSpan, ModulateSpan and the blend's span loop one after another.
void SampleBlendSpan(std::uint32_t* dst, const TextureWalk& walk, int n, std::uint32_t color, RowBlend blend);

// Each texel of a texture beside the one below it, as one 64-bit entry (the texel in the
// low half), for every row but the last, at the texture's pitch: one 128-bit load then
// reads the four texels of a bilinear sample. What the queued groups read where a
// texture has it; the same texels, so the same pixels.
inline constexpr int kMaxRowPairTexels = 1 << 16; // larger textures go without
bool RowPairsFit(const D3D9TextureView& tex);
void MakeRowPairs(const D3D9TextureView& tex, std::vector<std::uint64_t>& pairs);

// Up to sixteen pixels of an affine walk as the AVX-512 loops take them: where the first
// goes, which of the sixteen are written (bit k: pixel k), and the first one's coordinates
// plus half of 1/256 texel, in 1/256 texels (high) and the 24 bits below (low).
struct AffineGroup {
    std::uint32_t* dst;
    std::int32_t sHigh, tHigh;
    std::uint32_t sLow, tLow;
    std::uint32_t mask;
};

// The spans of one primitive along one walk, with the pixels of SampleBlendSpan. Where the
// AVX-512 loops run and the walk is bilinear, the spans are queued as groups of sixteen
// pixels and blended in one loop: no set-up and no branch on a span's length for each span.
// What the loops need is decided once, in Start.
class AffineQueue {
public:
    // walk: the texture, addressing and steps along a row, with the coordinates at the top
    // left of the primitive's width x height pixels; sdy, tdy: the steps down a row. False
    // when its spans are left to SampleBlendSpan.
    bool Start(const TextureWalk& walk, std::int64_t sdy, std::int64_t tdy, int width, int height,
               std::uint32_t color, RowBlend blend);
    // After a Start that took the walk: the texture's MakeRowPairs (or null), for the loop
    // to read in place of its texels.
    void UsePairs(const std::uint64_t* pairs) { mPairs = pairs; }
    // n >= 1 pixels of the walk from (s, t) on, into dst.
    void Add(std::uint32_t* dst, std::int64_t s, std::int64_t t, int n) {
        std::int64_t s0 = s + (std::int64_t{1} << 23), t0 = t + (std::int64_t{1} << 23);
        for (int k = 0; k < n; k += 16, s0 += mGroupS, t0 += mGroupT) {
            if (mCount == kGroups) Flush();
            // The loop comes to this group a while later: its target is asked for now.
            __builtin_prefetch(dst + k, 1);
            AffineGroup& g = mGroups[mCount++];
            g.dst = dst + k;
            g.sHigh = static_cast<std::int32_t>(s0 >> 24);
            g.tHigh = static_cast<std::int32_t>(t0 >> 24);
            g.sLow = static_cast<std::uint32_t>(s0) & 0xFFFFFFu;
            g.tLow = static_cast<std::uint32_t>(t0) & 0xFFFFFFu;
            g.mask = n - k >= 16 ? 0xFFFFu : (1u << (n - k)) - 1;
        }
    }
    // Blends what is queued; at the latest before anything else draws.
    void Flush();

private:
    static constexpr int kGroups = 256;
    TextureWalk mWalk{};
    const std::uint64_t* mPairs = nullptr;
    std::int64_t mGroupS = 0, mGroupT = 0; // sixteen steps
    std::uint32_t mColor = 0;
    RowBlend mBlend = RowBlend::Copy;
    int mCount = 0;
    AffineGroup mGroups[kGroups];
};

// The widths of the loops: four pixels at a time with SSE2 (the narrowest, on every
// processor), eight with AVX2, sixteen with AVX-512 (F, BW and VL). All give the same pixels.
enum class Loops : std::uint8_t { Sse2, Avx2, Avx512 };
// The widest loops this processor runs, found at start-up.
Loops WidestLoops();
// Every span takes loops no wider than `loops` (nor than the processor runs), so that the
// narrower ones can be checked on a machine that has the wider. Returns the width in use
// before.
Loops UseLoops(Loops loops);

void FillSpan(std::uint32_t* dst, std::uint32_t color, int n);
// Blending off; opaque: force alpha to 255.
void CopySpan(std::uint32_t* dst, const std::uint32_t* src, int n, bool opaque);
// ONE, INVSRCALPHA, ADD on all channels: dst = src + dst * (255 - src alpha).
void OverSpan(std::uint32_t* dst, const std::uint32_t* src, int n);
// OverSpan of src modulated by color.
void ModulateOverSpan(std::uint32_t* dst, const std::uint32_t* src, std::uint32_t color, int n);
// OverSpan and ModulateOverSpan over `rows` rows of n pixels (pitches in pixels), with
// what the loops need set up once.
void OverRows(std::uint32_t* dst, std::size_t dstPitch, const std::uint32_t* src, std::size_t srcPitch, int n,
              int rows);
void ModulateOverRows(std::uint32_t* dst, std::size_t dstPitch, const std::uint32_t* src,
                      std::size_t srcPitch, std::uint32_t color, int n, int rows);
// OverSpan of one colour.
void OverColorSpan(std::uint32_t* dst, std::uint32_t color, int n);
// ONE, ONE, ADD.
void AddSpan(std::uint32_t* dst, const std::uint32_t* src, int n);
// ONE, ONE, REVSUBTRACT: dst - src.
void ReverseSubtractSpan(std::uint32_t* dst, const std::uint32_t* src, int n);
// Colours SRCALPHA, INVSRCALPHA; alpha ONE, INVSRCALPHA (separate); ADD.
void StraightOverSpan(std::uint32_t* dst, const std::uint32_t* src, int n);
// Any blend state. keep: null, or 0 for pixels to leave alone.
void BlendSpan(std::uint32_t* dst, const std::uint32_t* src, int n, const D3D9Blend& blend, bool opaque,
               const std::uint8_t* keep);

} // namespace D3D9Spans
