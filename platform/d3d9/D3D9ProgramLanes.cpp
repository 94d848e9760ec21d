/*
 * Turns texture reads of pixel programs into float channels and packs a program's float outputs
 * into 32-bit pixels. SampleLanes and Pack choose between an AVX-512 path and a scalar loop at run
 * time, while SampleMany, and Sample through it, always read one texel at a time. Reader holds
 * what both paths share: the texture size, the rounding offset and the test for texels that need
 * no filtering. The wide code repeats the scalar arithmetic lane by lane and hands its awkward
 * samples back to Reader::At, so a change to rounding, clamping or indexing has to be made in
 * both. The sampler keeps only a reference to the pipeline, which must outlive it.
 */
#include "platform/d3d9/D3D9ProgramLanes.h"

#include "platform/d3d9/D3D9Raster.h"
#include "platform/d3d9/D3D9Spans.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BW_WIDE_LANES 1
// Lets single functions use AVX-512 while the rest of the file is built for the ordinary target.
// Such functions may run only after D3D9WideLanes() has said yes, since a processor without these
// instructions would fault on them.
#define BW_AVX512 __attribute__((target("avx512f,avx512dq,avx512bw,avx512vl")))
#if !defined(__clang__)
// GCC 12 warns about the lanes its AVX-512 intrinsics leave undefined on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

namespace D3D9ProgramLanes {

namespace {

using D3D9Raster::kMaxTexel;
using D3D9Raster::ToFixed;

// c / 255 for every byte: the channels of a texel as floats from 0 to 1.
const std::array<float, 256> kUnit = [] {
    std::array<float, 256> unit{};
    for (int i = 0; i < 256; ++i)
        unit[static_cast<std::size_t>(i)] = static_cast<float>(i) / 255.0f;
    return unit;
}();

// What every sample of one textured stage needs.
struct Reader {
    // A reference, so a Reader must not outlive the stage it was made from.
    const D3D9Stage& stage;
    double width, height;
    // Linear samples that land on a texel centre (to the 1/256 the filter weighs with)
    // inside the texture read it directly, as the filter would.
    std::int64_t half, fraction;

    // Sets the rounding for 32.32 coordinates. Point sampling adds half a texel and has no
    // fraction bits to test, so flooring gives the nearest texel. Linear sampling adds 1/512 and
    // tests the top eight fraction bits: 5.001 becomes about 5.003, below 1/256 past 5, and reads
    // texel 5 directly, while 5.003 becomes about 5.005 and goes to the filter.
    explicit Reader(const D3D9Stage& st)
        : stage(st), width(st.texture.width), height(st.texture.height),
          half(st.linearMag ? std::int64_t{1} << 23 : std::int64_t{1} << 31),
          fraction(st.linearMag ? std::int64_t{0xFF} << 24 : 0) {}

    // The filtered texel at s, t (32.32 texels).
    std::uint32_t At(std::int64_t s, std::int64_t t) const {
        const D3D9TextureView& tex = stage.texture;
        const std::int64_t rs = s + half, rt = t + half;
        // The shift floors negative values too: -0.25 gives -1, which fails the range test below
        // and goes on to the samplers that know the wrap modes.
        const std::int64_t i = rs >> 32, j = rt >> 32;
        if (((rs | rt) & fraction) == 0 && i >= 0 && i < tex.width && j >= 0 && j < tex.height)
            return tex.bits[static_cast<std::size_t>(j) * tex.pitch + static_cast<std::size_t>(i)];
        // The samplers get s and t as they came, without the half added above. Only the
        // magnification filter decides here; linearMin is not consulted.
        if (stage.linearMag) return D3D9Spans::SampleLinear(tex, stage.wrapU, stage.wrapV, s, t);
        return D3D9Spans::SamplePoint(tex, stage.wrapU, stage.wrapV, s, t);
    }

    std::uint32_t At(float u, float v) const {
        // Taking off 0.5 puts texel centres on whole numbers: u = 0.625 in a texture 4 wide gives
        // 2.5 - 0.5 = 2, exactly texel 2.
        return At(ToFixed(u * width - 0.5, kMaxTexel), ToFixed(v * height - 0.5, kMaxTexel));
    }
};

// Splits an ARGB texel into its channels. All four pointers are written through, so none may be
// null.
void Unpack(std::uint32_t c, float* r, float* g, float* b, float* a) {
    *r = kUnit[(c >> 16) & 0xFF];
    *g = kUnit[(c >> 8) & 0xFF];
    *b = kUnit[c & 0xFF];
    *a = kUnit[c >> 24];
}

#if defined(BW_WIDE_LANES)
// ToFixed on eight lanes: the same clamp, scale, rounding and floor, NaN to 0.
BW_AVX512 inline __m512i FixedLanes(__m512d texels) {
    // Remembers which lanes are numbers. The max below returns its second operand for NaN, which
    // would otherwise turn it into -kMaxTexel instead of 0.
    const __mmask8 number = _mm512_cmp_pd_mask(texels, texels, _CMP_ORD_Q);
    const __m512d c =
        _mm512_min_pd(_mm512_max_pd(texels, _mm512_set1_pd(-kMaxTexel)), _mm512_set1_pd(kMaxTexel));
    const __m512d scaled = _mm512_add_pd(_mm512_mul_pd(c, _mm512_set1_pd(4294967296.0)), _mm512_set1_pd(0.5));
    // Rounding toward minus infinity after the added 0.5 gives the nearest fixed-point value on
    // both sides of zero; plain truncation would round negative coordinates differently.
    return _mm512_maskz_mov_epi64(
        number, _mm512_cvt_roundpd_epi64(scaled, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
}

// Writes one channel of up to eight texels as floats. A null destination means that the caller
// does not want the channel, and lanes outside live leave memory untouched.
BW_AVX512 inline void StoreChannel(float* to, __m256i texels, int shift, __mmask8 live) {
    if (!to) return;
    const __m256i byte = _mm256_and_si256(_mm256_srli_epi32(texels, shift), _mm256_set1_epi32(0xFF));
    // For every byte, its product with 1 / 255 in double rounds to the float nearest to
    // byte / 255: the table's entries, without a division.
    const __m512d unit = _mm512_mul_pd(_mm512_cvtepi32_pd(byte), _mm512_set1_pd(1.0 / 255.0));
    _mm256_mask_storeu_ps(to, live, _mm512_cvtpd_ps(unit));
}

// Eight samples at a time: texels inside the texture at their centre are read with one
// load from a row or one gather, the others one by one.
BW_AVX512 void SampleWide(const Reader& r, int count, const float* u, const float* v, float* const rgba[4]) {
    const D3D9TextureView& tex = r.stage.texture;
    const __m512d width = _mm512_set1_pd(r.width), height = _mm512_set1_pd(r.height);
    const __m512d centre = _mm512_set1_pd(0.5);
    const __m512i half = _mm512_set1_epi64(r.half), fraction = _mm512_set1_epi64(r.fraction);
    const __m512i columns = _mm512_set1_epi64(tex.width), rows = _mm512_set1_epi64(tex.height);
    const __m512i pitch = _mm512_set1_epi64(tex.pitch);
    for (int k = 0; k < count; k += 8) {
        // One bit for each sample left: with three to go, (1 << 3) - 1 = 7 keeps lanes 0 to 2. The
        // masked loads and stores then stay within count.
        const __mmask8 live =
            count - k >= 8 ? __mmask8{0xFF} : static_cast<__mmask8>((1u << (count - k)) - 1);
        const __m512d x = _mm512_cvtps_pd(_mm256_maskz_loadu_ps(live, u + k));
        const __m512d y = _mm512_cvtps_pd(_mm256_maskz_loadu_ps(live, v + k));
        const __m512i s = FixedLanes(_mm512_sub_pd(_mm512_mul_pd(x, width), centre));
        const __m512i t = FixedLanes(_mm512_sub_pd(_mm512_mul_pd(y, height), centre));
        const __m512i rs = _mm512_add_epi64(s, half), rt = _mm512_add_epi64(t, half);
        const __m512i i = _mm512_srai_epi64(rs, 32), j = _mm512_srai_epi64(rt, 32);
        // Unsigned comparisons also turn away negative indices.
        const __mmask8 direct = live & _mm512_testn_epi64_mask(_mm512_or_si512(rs, rt), fraction) &
                                _mm512_cmplt_epu64_mask(i, columns) & _mm512_cmplt_epu64_mask(j, rows);
        __m256i texels;
        // Copies lane 0 into every lane, to compare the others with it. Lane 0 is live in every
        // round because k < count.
        const __m512i i0 = _mm512_permutexvar_epi64(_mm512_setzero_si512(), i);
        const __m512i j0 = _mm512_permutexvar_epi64(_mm512_setzero_si512(), j);
        // Distance from the first sample's column. A sample to its left gives a negative number,
        // huge when compared unsigned, so runs that step backwards fall through to the gather.
        const __m512i offset = _mm512_sub_epi64(i, i0);
        if (direct == live && _mm512_mask_cmpeq_epi64_mask(live, j, j0) == live &&
            _mm512_mask_cmple_epu64_mask(live, offset, _mm512_set1_epi64(15)) == live) {
            // One row, at most sixteen texels from the first sample's on: one load and a
            // permutation, reading no texel past the row's end.
            const std::int64_t first = _mm_cvtsi128_si64(_mm512_castsi512_si128(i0));
            const std::int64_t row = _mm_cvtsi128_si64(_mm512_castsi512_si128(j0));
            // At least 1, because the branch is taken only when every live sample lies inside the
            // texture.
            const std::int64_t left = tex.width - first;
            const std::uint32_t* from =
                tex.bits + static_cast<std::size_t>(row) * tex.pitch + static_cast<std::size_t>(first);
            // Rows are read along, a few pixels per run: fetch ahead of the run.
            _mm_prefetch(reinterpret_cast<const char*>(from + 256), _MM_HINT_T0);
            // Lanes that are not live may hold any offset here: the permutations use only its low
            // bits, and StoreChannel drops those lanes.
            const __m256i picks = _mm512_cvtepi64_epi32(offset);
            if (_mm512_mask_cmple_epu64_mask(live, offset, _mm512_set1_epi64(7)) == live) {
                // With three texels left in the row the mask is 7, and the load fills the rest
                // with zeros. No live lane picks those, as its column is below the texture's
                // width.
                const __mmask8 inside = left >= 8 ? __mmask8{0xFF} : static_cast<__mmask8>((1u << left) - 1);
                texels = _mm256_permutexvar_epi32(picks, _mm256_maskz_loadu_epi32(inside, from));
            } else {
                const __mmask16 inside =
                    left >= 16 ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << left) - 1);
                const __m512i run = _mm512_maskz_loadu_epi32(inside, from);
                // Only the low eight results are kept, so the undefined upper half of the widened
                // picks does not matter.
                texels = _mm512_castsi512_si256(_mm512_permutexvar_epi32(_mm512_castsi256_si512(picks), run));
            }
        } else {
            const __m512i index = _mm512_add_epi64(_mm512_mullo_epi64(j, pitch), i);
            // Lanes outside direct are not read from memory at all, which matters because their
            // indices may lie outside the texture. They hold zero until the loop below fills the
            // live ones.
            texels = _mm512_mask_i64gather_epi32(_mm256_setzero_si256(), direct, index, tex.bits, 4);
        }
        if (direct != live) {
            alignas(64) std::int64_t ss[8], ts[8];
            alignas(32) std::uint32_t c[8];
            _mm512_store_si512(ss, s);
            _mm512_store_si512(ts, t);
            _mm256_store_si256(reinterpret_cast<__m256i*>(c), texels);
            // Works from the same fixed-point s and t as the wide test, so these lanes get exactly
            // what the scalar path would return.
            for (int l = 0; l < 8; ++l)
                if ((live & ~direct) >> l & 1) c[l] = r.At(ss[l], ts[l]);
            texels = _mm256_load_si256(reinterpret_cast<const __m256i*>(c));
        }
        // The null test comes before k is added, so that StoreChannel still sees null for an
        // unwanted channel.
        StoreChannel(rgba[0] ? rgba[0] + k : nullptr, texels, 16, live);
        StoreChannel(rgba[1] ? rgba[1] + k : nullptr, texels, 8, live);
        StoreChannel(rgba[2] ? rgba[2] + k : nullptr, texels, 0, live);
        StoreChannel(rgba[3] ? rgba[3] + k : nullptr, texels, 24, live);
    }
}

// One channel of sixteen outputs as bytes in 32-bit lanes.
BW_AVX512 inline __m512i PackChannelWide(const float* from, __mmask16 live) {
    // Scales in double, eight lanes at a time, to round as PackChannel does: 0.5 becomes 127.5 +
    // 0.5 = 128, and 1.0 becomes 255.5, truncated to 255.
    const __m512d scale = _mm512_set1_pd(255.0), round = _mm512_set1_pd(0.5);
    // max then min: NaN and what is not above 0 become 0, as v > 0 ? min(v, 1) : 0.
    const __m512 c = _mm512_min_ps(_mm512_max_ps(_mm512_maskz_loadu_ps(live, from), _mm512_setzero_ps()),
                                   _mm512_set1_ps(1.0f));
    const __m256 low = _mm512_castps512_ps256(c);
    const __m256 high = _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(c), 1));
    const __m256i lo = _mm512_cvttpd_epi32(_mm512_add_pd(_mm512_mul_pd(_mm512_cvtps_pd(low), scale), round));
    const __m256i hi = _mm512_cvttpd_epi32(_mm512_add_pd(_mm512_mul_pd(_mm512_cvtps_pd(high), scale), round));
    return _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1);
}

// Pack on sixteen pixels at a time.
BW_AVX512 void PackWide(const float* const rgba[4], int n, std::uint32_t* out) {
    for (int k = 0; k < n; k += 16) {
        const __mmask16 live = n - k >= 16 ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << (n - k)) - 1);
        const __m512i r = PackChannelWide(rgba[0] + k, live), g = PackChannelWide(rgba[1] + k, live),
                      b = PackChannelWide(rgba[2] + k, live), a = PackChannelWide(rgba[3] + k, live);
        // Each channel is already within 0 to 255, so the shifted values cannot run into one
        // another.
        const __m512i pixel =
            _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi32(a, 24), _mm512_slli_epi32(r, 16)),
                            _mm512_or_si512(_mm512_slli_epi32(g, 8), b));
        _mm512_mask_storeu_epi32(out + k, live, pixel);
    }
}
#endif

inline std::uint32_t PackChannel(float v) {
    // Written so that NaN fails the first comparison and becomes 0.
    const float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    return static_cast<std::uint32_t>(static_cast<double>(c) * 255.0 + 0.5);
}

} // namespace

// Fills one array per channel, skipping those whose pointer is null. A sampler number out of
// range, or a stage without a texture, reads as opaque white.
void StageSampler::SampleLanes(int sampler, int count, const float* u, const float* v,
                               float* const rgba[4]) const {
    const D3D9Stage* st = sampler >= 0 && sampler < kD3D9Stages ? &mPipe.stages[sampler] : nullptr;
    if (!st || !st->texture.bits) {
        for (int c = 0; c < 4; ++c)
            if (rgba[c]) std::fill(rgba[c], rgba[c] + count, kUnit[255]);
        return;
    }
    const Reader r(*st);
#if defined(BW_WIDE_LANES)
    if (D3D9WideLanes()) {
        SampleWide(r, count, u, v, rgba);
        return;
    }
#endif
    // Unpack needs four destinations, so unwanted channels land here and are overwritten with each
    // pixel.
    float spare[4];
    for (int k = 0; k < count; ++k) {
        float* to[4];
        for (int c = 0; c < 4; ++c)
            to[c] = rgba[c] ? rgba[c] + k : spare + c;
        Unpack(r.At(u[k], v[k]), to[0], to[1], to[2], to[3]);
    }
}

// The interleaved form, four floats per sample, with the same opaque white when there is no
// texture to read.
void StageSampler::SampleMany(int sampler, int count, const float* u, const float* v,
                              float (*rgba)[4]) const {
    const D3D9Stage* st = sampler >= 0 && sampler < kD3D9Stages ? &mPipe.stages[sampler] : nullptr;
    if (!st || !st->texture.bits) {
        for (int k = 0; k < count; ++k)
            Unpack(0xFFFFFFFFu, &rgba[k][0], &rgba[k][1], &rgba[k][2], &rgba[k][3]);
        return;
    }
    const Reader r(*st);
    for (int k = 0; k < count; ++k)
        Unpack(r.At(u[k], v[k]), &rgba[k][0], &rgba[k][1], &rgba[k][2], &rgba[k][3]);
}

void StageSampler::Sample(int sampler, float u, float v, float rgba[4]) const {
    float one[1][4];
    // A run of one: the addresses of u and v serve as arrays of a single element.
    SampleMany(sampler, 1, &u, &v, one);
    std::memcpy(rgba, one[0], sizeof one[0]);
}

// Unlike SampleLanes, this needs all four channel arrays; null is not checked for. The pixel is
// laid out as ARGB, alpha in the top byte.
void Pack(const float* const rgba[4], int n, std::uint32_t* out) {
#if defined(BW_WIDE_LANES)
    if (D3D9WideLanes()) {
        PackWide(rgba, n, out);
        return;
    }
#endif
    for (int k = 0; k < n; ++k)
        out[k] = PackChannel(rgba[3][k]) << 24 | PackChannel(rgba[0][k]) << 16 |
                 PackChannel(rgba[1][k]) << 8 | PackChannel(rgba[2][k]);
}

} // namespace D3D9ProgramLanes
