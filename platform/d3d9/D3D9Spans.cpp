/*
 * Samples, tints and blends runs of 32-bit pixels whose alpha is the top byte, with texture
 * coordinates in 32.32 fixed point. Many span functions try the AVX-512 loop first, which does the
 * whole span; then an AVX2 loop that returns how many pixels it did; then SSE2 and scalar loops
 * that go on from that index. For walks along a texture row, PrepareColumns, BlendRows and
 * LinearRow run in that order, while SampleBlendSpan takes any straight walk. The loop level in
 * gLoops is shared by the threads and read atomically.
 */
#include "platform/d3d9/D3D9Spans.h"

#include "platform/d3d9/D3D9PixelMath.h"
#include "platform/d3d9/D3D9SpansAvx512.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Loops written twice: for SSE2, and for AVX2 where the processor has it (chosen at run time).
#define BW_AVX2_LOOPS 1
#include <immintrin.h>
#endif

namespace D3D9Spans {

namespace {

using D3D9Pixel::Lerp;
using D3D9Pixel::Mul255;

// Turns a texel index into one inside 0..size - 1; size must be at least 1. The mask handles
// negative indices too, as -1 & 7 is 7. For other sizes the remainder keeps the sign of i, so it
// is lifted: with size 6, -1 gives -1 and then 5. Without wrap, an index of 9 in a size of 8
// becomes 7.
inline std::int64_t Address(std::int64_t i, int size, bool wrap) {
    if (wrap) {
        if ((size & (size - 1)) == 0) return i & (size - 1);
        const std::int64_t m = i % size;
        return m < 0 ? m + size : m;
    }
    return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

// The pitch counts texels, not bytes, and i and j must already have gone through Address, as
// nothing is checked here.
inline std::uint32_t Texel(const D3D9TextureView& tex, std::int64_t i, std::int64_t j) {
    return tex.bits[static_cast<std::size_t>(j) * tex.pitch + static_cast<std::size_t>(i)];
}

// Rounds a 32.32 coordinate to 1/256: integer part and fraction 0..255.
inline void Split(std::int64_t s, std::int64_t& i, std::uint32_t& f) {
    // 2^23 is half of 1/256 in 32.32, so the shift rounds to nearest, and a fraction that rounds
    // up to a whole carries into i: 3.999 gives i = 4, f = 0. The shift rounds down for negative
    // coordinates, so -0.25 gives i = -1, f = 192, and the pair -1, 0 is weighted correctly.
    const std::int64_t r = s + (std::int64_t{1} << 23);
    i = r >> 32;
    f = static_cast<std::uint32_t>(r >> 24) & 0xFF;
}

using D3D9Pixel::OverPixel;

// Blends down each column by fy first, then across by fx. Rounding happens at each step, so the
// vector versions keep this order: swapping it could change a channel by one.
inline std::uint32_t Bilinear(std::uint32_t t00, std::uint32_t t10, std::uint32_t t01, std::uint32_t t11,
                              std::uint32_t fx, std::uint32_t fy) {
    return Lerp(Lerp(t00, t01, fy), Lerp(t10, t11, fy), fx);
}

#if defined(__SSE2__)
// Mul255 on 16-bit lanes: ((t + (t >> 8)) >> 8 equals (t * 257) >> 16 for t < 65536.
inline __m128i Mul255x8(__m128i a, __m128i b) {
    // Both inputs must be 0..255 per lane; then the product plus 128 is at most 65153 and fits an
    // unsigned lane. For example 128 * 255 + 128 = 32768, times 257 and shifted by 16 gives 128,
    // and 255 * 255 gives 255.
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(0x0101));
}

// Lerp on 16-bit lanes, f (0..255) per lane: p * 256 + (q - p) * f + 128 lies in
// 0..65408, so the wrapping 16-bit arithmetic gives it exactly.
inline __m128i Lerp16(__m128i p, __m128i q, __m128i f) {
    // With p = 200, q = 100, f = 128 this is 51200 - 12800 + 128 = 38528, and shifted by 8 gives
    // 150. The shift must be the logical one, since a sum above 32767 would count as negative in a
    // signed lane.
    const __m128i t = _mm_add_epi16(_mm_slli_epi16(p, 8), _mm_mullo_epi16(_mm_sub_epi16(q, p), f));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_set1_epi16(128)), 8);
}

// Bilinear samples of two pixels whose top-left texels are at a and b (both with their
// right and lower neighbours inside the texture). Low 64 bits: the two pixels.
inline __m128i Bilinear2(const std::uint32_t* a, const std::uint32_t* b, std::size_t pitch, std::uint32_t fxA,
                         std::uint32_t fyA, std::uint32_t fxB, std::uint32_t fyB) {
    // Each 64-bit load takes a texel and its right neighbour together, which is why the top-left
    // texel may not lie in the last column or the last row.
    const __m128i zero = _mm_setzero_si128();
    const __m128i aTop = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)), zero);
    const __m128i aBottom =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + pitch)), zero);
    const __m128i bTop = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)), zero);
    const __m128i bBottom =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + pitch)), zero);
    // Packs the two weights as 16-bit lanes A B and doubles them to A A B B. The shuffles then
    // spread the first 32 bits (0x00) over all lanes for pixel a and the second (0x55) for pixel
    // b.
    __m128i fy = _mm_cvtsi32_si128(static_cast<int>(fyA | (fyB << 16)));
    fy = _mm_unpacklo_epi16(fy, fy);
    const __m128i vA = Lerp16(aTop, aBottom, _mm_shuffle_epi32(fy, 0x00));
    const __m128i vB = Lerp16(bTop, bBottom, _mm_shuffle_epi32(fy, 0x55));
    __m128i fx = _mm_cvtsi32_si128(static_cast<int>(fxA | (fxB << 16)));
    fx = _mm_unpacklo_epi16(fx, fx);
    fx = _mm_unpacklo_epi32(fx, fx); // A A A A B B B B
    // After the vertical blend, vA and vB each hold the left texel in the low half and the right
    // one in the high half. Unpacking gathers both left texels and both right texels, so one
    // Lerp16 finishes two pixels.
    const __m128i h = Lerp16(_mm_unpacklo_epi64(vA, vB), _mm_unpackhi_epi64(vA, vB), fx);
    return _mm_packus_epi16(h, h);
}

inline __m128i AlphaOf(__m128i p16) { // broadcasts each pixel's alpha over its lanes
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}
#endif

} // namespace

std::uint32_t SamplePoint(const D3D9TextureView& tex, bool wrapU, bool wrapV, std::int64_t s,
                          std::int64_t t) {
    const std::int64_t half = std::int64_t{1} << 31;
    const std::int64_t i = Address((s + half) >> 32, tex.width, wrapU);
    const std::int64_t j = Address((t + half) >> 32, tex.height, wrapV);
    return Texel(tex, i, j);
}

std::uint32_t SampleLinear(const D3D9TextureView& tex, bool wrapU, bool wrapV, std::int64_t s,
                           std::int64_t t) {
    std::int64_t i, j;
    std::uint32_t fx, fy;
    Split(s, i, fx);
    Split(t, j, fy);
    const std::int64_t i0 = Address(i, tex.width, wrapU);
    const std::int64_t j0 = Address(j, tex.height, wrapV);
    // With both weights 0 the blend would return this texel unchanged, so its neighbours need not
    // be fetched.
    if (fx == 0 && fy == 0) return Texel(tex, i0, j0);
    const std::int64_t i1 = Address(i + 1, tex.width, wrapU);
    const std::int64_t j1 = Address(j + 1, tex.height, wrapV);
    return Bilinear(Texel(tex, i0, j0), Texel(tex, i1, j0), Texel(tex, i0, j1), Texel(tex, i1, j1), fx, fy);
}

// Returns where the samples are, which is either out or a place inside the texture itself. Callers
// must read through the returned pointer, must not write through it, and may not use it once the
// texture's texels change or go away. out still needs room for n pixels, since the walk decides
// which of the two happens.
const std::uint32_t* SampleSpan(const TextureWalk& w, int n, std::uint32_t* out) {
    const D3D9TextureView& tex = *w.texture;
    // A row of texels at one texel per pixel: read the texture in place.
    if (w.ds == kTexelOne && w.dt == 0) {
        std::int64_t i, j;
        bool aligned;
        if (w.linear) {
            std::uint32_t fx, fy;
            Split(w.s, i, fx);
            Split(w.t, j, fy);
            aligned = fx == 0 && fy == 0;
        } else {
            const std::int64_t half = std::int64_t{1} << 31;
            i = (w.s + half) >> 32;
            j = (w.t + half) >> 32;
            aligned = true;
        }
        // The whole run must lie inside one row, as wrapping or clamping would break it up: in a
        // texture 64 wide, i = 60 can serve 4 pixels in place but not 5. A bilinear walk qualifies
        // only when both fractions round to 0, because otherwise texels have to be mixed.
        if (aligned && j >= 0 && j < tex.height && i >= 0 && i + n <= tex.width)
            return tex.bits + static_cast<std::size_t>(j) * tex.pitch + static_cast<std::size_t>(i);
    }
    std::int64_t s = w.s, t = w.t;
    if (!w.linear) {
        for (int k = 0; k < n; ++k, s += w.ds, t += w.dt)
            out[k] = SamplePoint(tex, w.wrapU, w.wrapV, s, t);
        return out;
    }
    // Unsigned limits let one comparison in place reject both ends, as a negative index turns into
    // a huge number. In a texture 64 wide, columns 0..62 pass and 63 does not, since its right
    // neighbour is outside. With a width or height of 1 nothing passes and SampleLinear does all
    // the work.
    const std::uint64_t lastColumn = static_cast<std::uint64_t>(tex.width - 1);
    const std::uint64_t lastRow = static_cast<std::uint64_t>(tex.height - 1);
    const std::size_t pitch = static_cast<std::size_t>(tex.pitch);
    // The texel at the top left of pixel k's 2 x 2, and its weights; false at the edges.
    auto place = [&](std::int64_t ps, std::int64_t pt, const std::uint32_t*& p, std::uint32_t& fx,
                     std::uint32_t& fy) {
        std::int64_t i, j;
        Split(ps, i, fx);
        Split(pt, j, fy);
        if (static_cast<std::uint64_t>(i) >= lastColumn || static_cast<std::uint64_t>(j) >= lastRow)
            return false;
        p = tex.bits + static_cast<std::size_t>(j) * pitch + static_cast<std::size_t>(i);
        return true;
    };
    int k = 0;
#if defined(__SSE2__)
    // Two pixels are done together only if both have their 2 x 2 inside. When one is at an edge
    // both go through SampleLinear, which addresses each texel separately.
    for (; k + 2 <= n; k += 2, s += 2 * w.ds, t += 2 * w.dt) {
        const std::uint32_t *a, *b;
        std::uint32_t fxA, fyA, fxB, fyB;
        const bool insideA = place(s, t, a, fxA, fyA);
        const bool insideB = place(s + w.ds, t + w.dt, b, fxB, fyB);
        if (insideA && insideB) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), Bilinear2(a, b, pitch, fxA, fyA, fxB, fyB));
        } else {
            out[k] = SampleLinear(tex, w.wrapU, w.wrapV, s, t);
            out[k + 1] = SampleLinear(tex, w.wrapU, w.wrapV, s + w.ds, t + w.dt);
        }
    }
#endif
    // Takes the last pixel of an odd count, or the whole span in a build without SSE2.
    for (; k < n; ++k, s += w.ds, t += w.dt) {
        const std::uint32_t* p;
        std::uint32_t fx, fy;
        out[k] = place(s, t, p, fx, fy) ? Bilinear(p[0], p[1], p[pitch], p[pitch + 1], fx, fy)
                                        : SampleLinear(tex, w.wrapU, w.wrapV, s, t);
    }
    return out;
}

// out may be the same array as src, which SampleBlendSpan relies on: each group is loaded before
// it is stored at the same index.
void ModulateSpan(const std::uint32_t* src, std::uint32_t color, int n, std::uint32_t* out) {
    int k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i c = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), zero);
    for (; k + 4 <= n; k += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        const __m128i lo = Mul255x8(_mm_unpacklo_epi8(s, zero), c);
        const __m128i hi = Mul255x8(_mm_unpackhi_epi8(s, zero), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; k < n; ++k)
        out[k] = D3D9Pixel::Modulate(src[k], color);
}

// Works out once, for a walk along a row, which texel columns it touches and each pixel's place
// and weight among them. The result then serves the rows that share s and ds. False means c is not
// ready and the caller has to sample in another way.
bool PrepareColumns(std::int64_t s, std::int64_t ds, int n, LinearColumns& c) {
    if (n <= 0) return false;
    std::int64_t i, last;
    std::uint32_t f;
    Split(s, i, f);
    Split(s + (n - 1) * ds, last, f);
    // The walk is straight, so its ends hold the lowest and highest column.
    const std::int64_t lowest = std::min(i, last);
    // The highest column also needs its right neighbour, hence the first + 1, and the second makes
    // the range inclusive. A walk over columns 3 to 10 gives 11 - 3 + 1 = 9 columns, 3 to 11.
    const std::int64_t count = std::max(i, last) + 1 - lowest + 1;
    // BlendRows blends each column in the range, used or not, so a walk that skips over most
    // texels is turned down. With n = 10 the limit is 56 columns. The test also comes before the
    // vectors are resized, so a refusal leaves c as it was.
    if (count > 4 * static_cast<std::int64_t>(n) + 16) return false;
    c.first = lowest;
    c.count = static_cast<int>(count);
    c.offset.resize(static_cast<std::size_t>(n));
    c.weight.resize(static_cast<std::size_t>(n) * 4);
    for (int k = 0; k < n; ++k, s += ds) {
        Split(s, i, f);
        // Offsets count from the lowest column, so they are never negative, even when the walk
        // runs backwards or starts left of the texture.
        c.offset[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(i - lowest);
        const auto w = static_cast<std::uint16_t>(f);
        std::uint16_t* lanes = &c.weight[static_cast<std::size_t>(k) * 4];
        // The weight is stored once per channel, so that the vector loops can load it straight
        // into the 16-bit lanes of a pixel.
        lanes[0] = lanes[1] = lanes[2] = lanes[3] = w;
    }
    return true;
}

namespace {

#if defined(__SSE2__)
// Two pixels of a blended row, 16-bit lanes: offsets k and k + 1 of the columns.
inline __m128i LinearPair(const std::uint16_t* row, const LinearColumns& c, int k) {
    // Each load reads eight lanes: the texel at the offset and its right neighbour. The extra
    // column counted by PrepareColumns keeps this inside the row for the rightmost pixel. The
    // unpacks then put the left texels in one register and the right ones in the other.
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * c.offset[k]));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * c.offset[k + 1]));
    const __m128i f =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(&c.weight[static_cast<std::size_t>(k) * 4]));
    return Lerp16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b), f);
}
#endif

inline std::uint32_t LinearPixel(const std::uint16_t* row, const LinearColumns& c, int k) {
    const std::uint16_t* p = row + 4 * c.offset[static_cast<std::size_t>(k)];
    // The same sum and rounding as Lerp16, so that the pixels left over at the end of a row match
    // those done in vectors.
    const std::uint32_t f = c.weight[static_cast<std::size_t>(k) * 4];
    std::uint32_t out = 0;
    for (int lane = 0; lane < 4; ++lane)
        out |= ((p[lane] * (256 - f) + p[lane + 4] * f + 128) >> 8) << (8 * lane);
    return out;
}

} // namespace

namespace {

// The AVX-512 level needs all three features together; lacking one, the processor falls to AVX2.
// Levels are compared with >= and std::min elsewhere, so the values of Loops must rise with the
// width. Sse2 is also the answer in builds without these checks, where the scalar loops may do all
// the work.
Loops DetectLoops() {
#if defined(BW_AVX2_LOOPS)
    __builtin_cpu_init(); // may run before the library's own start-up code
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl"))
        return Loops::Avx512;
    if (__builtin_cpu_supports("avx2")) return Loops::Avx2;
#endif
    return Loops::Sse2;
}

// Must stay above gLoops: variables of one source file are initialised in the order they are
// written, and gLoops starts from this value.
const Loops kWidest = DetectLoops();
// Read by every span on every render thread; relaxed, as it only changes between frames.
std::atomic<Loops> gLoops{kWidest};

[[maybe_unused]] inline Loops Level() {
    return gLoops.load(std::memory_order_relaxed);
}

#if defined(BW_AVX2_LOOPS)
// Where the processor has AVX-512, the call does the whole span.
#define BW_WIDEST(call)                                                                                      \
    if (Level() == Loops::Avx512) {                                                                          \
        call;                                                                                                \
        return;                                                                                              \
    }
#else
// Expands to nothing here, so control falls through to the narrower loops. In the other build the
// macro contains a return, so it can be used only in functions that return void.
#define BW_WIDEST(call)
#endif

#if defined(BW_AVX2_LOOPS)
// At least, not equal: with AVX-512 in use the AVX2 loops still serve functions that have no wider
// form, such as BlendRows and LinearRow.
inline bool HasAvx2() {
    return Level() >= Loops::Avx2;
}

// Lets the compiler emit AVX2 in these functions alone, while the rest of the file keeps its lower
// target. They may be called only after the level has been checked, or an older processor stops on
// an illegal instruction.
#define BW_AVX2 __attribute__((target("avx2")))

// This and Lerp16x16 must round exactly as Mul255x8 and Lerp16 do, because the start of a span
// goes through the wide loops and its end through the narrow ones, and a difference would show as
// a step in the picture.
BW_AVX2 inline __m256i Mul255x16(__m256i a, __m256i b) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(0x0101));
}

BW_AVX2 inline __m256i Lerp16x16(__m256i p, __m256i q, __m256i f) {
    const __m256i t =
        _mm256_add_epi16(_mm256_slli_epi16(p, 8), _mm256_mullo_epi16(_mm256_sub_epi16(q, p), f));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_set1_epi16(128)), 8);
}

BW_AVX2 inline __m256i AlphaOf16(__m256i p) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(p, _MM_SHUFFLE(3, 3, 3, 3)),
                                  _MM_SHUFFLE(3, 3, 3, 3));
}

// Four pixels in 16-bit lanes.
BW_AVX2 inline __m256i Widen(const std::uint32_t* p) {
    // Unlike a 256-bit unpack, which works in each half apart, this conversion keeps the four
    // pixels in order. It reads 16 bytes, so four texels must be there.
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The two texels of each of the pixels k .. k + 3 of a blended row: left ones in p, right
// ones in q, 16-bit lanes in pixel order.
BW_AVX2 inline void Neighbours(const std::uint16_t* row, const LinearColumns& c, int k, __m256i& p,
                               __m256i& q) {
    auto texels = [&](int i) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * c.offset[i]));
    };
    const __m128i a = texels(k), b = texels(k + 1), d = texels(k + 2), e = texels(k + 3);
    // _mm256_set_m128i takes the high half first, so pixels k + 2 and k + 3 are named before k and
    // k + 1.
    p = _mm256_set_m128i(_mm_unpacklo_epi64(d, e), _mm_unpacklo_epi64(a, b));
    q = _mm256_set_m128i(_mm_unpackhi_epi64(d, e), _mm_unpackhi_epi64(a, b));
}

BW_AVX2 inline __m256i Weights(const LinearColumns& c, int k) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&c.weight[static_cast<std::size_t>(k) * 4]));
}

// Eight pixels of a blended row in 16-bit lanes, blended into dst (see LinearRow); returns
// how many pixels it did.
BW_AVX2 int LinearRowWide(std::uint32_t* dst, const std::uint16_t* row, const LinearColumns& c, int n,
                          std::uint32_t color, RowBlend blend) {
    // A white tint multiplies by 255 / 255, which Mul255 returns unchanged, so the step can be
    // left out without altering a pixel.
    const bool modulate = color != 0xFFFFFFFFu;
    const __m256i tint = _mm256_cvtepu8_epi16(_mm_set1_epi32(static_cast<int>(color)));
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256();
    int k = 0;
    // Clear texels are skipped only for Over and Add. Copy and CopyOpaque still have to store
    // them, as they replace the target with clear or opaque black pixels.
    for (; k + 8 <= n; k += 8) {
        __m256i p0, q0, p1, q1;
        Neighbours(row, c, k, p0, q0);
        Neighbours(row, c, k + 4, p1, q1);
        // Clear texels blend to clear pixels, which leave the target as it is.
        if ((blend == RowBlend::Over || blend == RowBlend::Add) &&
            _mm256_testz_si256(_mm256_or_si256(_mm256_or_si256(p0, q0), _mm256_or_si256(p1, q1)),
                               _mm256_set1_epi8(-1)))
            continue;
        __m256i lo = Lerp16x16(p0, q0, Weights(c, k)), hi = Lerp16x16(p1, q1, Weights(c, k + 4));
        if (modulate) {
            lo = Mul255x16(lo, tint);
            hi = Mul255x16(hi, tint);
        }
        // packus works within each half: the pixels are put back in order.
        const __m256i s = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), _MM_SHUFFLE(3, 1, 2, 0));
        __m256i* d = reinterpret_cast<__m256i*>(dst + k);
        switch (blend) {
        case RowBlend::Copy:
            _mm256_storeu_si256(d, s);
            break;
        case RowBlend::CopyOpaque:
            _mm256_storeu_si256(d, _mm256_or_si256(s, alphaMask));
            break;
        case RowBlend::Add:
            _mm256_storeu_si256(d, _mm256_adds_epu8(s, _mm256_loadu_si256(d)));
            break;
        case RowBlend::Over: {
            const __m256i alpha = _mm256_and_si256(s, alphaMask);
            // If all eight alphas are 255, nothing of the target remains and the pixels are stored
            // without reading it. The second test catches pixels that are clear only after the
            // tint, for instance when color is 0, which the test on the texels above cannot see.
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alphaMask)) == -1) {
                _mm256_storeu_si256(d, s);
            } else if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(s, zero)) != -1) {

                // The alphas come from lo and hi, which still hold pixels k to k + 3 and k + 4 to
                // k + 7 in order, matching the two Widen loads. The pack below then mixes the
                // halves again, so it needs the same permutation as s.
                const __m256i dlo = Mul255x16(Widen(dst + k), _mm256_sub_epi16(full, AlphaOf16(lo)));
                const __m256i dhi = Mul255x16(Widen(dst + k + 4), _mm256_sub_epi16(full, AlphaOf16(hi)));
                const __m256i scaled =
                    _mm256_permute4x64_epi64(_mm256_packus_epi16(dlo, dhi), _MM_SHUFFLE(3, 1, 2, 0));
                _mm256_storeu_si256(d, _mm256_adds_epu8(s, scaled));
            }
            break;
        }
        }
    }
    return k;
}

// Columns from .. to of a blended row, four at a time, from the texel rows top and bottom
// (see BlendRows); returns the first column it did not do.
BW_AVX2 int BlendColumnsWide(const std::uint32_t* top, const std::uint32_t* bottom, std::int64_t first,
                             int from, int to, std::uint32_t fy, std::uint16_t* row) {
    const __m256i f = _mm256_set1_epi16(static_cast<short>(fy));
    int k = from;
    for (; k + 4 <= to; k += 4) {
        // first may be negative, but BlendRows starts at the first column inside the texture, so
        // the sum is a real index: first = -3 with from = 3 gives texel 0. The limit to keeps the
        // last group of four inside the row.
        const std::size_t i = static_cast<std::size_t>(first + k);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 4 * k),
                            Lerp16x16(Widen(top + i), Widen(bottom + i), f));
    }
    return k;
}
#endif

} // namespace

void BlendRows(const D3D9TextureView& tex, bool wrapU, bool wrapV, std::int64_t t, const LinearColumns& c,
               std::uint16_t* row) {
    std::int64_t j;
    std::uint32_t fy;
    Split(t, j, fy);
    const std::uint32_t* top = tex.bits + static_cast<std::size_t>(Address(j, tex.height, wrapV)) * tex.pitch;
    const std::uint32_t* bottom =
        tex.bits + static_cast<std::size_t>(Address(j + 1, tex.height, wrapV)) * tex.pitch;
    auto one = [&](int k) {
        const std::size_t i = static_cast<std::size_t>(Address(c.first + k, tex.width, wrapU));
        const std::uint32_t p = top[i], q = bottom[i];
        for (int lane = 0; lane < 4; ++lane) {
            const std::uint32_t a = (p >> (8 * lane)) & 0xFF, b = (q >> (8 * lane)) & 0xFF;
            row[4 * k + lane] = static_cast<std::uint16_t>((a * (256 - fy) + b * fy + 128) >> 8);
        }
    };
    // Columns inside the texture take the vector loop; those outside are addressed one by one.
    const int inFrom = static_cast<int>(std::clamp<std::int64_t>(-c.first, 0, c.count));
    const int inTo = static_cast<int>(std::clamp<std::int64_t>(tex.width - c.first, inFrom, c.count));
    int k = 0;
    for (; k < inFrom; ++k)
        one(k);
#if defined(BW_AVX2_LOOPS)
    if (HasAvx2()) k = BlendColumnsWide(top, bottom, c.first, k, inTo, fy, row);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i f = _mm_set1_epi16(static_cast<short>(fy));
    // Goes on from where the AVX2 loop stopped, or from inFrom if that did not run, and so handles
    // a remaining pair of inside columns.
    for (; k + 2 <= inTo; k += 2) {
        const std::size_t i = static_cast<std::size_t>(c.first + k);
        const __m128i p = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + i)), zero);
        const __m128i q =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + i)), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * k), Lerp16(p, q, f));
    }
#endif
    // Takes both the columns right of the texture and an inside one left over by the vector loops;
    // Address leaves the latter as it is.
    for (; k < c.count; ++k)
        one(k);
}

// Second half: blends the columns of BlendRows across by each pixel's weight, tints the result and
// merges it into dst. c must be the one row was made with, and n no larger than the n given to
// PrepareColumns. For Over the source colours count as already multiplied by alpha, since they are
// added whole.
void LinearRow(std::uint32_t* dst, const std::uint16_t* row, const LinearColumns& c, int n,
               std::uint32_t color, RowBlend blend) {
    const bool modulate = color != 0xFFFFFFFFu;
    int k = 0;
#if defined(BW_AVX2_LOOPS)
    if (HasAvx2()) k = LinearRowWide(dst, row, c, n, color, blend);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i tint = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), zero);
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // After the AVX2 loop at most one round is left here: for n = 15 it does 8 pixels, this loop 4
    // and the scalar loop 3.
    for (; k + 4 <= n; k += 4) {
        __m128i lo = LinearPair(row, c, k), hi = LinearPair(row, c, k + 2);
        if (modulate) {
            lo = Mul255x8(lo, tint);
            hi = Mul255x8(hi, tint);
        }
        __m128i* d = reinterpret_cast<__m128i*>(dst + k);
        switch (blend) {
        case RowBlend::Copy:
            _mm_storeu_si128(d, _mm_packus_epi16(lo, hi));
            break;
        case RowBlend::CopyOpaque:
            _mm_storeu_si128(d, _mm_or_si128(_mm_packus_epi16(lo, hi), alphaMask));
            break;
        case RowBlend::Add:
            _mm_storeu_si128(d, _mm_adds_epu8(_mm_packus_epi16(lo, hi), _mm_loadu_si128(d)));
            break;
        case RowBlend::Over: {
            const __m128i s = _mm_packus_epi16(lo, hi);
            const __m128i alpha = _mm_and_si128(s, alphaMask);
            // The same two shortcuts as in LinearRowWide, on four pixels: all opaque are stored
            // without reading the target, all clear leave it alone, and a mix takes the full sum.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask)) == 0xFFFF) {
                _mm_storeu_si128(d, s);
            } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) != 0xFFFF) {
                const __m128i v = _mm_loadu_si128(d);
                const __m128i dlo = Mul255x8(_mm_unpacklo_epi8(v, zero), _mm_sub_epi16(full, AlphaOf(lo)));
                const __m128i dhi = Mul255x8(_mm_unpackhi_epi8(v, zero), _mm_sub_epi16(full, AlphaOf(hi)));
                _mm_storeu_si128(d, _mm_adds_epu8(s, _mm_packus_epi16(dlo, dhi)));
            }
            break;
        }
        }
    }
#endif
    for (; k < n; ++k) {
        std::uint32_t p = LinearPixel(row, c, k);
        if (modulate) p = D3D9Pixel::Modulate(p, color);
        switch (blend) {
        case RowBlend::Copy:
            dst[k] = p;
            break;
        case RowBlend::CopyOpaque:
            dst[k] = p | 0xFF000000u;
            break;
        case RowBlend::Add:
            dst[k] = D3D9Pixel::AddSaturate(p, dst[k]);
            break;
        case RowBlend::Over:
            OverPixel(dst + k, p);
            break;
        }
    }
}

void FillSpan(std::uint32_t* dst, std::uint32_t color, int n) {
    // A negative n must not go further, as std::fill would be given an end before its start.
    if (n <= 0) return;
    BW_WIDEST(Avx512::Fill(dst, color, n))
    int k = 0;
#if defined(__SSE2__)
    // The compiler's own loop stores one pixel at a time.
    const __m128i c = _mm_set1_epi32(static_cast<int>(color));
    for (; k + 4 <= n; k += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), c);
#endif
    std::fill(dst + k, dst + n, color);
}

#if defined(BW_AVX2_LOOPS)
namespace {

// Each pixel's bytes 0 and 2 (blue, red) and bytes 1 and 3 (green, alpha) in the 16-bit
// lanes of its 32 bits, and back: no widening, so eight pixels take one register.
BW_AVX2 inline __m256i EvenBytes(__m256i p) {
    return _mm256_and_si256(p, _mm256_set1_epi32(0x00FF00FF));
}
BW_AVX2 inline __m256i OddBytes(__m256i p) {
    return _mm256_srli_epi16(p, 8);
}
BW_AVX2 inline __m256i Rejoin(__m256i even, __m256i odd) {
    // Both inputs must be 0..255 in each lane, as Mul255x16 leaves them; a larger even value would
    // run into the odd byte.
    return _mm256_or_si256(even, _mm256_slli_epi16(odd, 8));
}

// dst = s + d * (255 - alpha of s), eight pixels.
BW_AVX2 inline __m256i Over8(__m256i s, __m256i d) {
    // The alpha byte of each pixel in both of its 16-bit lanes.
    const __m256i alpha =
        _mm256_shuffle_epi8(s, _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, 3,
                                                -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1));
    // A source alpha of 128 gives 127 here: a target channel of 200 then keeps 100, and a source
    // channel of 64 makes it 164. The sum saturates, so a source colour brighter than its alpha
    // allows stops at 255 and does not wrap.
    const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(255), alpha);
    const __m256i scaled = Rejoin(Mul255x16(EvenBytes(d), inv), Mul255x16(OddBytes(d), inv));
    return _mm256_adds_epu8(s, scaled);
}

// Each returns how many pixels it did; the caller's loops do the rest.
BW_AVX2 int CopyOpaqueWide(std::uint32_t* dst, const std::uint32_t* src, int n) {
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k), _mm256_or_si256(s, alpha));
    }
    return k;
}

// Inlined where the rows of a rectangle are blended, so that the constants are set up once.
BW_AVX2 inline __attribute__((always_inline)) int OverWideRow(std::uint32_t* dst, const std::uint32_t* src,
                                                              int n) {
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int k = 0;
    // Eight pixels at a time: all opaque are stored, all clear skipped, others blended.
    for (; k + 8 <= n; k += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k));
        __m256i* d = reinterpret_cast<__m256i*>(dst + k);
        // testc is true when no bit of alphaMask is missing from s, that is when all eight alphas
        // are 255. testz of s with itself is true only when each bit is 0, so a pixel with alpha 0
        // but some colour is still blended and adds its colour.
        if (_mm256_testc_si256(s, alphaMask)) {
            _mm256_storeu_si256(d, s);
        } else if (!_mm256_testz_si256(s, s)) {
            _mm256_storeu_si256(d, Over8(s, _mm256_loadu_si256(d)));
        }
    }
    return k;
}

BW_AVX2 inline __attribute__((always_inline)) int
ModulateOverWideRow(std::uint32_t* dst, const std::uint32_t* src, std::uint32_t color, int n) {
    const __m256i tint = _mm256_set1_epi32(static_cast<int>(color));
    const __m256i tintEven = EvenBytes(tint), tintOdd = OddBytes(tint);
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k));
        // Tested before the tint, since clear pixels stay clear under any colour. There is no
        // opaque shortcut as in OverWideRow, because the tint may lower the alpha; an opaque
        // result still comes out right, with a factor of 0 on the target.
        if (_mm256_testz_si256(s, s)) continue;
        const __m256i tinted = Rejoin(Mul255x16(EvenBytes(s), tintEven), Mul255x16(OddBytes(s), tintOdd));
        __m256i* d = reinterpret_cast<__m256i*>(dst + k);
        _mm256_storeu_si256(d, Over8(tinted, _mm256_loadu_si256(d)));
    }
    return k;
}

BW_AVX2 int OverWide(std::uint32_t* dst, const std::uint32_t* src, int n) {
    return OverWideRow(dst, src, n);
}

BW_AVX2 int ModulateOverWide(std::uint32_t* dst, const std::uint32_t* src, std::uint32_t color, int n) {
    return ModulateOverWideRow(dst, src, color, n);
}

BW_AVX2 int OverColorWide(std::uint32_t* dst, std::uint32_t color, std::uint32_t inv, int n) {
    const __m256i c = _mm256_set1_epi32(static_cast<int>(color));
    // The whole span has one alpha, so a single factor serves all the lanes and no shuffle is
    // needed per pixel.
    const __m256i factor = _mm256_set1_epi16(static_cast<short>(inv));
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        __m256i* d = reinterpret_cast<__m256i*>(dst + k);
        const __m256i v = _mm256_loadu_si256(d);
        _mm256_storeu_si256(
            d, _mm256_adds_epu8(c, Rejoin(Mul255x16(EvenBytes(v), factor), Mul255x16(OddBytes(v), factor))));
    }
    return k;
}

BW_AVX2 int AddWide(std::uint32_t* dst, const std::uint32_t* src, int n) {
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k));
        __m256i* d = reinterpret_cast<__m256i*>(dst + k);
        _mm256_storeu_si256(d, _mm256_adds_epu8(s, _mm256_loadu_si256(d)));
    }
    return k;
}

// The coordinates of pixels 0 1 4 5 (first) and 2 3 6 7 (second) of a walk, each plus the
// half of 1/256 texel that Split rounds with.
BW_AVX2 inline void WalkLanes(std::int64_t start, std::int64_t step, __m256i& first, __m256i& second) {
    const __m256i one = _mm256_set1_epi64x(step), two = _mm256_add_epi64(one, one);
    const __m256i four = _mm256_add_epi64(two, two);
    // The masks let one step through in lanes 1 and 3 and four steps in lanes 2 and 3, which gives
    // 0, 1, 4 and 5 steps. This order suits the shuffles below: they work in each 128-bit half
    // apart, so the low half joins 0 1 with 2 3, and the high half 4 5 with 6 7.
    const __m256i at =
        _mm256_add_epi64(_mm256_set1_epi64x(start + (std::int64_t{1} << 23)),
                         _mm256_add_epi64(_mm256_and_si256(one, _mm256_setr_epi64x(0, -1, 0, -1)),
                                          _mm256_and_si256(four, _mm256_setr_epi64x(0, 0, -1, -1))));
    first = at;
    second = _mm256_add_epi64(at, two);
}

// The low and the high 32 bits of the 64-bit lanes of a (0 1 | 4 5) and b (2 3 | 6 7), in
// the order 0 .. 7.
BW_AVX2 inline __m256i LowHalves(__m256i a, __m256i b) {
    return _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}
BW_AVX2 inline __m256i HighHalves(__m256i a, __m256i b) {
    return _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}

// Along one axis: the first texel of each pixel's pair, and the weight f of the second.
// Clamped (last: the size - 2), the pair is kept inside the texture: a pixel before the
// first texel weighs only the first, one past the last only the last, which is what
// clamping both of its texels gives. Wrapped (mask: the size - 1, a power of two), second
// is the other texel, which lies next to the first except across the seam.
BW_AVX2 inline __m256i PairAlong(__m256i i, __m256i& f, bool wrap, __m256i last, __m256i mask,
                                 __m256i& second) {
    if (wrap) {
        // Subtracting -1 adds one. In a size of 8, i = 7 gives first = 7 and second = 0, while i =
        // -1 gives 7 and 0 as well. The weight is left as it is.
        second = _mm256_and_si256(_mm256_sub_epi32(i, _mm256_set1_epi32(-1)), mask);
        return _mm256_and_si256(i, mask);
    }
    // With a size of 8, last is 6. An i of -2 becomes pair 0, 1 with weight 0, so only texel 0
    // counts. An i of 6 keeps its weight on pair 6, 7. An i of 7 or more becomes pair 6, 7 with
    // weight 256, so only texel 7 counts. The pair can therefore be read in one load.
    const __m256i first = _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), last);
    const __m256i kept = _mm256_cmpeq_epi32(first, i);
    const __m256i after = _mm256_cmpgt_epi32(i, last);
    f = _mm256_or_si256(_mm256_and_si256(kept, f), _mm256_and_si256(after, _mm256_set1_epi32(256)));
    second = _mm256_sub_epi32(first, _mm256_set1_epi32(-1));
    return first;
}

// Lerp16x16 exactly, with f in 0..256: p + ((q - p) * f + 128) >> 8, the product rounded
// by mulhrs as ((q - p) * 128 * f + 2^14) >> 15.
BW_AVX2 inline __m256i LerpRounded(__m256i p, __m256i q, __m256i f) {
    // The difference times 128 is at most 32640 either way and fits a signed lane. With p = 200, q
    // = 100, f = 128 the product rounds to -50 and gives 150, as Lerp16 does. A weight of 256
    // gives exactly q, which the clamped end of PairAlong needs.
    return _mm256_add_epi16(p, _mm256_mulhrs_epi16(_mm256_slli_epi16(_mm256_sub_epi16(q, p), 7), f));
}

// Blue and red (br), green and alpha (ga) of eight pixels, each channel in a 16-bit lane.
BW_AVX2 inline void SplitChannels(__m256i p, __m256i& br, __m256i& ga) {
    const __m256i low = _mm256_set1_epi32(0x00FF00FF);
    br = _mm256_and_si256(p, low);
    ga = _mm256_and_si256(_mm256_srli_epi16(p, 8), low);
}

// The texel pairs at four indices, as four 64-bit lanes.
BW_AVX2 inline __m256i Pairs(const std::uint32_t* bits, std::int32_t a, std::int32_t b, std::int32_t c,
                             std::int32_t d) {
    // Each index brings in its texel and the one to its right, so the index may not be the last of
    // the texture. The double types serve only to place 64 bits in the upper half; no arithmetic
    // touches them.
    auto two = [](const std::uint32_t* p, const std::uint32_t* q) {
        return _mm_castpd_si128(
            _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))),
                         reinterpret_cast<const double*>(q)));
    };
    return _mm256_set_m128i(two(bits + c, bits + d), two(bits + a, bits + b));
}

// Bilinear samples along an affine walk, eight pixels at a time, modulated and blended into
// dst in the same pass. The walk's 32.32 coordinates step exactly as SampleSpan's do. Each
// pixel's texels are fetched in pairs along the rows and split into channels in 16-bit
// lanes, where every pixel's weights lie in its own two lanes.
template <RowBlend kBlend, bool kModulate>
BW_AVX2 void AffineLoop(std::uint32_t* dst, const TextureWalk& w, int n, std::uint32_t color) {
    // Locals, as the stores into dst could otherwise alias them.
    const D3D9TextureView tex = *w.texture;
    const bool wrapU = w.wrapU, wrapV = w.wrapV;
    const std::int64_t s0 = w.s, t0 = w.t, ds = w.ds, dt = w.dt;
    __m256i sA, sB, tA, tB;
    WalkLanes(s0, ds, sA, sB);
    WalkLanes(t0, dt, tA, tB);
    // These are whole-number steps, so no error builds up: pixel k lies at exactly s0 + k * ds.
    // The one by one sampling below works its coordinates out that way, so the two agree.
    const __m256i sStep = _mm256_set1_epi64x(8 * ds), tStep = _mm256_set1_epi64x(8 * dt);
    const __m256i lastU = _mm256_set1_epi32(tex.width - 2), lastV = _mm256_set1_epi32(tex.height - 2);
    const __m256i maskU = _mm256_set1_epi32(tex.width - 1), maskV = _mm256_set1_epi32(tex.height - 1);
    const __m256i pitch = _mm256_set1_epi32(tex.pitch);
    const __m256i tintBR = _mm256_set1_epi32(static_cast<int>(color & 0x00FF00FFu));
    const __m256i tintGA = _mm256_set1_epi32(static_cast<int>((color >> 8) & 0x00FF00FFu));
    // Copies the upper 16-bit lane of each pixel in ga, its alpha, into both lanes, so that one
    // factor reaches blue and red as well as green and alpha.
    const __m256i alphas = _mm256_setr_epi8(2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15, 2, 3, 2,
                                            3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15);
    const __m256i order = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // The target's cache lines are asked for while the first samples are worked out.
    for (int k = 0; k < n; k += 16)
        _mm_prefetch(reinterpret_cast<const char*>(dst + k), _MM_HINT_T0);
    for (int k = 0; k < n; k += 8) {
        // The low 32 bits are the fraction, and its top eight bits are the weight of Split, as
        // WalkLanes has already added the rounding half. The high 32 bits, taken below, are the
        // texel index.
        __m256i fx = _mm256_srli_epi32(LowHalves(sA, sB), 24), fy = _mm256_srli_epi32(LowHalves(tA, tB), 24);
        __m256i c1, r1;
        const __m256i c0 = PairAlong(HighHalves(sA, sB), fx, wrapU, lastU, maskU, c1);
        const __m256i r0 = PairAlong(HighHalves(tA, tB), fy, wrapV, lastV, maskV, r1);
        // The walk moves on before any sampling, so that the continue for clear texels further
        // down leaves it at the next eight pixels.
        sA = _mm256_add_epi64(sA, sStep);
        sB = _mm256_add_epi64(sB, sStep);
        tA = _mm256_add_epi64(tA, tStep);
        tB = _mm256_add_epi64(tB, tStep);
        const int count = std::min(8, n - k);
        // Marks the lanes that belong to the span: with n = 13 the second round has count = 5, and
        // lanes 0 to 4 are set. The later ones are worked out but neither read from the target nor
        // stored.
        const __m256i inSpan = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), order);
        __m256i br, ga;
        // When a pair starts in the last column, its second texel is at the start of the row and
        // one 64-bit load cannot fetch both. Only lanes inside the span count for this test. The
        // rows need no such case, as the upper and the lower one are addressed apart.
        if (wrapU && !_mm256_testz_si256(_mm256_cmpeq_epi32(c0, maskU), inSpan)) {
            // A pair across the seam: these pixels are sampled one by one.
            alignas(32) std::uint32_t one[8] = {};
            for (int l = 0; l < count; ++l)
                one[l] = SampleLinear(tex, wrapU, wrapV, s0 + (k + l) * ds, t0 + (k + l) * dt);
            SplitChannels(_mm256_load_si256(reinterpret_cast<const __m256i*>(one)), br, ga);
        } else {
            // Each pixel's pair in the upper and the lower row, 64 bits at once: pixels 0 1 4 5
            // and 2 3 6 7, as LowHalves and HighHalves take them.
            // Pixels past the span may still lie on the seam: their pair is read inside the row.
            const __m256i column = wrapU ? _mm256_min_epi32(c0, lastU) : c0;
            // Indices in pixel order, as row * pitch + column. The product is taken in 32 bits,
            // which is enough because AffineFits limits pitch * height to INT32_MAX.
            alignas(32) std::int32_t upper[8], lower[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(upper),
                               _mm256_add_epi32(_mm256_mullo_epi32(r0, pitch), column));
            _mm256_store_si256(reinterpret_cast<__m256i*>(lower),
                               _mm256_add_epi32(_mm256_mullo_epi32(r1, pitch), column));
            const __m256i u0 = Pairs(tex.bits, upper[0], upper[1], upper[4], upper[5]);
            const __m256i u1 = Pairs(tex.bits, upper[2], upper[3], upper[6], upper[7]);
            const __m256i l0 = Pairs(tex.bits, lower[0], lower[1], lower[4], lower[5]);
            const __m256i l1 = Pairs(tex.bits, lower[2], lower[3], lower[6], lower[7]);
            // Clear texels sample clear, which leaves the target as it is.
            if constexpr (kBlend == RowBlend::Over || kBlend == RowBlend::Add) {
                const __m256i any = _mm256_or_si256(_mm256_or_si256(u0, u1), _mm256_or_si256(l0, l1));
                if (_mm256_testz_si256(any, any)) continue;
            }
            // Puts each pixel's weight in both of its 16-bit lanes, one for each channel held
            // there. Weights go up to 256, so they would not fit in bytes.
            const __m256i wy = _mm256_or_si256(fy, _mm256_slli_epi32(fy, 16));
            const __m256i wx = _mm256_or_si256(fx, _mm256_slli_epi32(fx, 16));
            __m256i br00, ga00, br10, ga10, br01, ga01, br11, ga11;
            // The low half of a pair is its left texel and the high half its right one. Taking the
            // halves of both registers also brings the pixels from 0 1 4 5 and 2 3 6 7 back to the
            // order 0 to 7, which the weights are in.
            SplitChannels(LowHalves(u0, u1), br00, ga00);
            SplitChannels(HighHalves(u0, u1), br10, ga10);
            SplitChannels(LowHalves(l0, l1), br01, ga01);
            SplitChannels(HighHalves(l0, l1), br11, ga11);
            // Down by wy and then across by wx, the order of Bilinear, so that the rounding agrees
            // with SampleLinear at the seam.
            br = LerpRounded(LerpRounded(br00, br01, wy), LerpRounded(br10, br11, wy), wx);
            ga = LerpRounded(LerpRounded(ga00, ga01, wy), LerpRounded(ga10, ga11, wy), wx);
        }
        if constexpr (kModulate) {
            br = Mul255x16(br, tintBR);
            ga = Mul255x16(ga, tintGA);
        }
        const __m256i sample = _mm256_or_si256(br, _mm256_slli_epi16(ga, 8));
        std::uint32_t* at = dst + k;
        // The target is read only for Over and Add; the copies do not use this value. In a short
        // last round the masked load touches only the pixels of the span, so dst need not have
        // eight pixels left.
        __m256i target = sample;
        if constexpr (kBlend == RowBlend::Over || kBlend == RowBlend::Add)
            target = count == 8 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at))
                                : _mm256_maskload_epi32(reinterpret_cast<const int*>(at), inSpan);
        __m256i out;
        if constexpr (kBlend == RowBlend::Copy) {
            out = sample;
        } else if constexpr (kBlend == RowBlend::CopyOpaque) {
            out = _mm256_or_si256(sample, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
        } else if constexpr (kBlend == RowBlend::Add) {
            out = _mm256_adds_epu8(sample, target);
        } else {
            // ga has been tinted by now, so the tint's alpha also decides how much of the target
            // stays: an opaque texel under a tint alpha of 128 lets 127 / 255 of it through.
            const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(255), _mm256_shuffle_epi8(ga, alphas));
            __m256i dbr, dga;
            SplitChannels(target, dbr, dga);
            const __m256i kept =
                _mm256_or_si256(Mul255x16(dbr, inverse), _mm256_slli_epi16(Mul255x16(dga, inverse), 8));
            out = _mm256_adds_epu8(sample, kept);
        }
        // A short last round must leave the pixels after the span alone, so it stores through the
        // mask.
        if (count == 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), out);
        else
            _mm256_maskstore_epi32(reinterpret_cast<int*>(at), inSpan, out);
    }
}

// Whether the fused affine loops take a walk: bilinear, both sizes at least 2, wrapped
// sizes powers of two, texel indices within 32 bits. A plain row of texels is read in
// place by SampleSpan instead.
bool AffineFits(const TextureWalk& w) {
    const D3D9TextureView& tex = *w.texture;
    const bool powerU = (tex.width & (tex.width - 1)) == 0, powerV = (tex.height & (tex.height - 1)) == 0;
    // Each condition guards a step of AffineLoop: a size of 1 would make the last pair start at
    // -1, a wrapped size is applied as a bit mask, and texel indices are multiplied in 32-bit
    // lanes. The product here is taken in 64 bits so that the test itself cannot overflow.
    return w.linear && tex.width >= 2 && tex.height >= 2 && (!w.wrapU || powerU) && (!w.wrapV || powerV) &&
           !(w.ds == kTexelOne && w.dt == 0) && std::int64_t{tex.pitch} * tex.height <= INT32_MAX;
}

// Turns the tint test into a template argument, and AffineWide does the same for the blend, so
// that both are decided once per span and not in each round of eight.
template <RowBlend kBlend>
BW_AVX2 void AffineBlend(std::uint32_t* dst, const TextureWalk& w, int n, std::uint32_t color) {
    if (color != 0xFFFFFFFFu)
        AffineLoop<kBlend, true>(dst, w, n, color);
    else
        AffineLoop<kBlend, false>(dst, w, n, color);
}

// The affine bilinear loops for a walk that AffineFits.
BW_AVX2 void AffineWide(std::uint32_t* dst, const TextureWalk& w, int n, std::uint32_t color,
                        RowBlend blend) {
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
}

} // namespace
// Gives the number of pixels the AVX2 loop did, or 0 when that level is off, so that the caller's
// narrower loops can start at the result either way.
#define BW_WIDE(call) (HasAvx2() ? (call) : 0)
#else
#define BW_WIDE(call) 0
#endif

Loops WidestLoops() {
    return kWidest;
}

// Asking for more than the processor has gives its widest level instead, so no loop runs that it
// cannot execute. The former level is returned, for a caller that wants to put it back.
Loops UseLoops(Loops loops) {
    return gLoops.exchange(std::min(loops, kWidest), std::memory_order_relaxed);
}

void CopySpan(std::uint32_t* dst, const std::uint32_t* src, int n, bool opaque) {
    if (!opaque) {
        // n must not be negative, as the cast would turn it into a huge size, and memcpy requires
        // that dst and src do not overlap.
        std::memcpy(dst, src, static_cast<std::size_t>(n) * 4);
        return;
    }
    BW_WIDEST(Avx512::CopyOpaque(dst, src, n))
    int k = BW_WIDE(CopyOpaqueWide(dst, src, n));
    if (k == n) return;
#if defined(__SSE2__)
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; k + 4 <= n; k += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), _mm_or_si128(s, alpha));
    }
#endif
    for (; k < n; ++k)
        dst[k] = src[k] | 0xFF000000u;
}

#if defined(__SSE2__)
namespace {

// dst = s + d * (255 - alpha of s), four pixels.
inline __m128i Over4(__m128i s, __m128i d) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    // Widening to 16-bit lanes makes room for the products; the low and high pixel pairs are
    // blended apart and packed again at the end.
    const __m128i slo = _mm_unpacklo_epi8(s, zero);
    const __m128i shi = _mm_unpackhi_epi8(s, zero);
    const __m128i lo = Mul255x8(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, AlphaOf(slo)));
    const __m128i hi = Mul255x8(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, AlphaOf(shi)));
    return _mm_adds_epu8(s, _mm_packus_epi16(lo, hi));
}

} // namespace
#endif

namespace {

// The pixels of OverSpan from k on, without the AVX2 loops.
void OverFrom(std::uint32_t* dst, const std::uint32_t* src, int n, int k) {
#if defined(__SSE2__)
    // Eight pixels at a time: all opaque are stored, all clear skipped, others blended.
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; k + 8 <= n; k += 8) {
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k + 4));
        __m128i* d0 = reinterpret_cast<__m128i*>(dst + k);
        __m128i* d1 = reinterpret_cast<__m128i*>(dst + k + 4);
        // The two registers are joined so that one test covers eight pixels: an alpha byte is 255
        // after the and only if it is 255 in both, and below, the or is zero only if both are.
        const __m128i alpha = _mm_and_si128(_mm_and_si128(s0, s1), alphaMask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask)) == 0xFFFF) {
            _mm_storeu_si128(d0, s0);
            _mm_storeu_si128(d1, s1);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(s0, s1), zero)) == 0xFFFF) continue;
        _mm_storeu_si128(d0, Over4(s0, _mm_loadu_si128(d0)));
        _mm_storeu_si128(d1, Over4(s1, _mm_loadu_si128(d1)));
    }
    // At most one group of four is left. It has no shortcuts, as the full blend gives the same
    // result for opaque and clear pixels.
    for (; k + 4 <= n; k += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        __m128i* d = reinterpret_cast<__m128i*>(dst + k);
        _mm_storeu_si128(d, Over4(s, _mm_loadu_si128(d)));
    }
#endif
    for (; k < n; ++k)
        OverPixel(dst + k, src[k]);
}

// The pixels of ModulateOverSpan from k on, without the AVX2 loops.
void ModulateOverFrom(std::uint32_t* dst, const std::uint32_t* src, std::uint32_t color, int n, int k) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i tint = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), zero);
    for (; k + 4 <= n; k += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xFFFF) continue;
        __m128i* d = reinterpret_cast<__m128i*>(dst + k);
        const __m128i lo = Mul255x8(_mm_unpacklo_epi8(s, zero), tint);
        const __m128i hi = Mul255x8(_mm_unpackhi_epi8(s, zero), tint);
        const __m128i v = _mm_loadu_si128(d);
        // The inverse alpha is taken from the tinted lanes, not from s: alpha 255 under a tint
        // alpha of 128 gives 128, so the target keeps 127 / 255. Using the untinted alpha would
        // darken the target wherever a sprite fades.
        const __m128i dlo = Mul255x8(_mm_unpacklo_epi8(v, zero), _mm_sub_epi16(full, AlphaOf(lo)));
        const __m128i dhi = Mul255x8(_mm_unpackhi_epi8(v, zero), _mm_sub_epi16(full, AlphaOf(hi)));
        _mm_storeu_si128(d, _mm_adds_epu8(_mm_packus_epi16(lo, hi), _mm_packus_epi16(dlo, dhi)));
    }
#endif
    for (; k < n; ++k)
        OverPixel(dst + k, D3D9Pixel::Modulate(src[k], color));
}

#if defined(BW_AVX2_LOOPS)
// The loops' constants are set up once for all the rows.
BW_AVX2 void OverRowsWide(std::uint32_t* dst, std::size_t dstPitch, const std::uint32_t* src,
                          std::size_t srcPitch, int n, int rows) {
    for (int y = 0; y < rows; ++y, dst += dstPitch, src += srcPitch) {
        // AheadRow is called only while at least two more rows follow the current one, so the last
        // two rows go without it.
        if (y + 2 < rows) AheadRow(dst, dstPitch, n);
        const int k = OverWideRow(dst, src, n);
        // The wide loop stops at a multiple of 8, so up to 7 pixels per row are finished here: a
        // row of 21 does 16 wide and 5 in OverFrom.
        if (k < n) OverFrom(dst, src, n, k);
    }
}

BW_AVX2 void ModulateOverRowsWide(std::uint32_t* dst, std::size_t dstPitch, const std::uint32_t* src,
                                  std::size_t srcPitch, std::uint32_t color, int n, int rows) {
    for (int y = 0; y < rows; ++y, dst += dstPitch, src += srcPitch) {
        if (y + 2 < rows) AheadRow(dst, dstPitch, n);
        const int k = ModulateOverWideRow(dst, src, color, n);
        if (k < n) ModulateOverFrom(dst, src, color, n, k);
    }
}
#endif

} // namespace

void OverSpan(std::uint32_t* dst, const std::uint32_t* src, int n) {
    // This also catches an n of zero or less, for which the loop does nothing, so the wider loops
    // below see at least 4 pixels.
    if (n < 4) { // the smallest quads: nothing worth setting up vectors for
        for (int k = 0; k < n; ++k)
            OverPixel(dst + k, src[k]);
        return;
    }
    BW_WIDEST(Avx512::Over(dst, src, n))
    const int k = BW_WIDE(OverWide(dst, src, n));
    if (k < n) OverFrom(dst, src, n, k);
}

// Multiplies each source pixel by color and then lays it over the target in one pass, with no
// buffer for the tinted pixels. As the blend adds the source whole, color should have its channels
// multiplied by its own alpha: half opacity is 128 in all four.
void ModulateOverSpan(std::uint32_t* dst, const std::uint32_t* src, std::uint32_t color, int n) {
    if (n <= 0) return;
    BW_WIDEST(Avx512::ModulateOver(dst, src, color, n))
    const int k = BW_WIDE(ModulateOverWide(dst, src, color, n));
    if (k < n) ModulateOverFrom(dst, src, color, n, k);
}

// Blends a rectangle row by row. Both pitches count pixels, not bytes, as they are added to pixel
// pointers. The width decides the path once for all the rows.
void OverRows(std::uint32_t* dst, std::size_t dstPitch, const std::uint32_t* src, std::size_t srcPitch, int n,
              int rows) {
    if (n < 4) { // the smallest quads, as OverSpan does them
        for (int y = 0; y < rows; ++y, dst += dstPitch, src += srcPitch)
            for (int k = 0; k < n; ++k)
                OverPixel(dst + k, src[k]);
        return;
    }
    BW_WIDEST(Avx512::OverRows(dst, dstPitch, src, srcPitch, n, rows))
#if defined(BW_AVX2_LOOPS)
    if (n >= 8 && HasAvx2()) {
        // Taken only from 8 pixels up, since on a narrower row the AVX2 loop would not complete a
        // single round.
        OverRowsWide(dst, dstPitch, src, srcPitch, n, rows);
        return;
    }
#endif
    // Reached by widths of 4 to 7 and by the SSE2 level; each row then goes through OverSpan,
    // which picks its loop again.
    for (int y = 0; y < rows; ++y, dst += dstPitch, src += srcPitch) {
        if (y + 2 < rows) AheadRow(dst, dstPitch, n);
        OverSpan(dst, src, n);
    }
}

// As OverRows, with the tint of ModulateOverSpan on each pixel. Small widths have no scalar path
// of their own here, as the scalar loop at the end of ModulateOverFrom takes them.
void ModulateOverRows(std::uint32_t* dst, std::size_t dstPitch, const std::uint32_t* src,
                      std::size_t srcPitch, std::uint32_t color, int n, int rows) {
    if (n <= 0) return;
    BW_WIDEST(Avx512::ModulateOverRows(dst, dstPitch, src, srcPitch, color, n, rows))
#if defined(BW_AVX2_LOOPS)
    if (n >= 8 && HasAvx2()) {
        ModulateOverRowsWide(dst, dstPitch, src, srcPitch, color, n, rows);
        return;
    }
#endif
    for (int y = 0; y < rows; ++y, dst += dstPitch, src += srcPitch) {
        if (y + 2 < rows) AheadRow(dst, dstPitch, n);
        ModulateOverSpan(dst, src, color, n);
    }
}

// Draws one span of a textured, tinted and blended walk. Bilinear walks that pass AffineFits are
// sampled and blended in one pass with AVX2 or wider. The others, such as point sampling, a plain
// row of texels or a wrapped size that is not a power of two, are sampled in parts into a small
// buffer and then handed to the span function for the blend.
void SampleBlendSpan(std::uint32_t* dst, const TextureWalk& walk, int n, std::uint32_t color,
                     RowBlend blend) {
    if (n <= 0) return;
#if defined(BW_AVX2_LOOPS)
    if (Level() >= Loops::Avx2 && AffineFits(walk)) {
        // Any answer other than n sends the whole span, from its first pixel, to the AVX2 loop.
        // Avx512::Affine must therefore leave dst untouched unless it does all n pixels, or Over
        // and Add would be applied twice.
        if (Level() == Loops::Avx512 && Avx512::Affine(dst, walk, n, color, blend) == n) return;
        AffineWide(dst, walk, n, color, blend);
        return;
    }
#endif
    // The samples of a part of the span first, then their blend.
    constexpr int kPart = 64;
    std::uint32_t samples[kPart];
    TextureWalk part = walk;
    // The start moves by exactly 64 steps per part, so the cuts do not shift any sample: n = 150
    // is done as 64, 64 and 22 pixels.
    for (int k = 0; k < n; k += kPart, part.s += kPart * walk.ds, part.t += kPart * walk.dt) {
        const int m = std::min(kPart, n - k);
        const std::uint32_t* src = SampleSpan(part, m, samples);
        // ModulateOverSpan tints and blends together, so this common case needs no separate pass
        // to tint the samples.
        if (blend == RowBlend::Over && color != 0xFFFFFFFFu) {
            ModulateOverSpan(dst + k, src, color, m);
            continue;
        }
        if (color != 0xFFFFFFFFu) {
            // The tinted pixels go to the buffer and not back to src, because SampleSpan may have
            // returned a pointer into the texture itself, which must stay unchanged.
            ModulateSpan(src, color, m, samples);
            src = samples;
        }
        switch (blend) {
        case RowBlend::Copy:
        case RowBlend::CopyOpaque:
            CopySpan(dst + k, src, m, blend == RowBlend::CopyOpaque);
            break;
        case RowBlend::Over:
            OverSpan(dst + k, src, m);
            break;
        case RowBlend::Add:
            AddSpan(dst + k, src, m);
            break;
        }
    }
}

// Tells whether MakeRowPairs may be used: there must be texels, a second column and a second row
// to pair, and a table within kMaxRowPairTexels entries. The product is taken in long long, as the
// sizes are multiplied before they are compared.
bool RowPairsFit(const D3D9TextureView& tex) {
    return tex.bits && tex.width >= 2 && tex.height >= 2 &&
           static_cast<long long>(tex.pitch) * tex.height <= kMaxRowPairTexels;
}

// Builds a table with a texel in the low 32 bits and the one below it in the high 32 bits, so that
// two entries side by side hold a whole 2 x 2 block. The last row has nothing below it and gets no
// entries, and the height must be at least 1. Entries between the width and the pitch stay 0:
// width 3, pitch 4 and height 3 give 8 entries, with 3 and 7 unused.
void MakeRowPairs(const D3D9TextureView& tex, std::vector<std::uint64_t>& pairs) {
    const std::size_t pitch = static_cast<std::size_t>(tex.pitch);
    pairs.assign(pitch * static_cast<std::size_t>(tex.height - 1), 0);
    for (std::size_t j = 0; j + 1 < static_cast<std::size_t>(tex.height); ++j) {
        const std::uint32_t* upper = tex.bits + j * pitch;
        const std::uint32_t* lower = upper + pitch;
        std::uint64_t* out = pairs.data() + j * pitch;
        for (std::size_t i = 0; i < static_cast<std::size_t>(tex.width); ++i)
            out[i] = upper[i] | std::uint64_t{lower[i]} << 32;
    }
}

// Sets the queue up for a shape whose pixels all follow one walk, tint and blend. False leaves the
// queue as it was and means that the caller has to draw the shape some other way; that is the
// answer below the AVX-512 level, among other cases.
bool AffineQueue::Start(const TextureWalk& walk, std::int64_t sdy, std::int64_t tdy, int width, int height,
                        std::uint32_t color, RowBlend blend) {
#if defined(BW_AVX2_LOOPS)
    if (Level() != Loops::Avx512 || !AffineFits(walk) || !Avx512::GroupsFit(walk, sdy, tdy, width, height))
        return false;
    // The walk is kept, with its pointer to the texture view, so that view must last until the
    // final Flush.
    mWalk = walk;
    // Cleared so that a row pair table belonging to an earlier texture cannot be used with this
    // one.
    mPairs = nullptr;
    // The distance the walk covers in 16 pixels, worked out once per shape.
    mGroupS = 16 * walk.ds;
    mGroupT = 16 * walk.dt;
    mColor = color;
    mBlend = blend;
    // Groups still waiting are dropped here, not drawn, so the previous shape must be flushed
    // before the next Start.
    mCount = 0;
    return true;
#else
    (void)walk, (void)sdy, (void)tdy, (void)width, (void)height, (void)color, (void)blend;
    return false;
#endif
}

// Draws the waiting groups with the state from Start and empties the queue, which stays ready for
// more groups of the same shape. With nothing waiting it draws nothing, so an extra call does no
// harm.
void AffineQueue::Flush() {
#if defined(BW_AVX2_LOOPS)
    if (mCount > 0) Avx512::Groups(mGroups, mCount, mWalk, mColor, mBlend, mPairs);
#endif
    mCount = 0;
}

void OverColorSpan(std::uint32_t* dst, std::uint32_t color, int n) {
    // An alpha of 255 leaves nothing of the target, so the span becomes a plain fill that need not
    // read it.
    const std::uint32_t inv = 255 - (color >> 24);
    if (inv == 0) {
        FillSpan(dst, color, n);
        return;
    }
    // Only a color of 0 in all four channels changes nothing. Alpha 0 with some colour, such as
    // 0x00102030, keeps the whole target and adds to it, so it must go on to the blend.
    if (color == 0 || n <= 0) return;
    BW_WIDEST(Avx512::OverColor(dst, color, n))
    int k = BW_WIDE(OverColorWide(dst, color, inv, n));
    if (k == n) return;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i c = _mm_set1_epi32(static_cast<int>(color));
    const __m128i factor = _mm_set1_epi16(static_cast<short>(inv));
    for (; k + 4 <= n; k += 4) {
        __m128i* d = reinterpret_cast<__m128i*>(dst + k);
        const __m128i v = _mm_loadu_si128(d);
        const __m128i lo = Mul255x8(_mm_unpacklo_epi8(v, zero), factor);
        const __m128i hi = Mul255x8(_mm_unpackhi_epi8(v, zero), factor);
        _mm_storeu_si128(d, _mm_adds_epu8(c, _mm_packus_epi16(lo, hi)));
    }
#endif
    for (; k < n; ++k)
        OverPixel(dst + k, color);
}

// Adds channel by channel, alpha included, and stops at 255: 200 + 100 gives 255 and does not
// carry into the next channel.
void AddSpan(std::uint32_t* dst, const std::uint32_t* src, int n) {
    if (n <= 0) return;
    BW_WIDEST(Avx512::Add(dst, src, n))
    int k = BW_WIDE(AddWide(dst, src, n));
    if (k == n) return;
#if defined(__SSE2__)
    for (; k + 4 <= n; k += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), _mm_adds_epu8(s, d));
    }
#endif
    for (; k < n; ++k)
        dst[k] = D3D9Pixel::AddSaturate(src[k], dst[k]);
}

// Takes the source from the target in each channel and stops at 0, so 50 - 80 gives 0. Alpha is
// treated the same way: an opaque source leaves a target alpha of 0.
void ReverseSubtractSpan(std::uint32_t* dst, const std::uint32_t* src, int n) {
    int k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= n; k += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), _mm_subs_epu8(d, s));
    }
#endif
    for (; k < n; ++k) {
        std::uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const std::uint32_t sc = (src[k] >> shift) & 0xFF, dc = (dst[k] >> shift) & 0xFF;
            out |= (dc > sc ? dc - sc : 0) << shift;
        }
        dst[k] = out;
    }
}

// Over for source colours not yet multiplied by their alpha: colour becomes s * a + d * (255 - a),
// and alpha becomes a + da * (255 - a). With s = 200, a = 128 and d = 100 the parts are 100 and
// 50, which makes 150. OverSpan would add the 200 whole.
void StraightOverSpan(std::uint32_t* dst, const std::uint32_t* src, int n) {
    int k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    // The source's own factor: its alpha on the colour channels, 255 on alpha.
    const __m128i alphaLanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    auto half = [&](__m128i s16, __m128i d16) {
        const __m128i a = AlphaOf(s16);
        // The alpha lane gets a factor of 255, which returns the source alpha unchanged. Using a
        // there as well would square the alpha.
        const __m128i own = _mm_or_si128(_mm_and_si128(a, colourLanes), alphaLanes);
        // The two products add up to at most 510, which the 16-bit lanes hold; the pack below then
        // limits them to 255.
        return _mm_adds_epu16(Mul255x8(s16, own), Mul255x8(d16, _mm_sub_epi16(full, a)));
    };
    for (; k + 4 <= n; k += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + k));
        const __m128i lo = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; k < n; ++k) {
        const std::uint32_t s = src[k], d = dst[k], a = s >> 24, inv = 255 - a;
        std::uint32_t out = std::min(255u, a + Mul255(d >> 24, inv)) << 24;
        for (int shift = 0; shift < 24; shift += 8)
            out |= std::min(255u, Mul255((s >> shift) & 0xFF, a) + Mul255((d >> shift) & 0xFF, inv)) << shift;
        dst[k] = out;
    }
}

namespace {

// Gives a blend factor as 0..255 for one channel, where sc and dc are that channel of source and
// target. A factor that is not listed gives 0, so its side drops out of the sum.
inline std::uint32_t Factor(DWORD f, std::uint32_t sc, std::uint32_t sa, std::uint32_t dc, std::uint32_t da) {
    switch (f) {
    case D3DBLEND_ZERO:
        return 0;
    case D3DBLEND_ONE:
        return 255;
    case D3DBLEND_SRCCOLOR:
        return sc;
    case D3DBLEND_INVSRCCOLOR:
        return 255 - sc;
    case D3DBLEND_SRCALPHA:
        return sa;
    case D3DBLEND_INVSRCALPHA:
        return 255 - sa;
    case D3DBLEND_DESTALPHA:
        return da;
    case D3DBLEND_INVDESTALPHA:
        return 255 - da;
    case D3DBLEND_DESTCOLOR:
        return dc;
    case D3DBLEND_INVDESTCOLOR:
        return 255 - dc;
    default:
        return 0;
    }
}

// Works out one channel. Minimum and maximum compare the plain values and return before any factor
// is applied, and an operation that is not listed acts as an addition.
inline std::uint32_t Combine(DWORD op, DWORD sf, DWORD df, std::uint32_t sc, std::uint32_t sa,
                             std::uint32_t dc, std::uint32_t da) {
    switch (op) {
    case D3DBLENDOP_MIN:
        return std::min(sc, dc);
    case D3DBLENDOP_MAX:
        return std::max(sc, dc);
    default:
        break;
    }
    // Signed, as a subtraction can go below zero before the clamp: 40 - 100 ends as 0, and 200 +
    // 100 as 255.
    const int s = static_cast<int>(Mul255(sc, Factor(sf, sc, sa, dc, da)));
    const int d = static_cast<int>(Mul255(dc, Factor(df, sc, sa, dc, da)));
    int v;
    switch (op) {
    case D3DBLENDOP_SUBTRACT:
        v = s - d;
        break;
    case D3DBLENDOP_REVSUBTRACT:
        v = d - s;
        break;
    default:
        v = s + d;
        break;
    }
    return static_cast<std::uint32_t>(std::clamp(v, 0, 255));
}

} // namespace

// The general blend, one pixel at a time, for whatever factors and operations b holds. keep may be
// null, which draws each pixel; otherwise a 0 entry leaves that target pixel unread and unwritten,
// the form in which D3D9PixelProgram::RunLanes marks discards. opaque is for targets whose alpha
// is not meaningful.
void BlendSpan(std::uint32_t* dst, const std::uint32_t* src, int n, const D3D9Blend& b, bool opaque,
               const std::uint8_t* keep) {
    for (int k = 0; k < n; ++k) {
        if (keep && !keep[k]) continue;
        const std::uint32_t s = src[k];
        std::uint32_t out;
        if (!b.enabled) {
            out = s;
        } else {
            // On an opaque target the stored alpha is ignored and read as 255, so that the factors
            // using the target's alpha see a solid pixel.
            const std::uint32_t d = opaque ? dst[k] | 0xFF000000u : dst[k];
            const std::uint32_t sa = s >> 24, da = d >> 24;
            // Alpha has its own operation and factors. The alphas are passed as the channel values
            // too, so a colour factor such as D3DBLEND_SRCCOLOR means alpha here.
            out = Combine(b.opAlpha, b.srcAlpha, b.dstAlpha, sa, sa, da, da) << 24;
            for (int shift = 0; shift < 24; shift += 8) {
                const std::uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
                out |= Combine(b.op, b.src, b.dst, sc, sa, dc, da) << shift;
            }
        }
        // The alpha is set again after the blend, whatever the blend made of it, so an opaque
        // target keeps 255 there even when blending is off.
        dst[k] = opaque ? out | 0xFF000000u : out;
    }
}

} // namespace D3D9Spans
