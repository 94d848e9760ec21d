#if defined(__GNUC__) && !defined(__clang__)
// g++ 12 takes the undefined registers that the AVX-512 intrinsics start from for
// uninitialized variables.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "platform/d3d9/D3D9SpansAvx512.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <algorithm>
#include <immintrin.h>

namespace D3D9Spans::Avx512 {

namespace {

// Each function carries the instruction sets it uses, so that nothing else of the program
// is built for them.
#define BW_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))

// Mul255 on 16-bit lanes: ((t + (t >> 8)) >> 8 equals (t * 257) >> 16 for t < 65536.
BW_AVX512 inline __attribute__((always_inline)) __m512i Mul255(__m512i a, __m512i b) {
    const __m512i t = _mm512_add_epi16(_mm512_mullo_epi16(a, b), _mm512_set1_epi16(128));
    return _mm512_mulhi_epu16(t, _mm512_set1_epi16(0x0101));
}

// (p * (256 - f) + q * f + 128) >> 8 on 16-bit lanes, f in 0..256: p + ((q - p) * f + 128) >> 8,
// the product rounded by mulhrs as ((q - p) * 128 * f + 2^14) >> 15.
BW_AVX512 inline __attribute__((always_inline)) __m512i Lerp(__m512i p, __m512i q, __m512i f) {
    return _mm512_add_epi16(p, _mm512_mulhrs_epi16(_mm512_slli_epi16(_mm512_sub_epi16(q, p), 7), f));
}

// Blue and red (br), green and alpha (ga) of sixteen pixels, each channel in a 16-bit lane.
BW_AVX512 inline __attribute__((always_inline)) void SplitChannels(__m512i p, __m512i& br, __m512i& ga) {
    br = _mm512_and_si512(p, _mm512_set1_epi32(0x00FF00FF));
    ga = _mm512_srli_epi16(p, 8);
}

// One axis of a walk in 32-bit lanes, sixteen pixels: the coordinate plus the half of 1/256
// texel that rounds it, in 1/256 texels (high) and the 24 bits below (low), so that each
// step is exact without 64-bit lanes.
struct Axis {
    __m512i high, low, stepHigh, stepLow;
};

constexpr std::int64_t kLowBits = (std::int64_t{1} << 24) - 1;

BW_AVX512 inline __attribute__((always_inline)) Axis StartAxis(std::int64_t start, std::int64_t step) {
    const std::int64_t at = start + (std::int64_t{1} << 23), group = 16 * step;
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i low =
        _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(at & kLowBits)),
                         _mm512_mullo_epi32(lane, _mm512_set1_epi32(static_cast<int>(step & kLowBits))));
    const __m512i high = _mm512_add_epi32(
        _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(at >> 24)),
                         _mm512_mullo_epi32(lane, _mm512_set1_epi32(static_cast<int>(step >> 24)))),
        _mm512_srli_epi32(low, 24));
    return {high, _mm512_and_si512(low, _mm512_set1_epi32(kLowBits)),
            _mm512_set1_epi32(static_cast<int>(group >> 24)),
            _mm512_set1_epi32(static_cast<int>(group & kLowBits))};
}

BW_AVX512 inline __attribute__((always_inline)) void Advance(Axis& a) {
    const __m512i low = _mm512_add_epi32(a.low, a.stepLow);
    a.high = _mm512_add_epi32(a.high, _mm512_add_epi32(a.stepHigh, _mm512_srli_epi32(low, 24)));
    a.low = _mm512_and_si512(low, _mm512_set1_epi32(kLowBits));
}

// Whether a coordinate in 32.32 texels, in 1/256 texels, lies well inside what a 32-bit lane holds.
inline bool FitsLane(std::int64_t v) {
    constexpr std::int64_t kLimit = std::int64_t{1} << 29;
    const std::int64_t at = (v + (std::int64_t{1} << 23)) >> 24;
    return at < kLimit && at > -kLimit;
}

// Whether a step, sixteen pixels of it, fits the lanes.
inline bool FitsStep(std::int64_t step) {
    constexpr std::int64_t kStepLimit = std::int64_t{1} << 44;
    return step < kStepLimit && step > -kStepLimit;
}

// Whether a walk's coordinates in 1/256 texels, over the span and the lanes past its end,
// and a step of sixteen pixels, all fit in 32-bit lanes.
inline bool FitsLanes(std::int64_t start, std::int64_t step, int n) {
    return FitsStep(step) && FitsLane(start) && FitsLane(start + (n + 15) * step);
}

// Clamped addressing along the rows: the first texel of each pixel's pair and the weight f
// (0..256) of the one after it. The coordinate is clamped to the texture first (at: in
// 1/256 texels, last: the size - 2), and the pair kept inside it: a pixel before the first
// texel weighs only the first, one on or past the last only the last, which is what clamping
// both of its texels gives.
BW_AVX512 inline __attribute__((always_inline)) __m512i ClampedPair(__m512i at, __m512i last, __m512i& f) {
    const __m512i inside =
        _mm512_min_epi32(_mm512_max_epi32(at, _mm512_setzero_si512()),
                         _mm512_slli_epi32(_mm512_add_epi32(last, _mm512_set1_epi32(1)), 8));
    const __m512i first = _mm512_min_epi32(_mm512_srai_epi32(inside, 8), last);
    f = _mm512_sub_epi32(inside, _mm512_slli_epi32(first, 8));
    return first;
}

// The upper texel row of each pixel and the weight of the lower one; clamped, each row is
// clamped on its own, wrapped (mask: the height - 1, a power of two) each is taken modulo
// the height.
BW_AVX512 inline __attribute__((always_inline)) __m512i UpperRow(__m512i at, bool wrap, __m512i mask,
                                                                 __m512i& f) {
    // Clamped, a pixel above the texture takes the first row alone.
    if (!wrap) at = _mm512_max_epi32(at, _mm512_setzero_si512());
    f = _mm512_and_si512(at, _mm512_set1_epi32(0xFF));
    const __m512i j = _mm512_srai_epi32(at, 8);
    return wrap ? _mm512_and_si512(j, mask) : _mm512_min_epi32(j, mask);
}

// The lower row: the next one, clamped or wrapped; upper + 1 wherever upper < mask.
BW_AVX512 inline __attribute__((always_inline)) __m512i LowerRow(__m512i upper, bool wrap, __m512i mask) {
    const __m512i next = _mm512_add_epi32(upper, _mm512_set1_epi32(1));
    return wrap ? _mm512_and_si512(next, mask) : _mm512_min_epi32(next, mask);
}

// The texel pairs at the eight offsets of two quarters of a vector (none negative), as
// eight 64-bit lanes. Scalar loads: on the processors measured they beat both the qword and
// the dword gathers. The offsets leave the vector two at a time and are split in the integer
// registers, which halves the moves out of it.
BW_AVX512 inline __attribute__((always_inline)) __m512i Pairs8(const std::uint32_t* bits, __m128i first,
                                                               __m128i second) {
    auto two = [bits](std::uint64_t at) {
        const std::uint32_t* p = bits + static_cast<std::uint32_t>(at);
        const std::uint32_t* q = bits + (at >> 32);
        return _mm_castpd_si128(
            _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))),
                         reinterpret_cast<const double*>(q)));
    };
    const __m128i a = two(static_cast<std::uint64_t>(_mm_cvtsi128_si64(first)));
    const __m128i b = two(static_cast<std::uint64_t>(_mm_extract_epi64(first, 1)));
    const __m128i c = two(static_cast<std::uint64_t>(_mm_cvtsi128_si64(second)));
    const __m128i d = two(static_cast<std::uint64_t>(_mm_extract_epi64(second, 1)));
    const __m256i low = _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
    const __m256i high = _mm256_inserti128_si256(_mm256_castsi128_si256(c), d, 1);
    return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
}

// Each pixel's four texels: top left, top right, bottom left, bottom right.
struct Quad {
    __m512i t00, t10, t01, t11;
};

// The texels of pairs that lie side by side in their rows: the upper pairs at offsets upper
// from upperBits, the lower at lower from lowerBits. Where the rows of every pixel lie one
// below the other, both are the same offsets, each taken out of its vector once.
BW_AVX512 inline __attribute__((always_inline)) Quad
FetchPairs(const std::uint32_t* upperBits, const std::uint32_t* lowerBits, __m512i upper, __m512i lower) {
    const __m512i u0 = Pairs8(upperBits, _mm512_castsi512_si128(upper), _mm512_extracti32x4_epi32(upper, 1));
    const __m512i u1 =
        Pairs8(upperBits, _mm512_extracti32x4_epi32(upper, 2), _mm512_extracti32x4_epi32(upper, 3));
    const __m512i l0 = Pairs8(lowerBits, _mm512_castsi512_si128(lower), _mm512_extracti32x4_epi32(lower, 1));
    const __m512i l1 =
        Pairs8(lowerBits, _mm512_extracti32x4_epi32(lower, 2), _mm512_extracti32x4_epi32(lower, 3));
    const __m512i evens = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odds = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    return {_mm512_permutex2var_epi32(u0, evens, u1), _mm512_permutex2var_epi32(u0, odds, u1),
            _mm512_permutex2var_epi32(l0, evens, l1), _mm512_permutex2var_epi32(l0, odds, l1)};
}

// The texels of sixteen pixels from a texture's row pairs (MakeRowPairs), at the offsets
// of their upper texels: one 128-bit load a pixel, [top left, bottom left, top right,
// bottom right], half the loads of FetchPairs. Register m gathers pixels m, m + 4, m + 8 and
// m + 12, one in each 128-bit lane, so that transposing the lanes leaves the pixels in order.
BW_AVX512 inline __attribute__((always_inline)) Quad FetchBlocks(const std::uint64_t* pairs, __m512i upper) {
    auto load = [pairs](std::uint64_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + static_cast<std::uint32_t>(at)));
    };
    __m512i r0, r1, r2, r3;
    {
        const __m128i part = _mm512_castsi512_si128(upper);
        const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(part));
        const auto high = static_cast<std::uint64_t>(_mm_extract_epi64(part, 1));
        r0 = _mm512_castsi128_si512(load(low));
        r1 = _mm512_castsi128_si512(load(low >> 32));
        r2 = _mm512_castsi128_si512(load(high));
        r3 = _mm512_castsi128_si512(load(high >> 32));
    }
#define BW_BLOCK_LANE(lane)                                                                                  \
    {                                                                                                        \
        const __m128i part = _mm512_extracti32x4_epi32(upper, lane);                                         \
        const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(part));                                \
        const auto high = static_cast<std::uint64_t>(_mm_extract_epi64(part, 1));                            \
        r0 = _mm512_inserti32x4(r0, load(low), lane);                                                        \
        r1 = _mm512_inserti32x4(r1, load(low >> 32), lane);                                                  \
        r2 = _mm512_inserti32x4(r2, load(high), lane);                                                       \
        r3 = _mm512_inserti32x4(r3, load(high >> 32), lane);                                                 \
    }
    BW_BLOCK_LANE(1)
    BW_BLOCK_LANE(2)
    BW_BLOCK_LANE(3)
#undef BW_BLOCK_LANE
    const __m512i a = _mm512_unpacklo_epi32(r0, r1), b = _mm512_unpackhi_epi32(r0, r1);
    const __m512i c = _mm512_unpacklo_epi32(r2, r3), d = _mm512_unpackhi_epi32(r2, r3);
    return {_mm512_unpacklo_epi64(a, c), _mm512_unpacklo_epi64(b, d), _mm512_unpackhi_epi64(a, c),
            _mm512_unpackhi_epi64(b, d)};
}

// Each texel on its own, for pairs across a wrapped texture's seam.
BW_AVX512 inline __attribute__((always_inline)) Quad FetchTexels(const std::uint32_t* bits, __mmask16 inSpan,
                                                                 __m512i top, __m512i bottom, __m512i c0,
                                                                 __m512i c1) {
    const __m512i zero = _mm512_setzero_si512();
    return {_mm512_mask_i32gather_epi32(zero, inSpan, _mm512_add_epi32(top, c0), bits, 4),
            _mm512_mask_i32gather_epi32(zero, inSpan, _mm512_add_epi32(top, c1), bits, 4),
            _mm512_mask_i32gather_epi32(zero, inSpan, _mm512_add_epi32(bottom, c0), bits, 4),
            _mm512_mask_i32gather_epi32(zero, inSpan, _mm512_add_epi32(bottom, c1), bits, 4)};
}

// What the bilinear affine loops hold for every group of a walk.
struct AffineConstants {
    const std::uint32_t* bits;
    const std::uint64_t* pairs; // MakeRowPairs, or null
    std::ptrdiff_t rowPitch;
    bool wrapU, wrapV;
    __m512i lastU, maskU, maskV, pitch, tintBR, tintGA;
};

BW_AVX512 inline __attribute__((always_inline)) AffineConstants
Constants(const TextureWalk& w, std::uint32_t color, const std::uint64_t* pairs = nullptr) {
    const D3D9TextureView& tex = *w.texture;
    return {tex.bits,
            pairs,
            tex.pitch,
            w.wrapU,
            w.wrapV,
            _mm512_set1_epi32(tex.width - 2),
            _mm512_set1_epi32(tex.width - 1),
            _mm512_set1_epi32(tex.height - 1), // clamped: the last row
            _mm512_set1_epi32(tex.pitch),
            _mm512_set1_epi32(static_cast<int>(color & 0x00FF00FFu)),
            _mm512_set1_epi32(static_cast<int>((color >> 8) & 0x00FF00FFu))};
}

// The texels and weights of sixteen pixels of an affine walk, fetched ahead of their blend.
struct Fetched {
    Quad q;
    __m512i fx, fy; // 0..256, 0..255, one per 32-bit lane
};

// Fetches the texels of sixteen pixels of an affine walk (s, t: their coordinates in 1/256
// texels); pixels outside inSpan may read any texel of the texture.
// kWrap: the addressing fixed at compile time (bit 0: wrapped along the rows, bit 1: down
// the columns), or -1 to read it from c.
// kPairs: c.pairs is set.
template <int kWrap = -1, bool kPairs = false>
BW_AVX512 inline __attribute__((always_inline)) Fetched Fetch16(const AffineConstants& walk, __m512i s,
                                                                __m512i t, __mmask16 inSpan) {
    AffineConstants c = walk;
    if constexpr (kWrap >= 0) {
        c.wrapU = (kWrap & 1) != 0;
        c.wrapV = (kWrap & 2) != 0;
    }
    Fetched f;
    __m512i c0, c1;
    if (c.wrapU) {
        f.fx = _mm512_and_si512(s, _mm512_set1_epi32(0xFF));
        const __m512i i = _mm512_srai_epi32(s, 8);
        c0 = _mm512_and_si512(i, c.maskU);
        c1 = _mm512_and_si512(_mm512_add_epi32(i, _mm512_set1_epi32(1)), c.maskU);
    } else {
        c0 = ClampedPair(s, c.lastU, f.fx);
    }
    const __m512i row = UpperRow(t, c.wrapV, c.maskV, f.fy);
    const __m512i top = _mm512_mullo_epi32(row, c.pitch);
    // The lower rows as offsets, where they are not simply the next rows.
    auto bottom = [&]() BW_AVX512 __attribute__((always_inline)) {
        return _mm512_mullo_epi32(LowerRow(row, c.wrapV, c.maskV), c.pitch);
    };
    if (c.wrapU && _mm512_mask_cmpeq_epi32_mask(inSpan, c0, c.maskU) != 0) {
        f.q = FetchTexels(c.bits, inSpan, top, bottom(), c0, c1);
    } else {
        // Pixels past the span may still lie on the seam: their pair is read inside the row.
        const __m512i column = c.wrapU ? _mm512_min_epi32(c0, c.lastU) : c0;
        const __m512i upper = _mm512_add_epi32(top, column);
        // Every pixel's lower row is the row after its upper one but at the texture's edge.
        if (_mm512_cmplt_epi32_mask(row, c.maskV) == 0xFFFF) {
            if constexpr (kPairs)
                f.q = FetchBlocks(c.pairs, upper);
            else
                f.q = FetchPairs(c.bits, c.bits + c.rowPitch, upper, upper);
        } else
            f.q = FetchPairs(c.bits, c.bits, upper, _mm512_add_epi32(bottom(), column));
    }
    return f;
}

// The bilinear samples of fetched texels, modulated and blended into at, each pixel in its
// own 32-bit lane; pixels outside inSpan are neither read nor written. Texels are split into
// channels in 16-bit lanes, where every pixel's weights lie in its own two lanes.
template <RowBlend kBlend, bool kModulate>
BW_AVX512 inline __attribute__((always_inline)) void Blend16(const AffineConstants& c, const Fetched& f,
                                                             __mmask16 inSpan, std::uint32_t* at) {
    const Quad& q = f.q;
    // Clear texels sample clear, which leaves the target as it is.
    if constexpr (kBlend == RowBlend::Over || kBlend == RowBlend::Add) {
        const __m512i any = _mm512_ternarylogic_epi32(q.t00, q.t10, _mm512_or_si512(q.t01, q.t11), 0xFE);
        if (_mm512_mask_test_epi32_mask(inSpan, any, any) == 0) return;
    }
    // Byte patterns: a weight into both 16-bit lanes of its pixel; the alpha likewise.
    const __m512i weights = _mm512_set4_epi32(0x0D0C0D0C, 0x09080908, 0x05040504, 0x01000100);
    const __m512i alphas = _mm512_set4_epi32(0x0F0E0F0E, 0x0B0A0B0A, 0x07060706, 0x03020302);
    const __m512i wy = _mm512_shuffle_epi8(f.fy, weights), wx = _mm512_shuffle_epi8(f.fx, weights);
    __m512i br00, ga00, br10, ga10, br01, ga01, br11, ga11;
    SplitChannels(q.t00, br00, ga00);
    SplitChannels(q.t10, br10, ga10);
    SplitChannels(q.t01, br01, ga01);
    SplitChannels(q.t11, br11, ga11);
    __m512i br = Lerp(Lerp(br00, br01, wy), Lerp(br10, br11, wy), wx);
    __m512i ga = Lerp(Lerp(ga00, ga01, wy), Lerp(ga10, ga11, wy), wx);
    if constexpr (kModulate) {
        br = Mul255(br, c.tintBR);
        ga = Mul255(ga, c.tintGA);
    }
    const __m512i sample = _mm512_or_si512(br, _mm512_slli_epi16(ga, 8));
    __m512i out;
    if constexpr (kBlend == RowBlend::Copy) {
        out = sample;
    } else if constexpr (kBlend == RowBlend::CopyOpaque) {
        out = _mm512_or_si512(sample, _mm512_set1_epi32(static_cast<int>(0xFF000000u)));
    } else {
        const __m512i target = _mm512_maskz_loadu_epi32(inSpan, at);
        if constexpr (kBlend == RowBlend::Add) {
            out = _mm512_adds_epu8(sample, target);
        } else {
            const __m512i inverse = _mm512_sub_epi16(_mm512_set1_epi16(255), _mm512_shuffle_epi8(ga, alphas));
            __m512i dbr, dga;
            SplitChannels(target, dbr, dga);
            const __m512i kept =
                _mm512_or_si512(Mul255(dbr, inverse), _mm512_slli_epi16(Mul255(dga, inverse), 8));
            out = _mm512_adds_epu8(sample, kept);
        }
    }
    _mm512_mask_storeu_epi32(at, inSpan, out);
}

// Bilinear samples of sixteen pixels of an affine walk, modulated and blended into at.
template <RowBlend kBlend, bool kModulate, int kWrap = -1>
BW_AVX512 inline __attribute__((always_inline)) void Group16(const AffineConstants& c, __m512i s, __m512i t,
                                                             __mmask16 inSpan, std::uint32_t* at) {
    Blend16<kBlend, kModulate>(c, Fetch16<kWrap>(c, s, t, inSpan), inSpan, at);
}

// One span, sixteen pixels at a time; the partial group at the end is read and written
// under a mask.
template <RowBlend kBlend, bool kModulate>
BW_AVX512 void AffineLoop(std::uint32_t* dst, const TextureWalk& w, int n, std::uint32_t color) {
    // Locals, as the stores into dst could otherwise alias them.
    const AffineConstants c = Constants(w, color);
    Axis s = StartAxis(w.s, w.ds), t = StartAxis(w.t, w.dt);
    // The target's cache lines are asked for while the first samples are worked out.
    for (int k = 0; k < n; k += 16)
        _mm_prefetch(reinterpret_cast<const char*>(dst + k), _MM_HINT_T0);
    for (int k = 0; k < n; k += 16) {
        const int count = std::min(16, n - k);
        Group16<kBlend, kModulate>(c, s.high, t.high, static_cast<__mmask16>((1u << count) - 1), dst + k);
        Advance(s);
        Advance(t);
    }
}

template <RowBlend kBlend>
BW_AVX512 void AffineBlend(std::uint32_t* dst, const TextureWalk& w, int n, std::uint32_t color) {
    if (color != 0xFFFFFFFFu)
        AffineLoop<kBlend, true>(dst, w, n, color);
    else
        AffineLoop<kBlend, false>(dst, w, n, color);
}

// Queued groups of one walk in one loop: each group's lanes start from its own coordinates,
// so no group waits on the one before, and the loop's only branch is its end.
template <RowBlend kBlend, bool kModulate, int kWrap, bool kPairs>
BW_AVX512 void GroupLoop(const AffineGroup* groups, int count, const TextureWalk& w, std::uint32_t color,
                         const std::uint64_t* pairs) {
    const AffineConstants c = Constants(w, color, pairs);
    // Each lane's distance from the group's first pixel, split as the coordinates are.
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i sLow = _mm512_mullo_epi32(lane, _mm512_set1_epi32(static_cast<int>(w.ds & kLowBits)));
    const __m512i sHigh = _mm512_mullo_epi32(lane, _mm512_set1_epi32(static_cast<int>(w.ds >> 24)));
    const __m512i tLow = _mm512_mullo_epi32(lane, _mm512_set1_epi32(static_cast<int>(w.dt & kLowBits)));
    const __m512i tHigh = _mm512_mullo_epi32(lane, _mm512_set1_epi32(static_cast<int>(w.dt >> 24)));
    auto fetch = [&](const AffineGroup& g) BW_AVX512 __attribute__((always_inline)) {
        const __m512i sl = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(g.sLow)), sLow);
        const __m512i tl = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(g.tLow)), tLow);
        const __m512i s =
            _mm512_add_epi32(_mm512_add_epi32(_mm512_set1_epi32(g.sHigh), sHigh), _mm512_srli_epi32(sl, 24));
        const __m512i t =
            _mm512_add_epi32(_mm512_add_epi32(_mm512_set1_epi32(g.tHigh), tHigh), _mm512_srli_epi32(tl, 24));
        return Fetch16<kWrap, kPairs>(c, s, t, static_cast<__mmask16>(g.mask));
    };
    if (count <= 0) return;
    // Each group's texels are fetched while the group before is blended: one group's
    // loads and arithmetic depend on each other and had added up.
    Fetched next = fetch(groups[0]);
    for (int k = 0; k < count; ++k) {
        const Fetched f = next;
        if (k + 1 < count) next = fetch(groups[k + 1]);
        Blend16<kBlend, kModulate>(c, f, static_cast<__mmask16>(groups[k].mask), groups[k].dst);
    }
}

// The addressing is fixed for the whole loop, so that no group tests it, and so is
// whether the texture's row pairs are read.
template <RowBlend kBlend, bool kModulate, bool kPairs>
BW_AVX512 void GroupWraps(const AffineGroup* groups, int count, const TextureWalk& w, std::uint32_t color,
                          const std::uint64_t* pairs) {
    switch ((w.wrapU ? 1 : 0) | (w.wrapV ? 2 : 0)) {
    case 0:
        GroupLoop<kBlend, kModulate, 0, kPairs>(groups, count, w, color, pairs);
        break;
    case 1:
        GroupLoop<kBlend, kModulate, 1, kPairs>(groups, count, w, color, pairs);
        break;
    case 2:
        GroupLoop<kBlend, kModulate, 2, kPairs>(groups, count, w, color, pairs);
        break;
    default:
        GroupLoop<kBlend, kModulate, 3, kPairs>(groups, count, w, color, pairs);
        break;
    }
}

// Row pairs are read for the blends of sprites, over and additive; the copies go without,
// which keeps the loops made to half.
template <RowBlend kBlend, bool kModulate>
BW_AVX512 void GroupPairs(const AffineGroup* groups, int count, const TextureWalk& w, std::uint32_t color,
                          const std::uint64_t* pairs) {
    if constexpr (kBlend == RowBlend::Over || kBlend == RowBlend::Add) {
        if (pairs) {
            GroupWraps<kBlend, kModulate, true>(groups, count, w, color, pairs);
            return;
        }
    }
    GroupWraps<kBlend, kModulate, false>(groups, count, w, color, nullptr);
}

template <RowBlend kBlend>
BW_AVX512 void GroupBlend(const AffineGroup* groups, int count, const TextureWalk& w, std::uint32_t color,
                          const std::uint64_t* pairs) {
    if (color != 0xFFFFFFFFu)
        GroupPairs<kBlend, true>(groups, count, w, color, pairs);
    else
        GroupPairs<kBlend, false>(groups, count, w, color, pairs);
}

// Each pixel's bytes 0 and 2 (blue, red) and bytes 1 and 3 (green, alpha) in the 16-bit
// lanes of its 32 bits, and back: no widening, so sixteen pixels take one register.
BW_AVX512 inline __attribute__((always_inline)) __m512i EvenBytes(__m512i p) {
    return _mm512_and_si512(p, _mm512_set1_epi32(0x00FF00FF));
}
BW_AVX512 inline __attribute__((always_inline)) __m512i OddBytes(__m512i p) {
    return _mm512_srli_epi16(p, 8);
}
BW_AVX512 inline __attribute__((always_inline)) __m512i Rejoin(__m512i even, __m512i odd) {
    return _mm512_or_si512(even, _mm512_slli_epi16(odd, 8));
}

// Each channel of p times the same 16-bit factor of its pixel, Mul255.
BW_AVX512 inline __attribute__((always_inline)) __m512i Scale(__m512i p, __m512i factor) {
    return Rejoin(Mul255(EvenBytes(p), factor), Mul255(OddBytes(p), factor));
}

// dst = s + d * (255 - alpha of s), sixteen pixels.
BW_AVX512 inline __attribute__((always_inline)) __m512i Over16(__m512i s, __m512i d) {
    // The alpha byte of each pixel in both of its 16-bit lanes.
    const __m512i alpha = _mm512_shuffle_epi8(
        s, _mm512_set4_epi32(static_cast<int>(0xFF0FFF0Fu), static_cast<int>(0xFF0BFF0Bu),
                             static_cast<int>(0xFF07FF07u), static_cast<int>(0xFF03FF03u)));
    return _mm512_adds_epu8(s, Scale(d, _mm512_sub_epi16(_mm512_set1_epi16(255), alpha)));
}

// The pixels of the group at k: all sixteen, or the first n - k under a mask.
inline __mmask16 Group(int k, int n) {
    return n - k >= 16 ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << (n - k)) - 1);
}

// Sixteen pixels at a time: all opaque are stored, all clear skipped, others blended.
BW_AVX512 inline __attribute__((always_inline)) void OverRow(std::uint32_t* dst, const std::uint32_t* src,
                                                             int n) {
    const __m512i opaque = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    for (int k = 0; k < n; k += 16) {
        const __mmask16 in = Group(k, n);
        const __m512i s = _mm512_maskz_loadu_epi32(in, src + k);
        if (_mm512_mask_cmplt_epu32_mask(in, s, opaque) == 0) {
            _mm512_mask_storeu_epi32(dst + k, in, s);
        } else if (_mm512_test_epi32_mask(s, s) != 0) {
            _mm512_mask_storeu_epi32(dst + k, in, Over16(s, _mm512_maskz_loadu_epi32(in, dst + k)));
        }
    }
}

BW_AVX512 inline __attribute__((always_inline)) void
ModulateOverRow(std::uint32_t* dst, const std::uint32_t* src, __m512i tintEven, __m512i tintOdd, int n) {
    for (int k = 0; k < n; k += 16) {
        const __mmask16 in = Group(k, n);
        const __m512i s = _mm512_maskz_loadu_epi32(in, src + k);
        if (_mm512_test_epi32_mask(s, s) == 0) continue;
        const __m512i tinted = Rejoin(Mul255(EvenBytes(s), tintEven), Mul255(OddBytes(s), tintOdd));
        _mm512_mask_storeu_epi32(dst + k, in, Over16(tinted, _mm512_maskz_loadu_epi32(in, dst + k)));
    }
}

} // namespace

BW_AVX512 void CopyOpaque(std::uint32_t* dst, const std::uint32_t* src, int n) {
    const __m512i alpha = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    // Plain stores for whole groups: rows of a copy are long, and measured faster so.
    int k = 0;
    for (; k + 16 <= n; k += 16)
        _mm512_storeu_si512(dst + k, _mm512_or_si512(_mm512_loadu_si512(src + k), alpha));
    if (k < n) {
        const __mmask16 in = Group(k, n);
        _mm512_mask_storeu_epi32(dst + k, in, _mm512_or_si512(_mm512_maskz_loadu_epi32(in, src + k), alpha));
    }
}

BW_AVX512 void Fill(std::uint32_t* dst, std::uint32_t color, int n) {
    const __m512i c = _mm512_set1_epi32(static_cast<int>(color));
    for (int k = 0; k < n; k += 16)
        _mm512_mask_storeu_epi32(dst + k, Group(k, n), c);
}

BW_AVX512 void Over(std::uint32_t* dst, const std::uint32_t* src, int n) {
    OverRow(dst, src, n);
}

BW_AVX512 void ModulateOver(std::uint32_t* dst, const std::uint32_t* src, std::uint32_t color, int n) {
    const __m512i tint = _mm512_set1_epi32(static_cast<int>(color));
    ModulateOverRow(dst, src, EvenBytes(tint), OddBytes(tint), n);
}

BW_AVX512 void OverRows(std::uint32_t* dst, std::size_t dstPitch, const std::uint32_t* src,
                        std::size_t srcPitch, int n, int rows) {
    for (int y = 0; y < rows; ++y, dst += dstPitch, src += srcPitch) {
        if (y + 2 < rows) AheadRow(dst, dstPitch, n);
        OverRow(dst, src, n);
    }
}

BW_AVX512 void ModulateOverRows(std::uint32_t* dst, std::size_t dstPitch, const std::uint32_t* src,
                                std::size_t srcPitch, std::uint32_t color, int n, int rows) {
    const __m512i tint = _mm512_set1_epi32(static_cast<int>(color));
    const __m512i tintEven = EvenBytes(tint), tintOdd = OddBytes(tint);
    for (int y = 0; y < rows; ++y, dst += dstPitch, src += srcPitch) {
        if (y + 2 < rows) AheadRow(dst, dstPitch, n);
        ModulateOverRow(dst, src, tintEven, tintOdd, n);
    }
}

BW_AVX512 void OverColor(std::uint32_t* dst, std::uint32_t color, int n) {
    const __m512i c = _mm512_set1_epi32(static_cast<int>(color));
    const __m512i factor = _mm512_set1_epi16(static_cast<short>(255 - (color >> 24)));
    for (int k = 0; k < n; k += 16) {
        const __mmask16 in = Group(k, n);
        _mm512_mask_storeu_epi32(dst + k, in,
                                 _mm512_adds_epu8(c, Scale(_mm512_maskz_loadu_epi32(in, dst + k), factor)));
    }
}

BW_AVX512 void Add(std::uint32_t* dst, const std::uint32_t* src, int n) {
    for (int k = 0; k < n; k += 16) {
        const __mmask16 in = Group(k, n);
        _mm512_mask_storeu_epi32(
            dst + k, in,
            _mm512_adds_epu8(_mm512_maskz_loadu_epi32(in, src + k), _mm512_maskz_loadu_epi32(in, dst + k)));
    }
}

int Affine(std::uint32_t* dst, const TextureWalk& w, int n, std::uint32_t color, RowBlend blend) {
    if (!FitsLanes(w.s, w.ds, n) || !FitsLanes(w.t, w.dt, n)) return 0;
    switch (blend) {
    case RowBlend::Copy:
        AffineBlend<RowBlend::Copy>(dst, w, n, color);
        break;
    case RowBlend::CopyOpaque:
        AffineBlend<RowBlend::CopyOpaque>(dst, w, n, color);
        break;
    case RowBlend::Over:
        AffineBlend<RowBlend::Over>(dst, w, n, color);
        break;
    case RowBlend::Add:
        AffineBlend<RowBlend::Add>(dst, w, n, color);
        break;
    }
    return n;
}

bool GroupsFit(const TextureWalk& w, std::int64_t sdy, std::int64_t tdy, int width, int height) {
    if (!FitsStep(w.ds) || !FitsStep(w.dt)) return false;
    // The walk is affine: its extremes over the box lie at its corners.
    const std::int64_t across = width - 1 + 15, down = height - 1;
    for (const std::int64_t x : {std::int64_t{0}, across})
        for (const std::int64_t y : {std::int64_t{0}, down})
            if (!FitsLane(w.s + x * w.ds + y * sdy) || !FitsLane(w.t + x * w.dt + y * tdy)) return false;
    return true;
}

void Groups(const AffineGroup* groups, int count, const TextureWalk& w, std::uint32_t color, RowBlend blend,
            const std::uint64_t* pairs) {
    switch (blend) {
    case RowBlend::Copy:
        GroupBlend<RowBlend::Copy>(groups, count, w, color, pairs);
        break;
    case RowBlend::CopyOpaque:
        GroupBlend<RowBlend::CopyOpaque>(groups, count, w, color, pairs);
        break;
    case RowBlend::Over:
        GroupBlend<RowBlend::Over>(groups, count, w, color, pairs);
        break;
    case RowBlend::Add:
        GroupBlend<RowBlend::Add>(groups, count, w, color, pairs);
        break;
    }
}

} // namespace D3D9Spans::Avx512

#endif
