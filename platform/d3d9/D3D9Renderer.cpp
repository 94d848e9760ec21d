#include "platform/d3d9/D3D9Renderer.h"

#include "platform/d3d9/D3D9PixelMath.h"
#include "platform/d3d9/D3D9Raster.h"
#include "platform/d3d9/D3D9Spans.h"
#include "platform/d3d9/D3D9Surface.h"
#include "platform/d3d9/D3D9Workers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using D3D9Pixel::FloorDiv;
using namespace D3D9Raster;
using D3D9Spans::kTexelOne;

constexpr double kMinW = 1e-6;

// The queue is rasterised once it holds this many prims, which bounds its memory, or
// covers this many pixels, which bounds the wait for it.
constexpr std::size_t kMaxQueuedPrims = 16384;
constexpr long long kMaxQueuedPixels = 16 << 20;

float ReadFloat(const std::uint8_t* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

std::uint32_t ReadColor(const std::uint8_t* p) {
    std::uint32_t c;
    std::memcpy(&c, p, 4);
    return c;
}

// Within the guard band, so far inside what FloorToInt takes.
inline std::int64_t Snap(double v) {
    return FloorToInt(v * kSubPixel + 0.5);
}

struct ClipVertex {
    double p[4];
    double v[kVaryings];
};

struct ScreenVertex {
    std::int64_t fx, fy; // snapped, 1/256 pixel
    double x, y;         // the snapped position in pixels
    double q;            // 1 / w
    double v[kVaryings];
};

// Clip planes; a vertex is inside plane k when Distance(k) >= 0.
constexpr int kPlanes = 7;

double Distance(const State& st, const ClipVertex& v, int plane) {
    const double x = v.p[0], y = v.p[1], z = v.p[2], w = v.p[3];
    switch (plane) {
    case 0:
        return x - st.gxLow * w;
    case 1:
        return st.gxHigh * w - x;
    case 2:
        return y - st.gyLow * w;
    case 3:
        return st.gyHigh * w - y;
    case 4:
        return st.layout.rhw ? 1.0 : z;
    case 5:
        return st.layout.rhw ? 1.0 : w - z;
    default:
        return w - kMinW;
    }
}

inline unsigned Outcode(const State& st, const double p[4]) {
    const double x = p[0], y = p[1], z = p[2], w = p[3];
    unsigned code = 0;
    code |= !(x - st.gxLow * w >= 0) ? 1u : 0u;
    code |= !(st.gxHigh * w - x >= 0) ? 2u : 0u;
    code |= !(y - st.gyLow * w >= 0) ? 4u : 0u;
    code |= !(st.gyHigh * w - y >= 0) ? 8u : 0u;
    if (!st.layout.rhw) {
        code |= !(z >= 0) ? 16u : 0u;
        code |= !(w - z >= 0) ? 32u : 0u;
    }
    code |= !(w - kMinW >= 0) ? 64u : 0u;
    return code;
}

ClipVertex Mix(const ClipVertex& a, const ClipVertex& b, double t) {
    ClipVertex r;
    for (int i = 0; i < 4; ++i)
        r.p[i] = a.p[i] + (b.p[i] - a.p[i]) * t;
    for (int i = 0; i < kVaryings; ++i)
        r.v[i] = a.v[i] + (b.v[i] - a.v[i]) * t;
    return r;
}

// The screen position of a clip-space position, with q = 1 / w.
inline void Place(const State& st, const double p[4], double q, ScreenVertex& s) {
    s.fx = Snap(st.ox + st.kx * (p[0] * q));
    s.fy = Snap(st.oy + st.ky * (p[1] * q));
    s.x = static_cast<double>(s.fx) / kSubPixel;
    s.y = static_cast<double>(s.fy) / kSubPixel;
    s.q = q;
}

ScreenVertex Project(const State& st, const ClipVertex& c) {
    ScreenVertex s;
    Place(st, c.p, 1.0 / c.p[3], s);
    std::memcpy(s.v, c.v, sizeof s.v);
    return s;
}

// Position of a vertex without a vertex program: pre-transformed, or through world, view
// and projection. False when it cannot be drawn (rhw not above 0).
inline bool Position(const State& st, const std::uint8_t* in, double p[4]) {
    const double x = ReadFloat(in), y = ReadFloat(in + 4), z = ReadFloat(in + 8);
    if (st.layout.rhw) {
        const double rhw = ReadFloat(in + 12);
        const double w = 1.0 / rhw;
        p[0] = x * w;
        p[1] = y * w;
        p[2] = z * w;
        p[3] = w;
        return rhw > 0 && std::isfinite(w);
    }
    const double(*m)[4] = st.pipe.transform;
    for (int i = 0; i < 4; ++i)
        p[i] = x * m[0][i] + y * m[1][i] + z * m[2][i] + m[3][i];
    return true;
}

// Diffuse colour (0..255 per channel) and texture coordinates of a vertex as stored.
inline void Attributes(const FvfLayout& l, const std::uint8_t* in, double color[4], double tex[2][4]) {
    color[0] = color[1] = color[2] = color[3] = 255;
    if (l.diffuse >= 0) {
        const std::uint32_t d = ReadColor(in + l.diffuse);
        color[0] = (d >> 16) & 0xFF;
        color[1] = (d >> 8) & 0xFF;
        color[2] = d & 0xFF;
        color[3] = d >> 24;
    }
    for (int s = 0; s < 2; ++s) {
        tex[s][0] = tex[s][1] = tex[s][2] = 0;
        tex[s][3] = 1;
        if (l.tex[s] >= 0) {
            tex[s][0] = ReadFloat(in + l.tex[s]);
            tex[s][1] = ReadFloat(in + l.tex[s] + 4);
        }
    }
}

inline bool Finite(const double* values, int n) {
    bool finite = true;
    for (int i = 0; i < n; ++i)
        finite = finite && std::isfinite(values[i]);
    return finite;
}

bool SameVertex(const ScreenVertex& a, const ScreenVertex& b) {
    return a.fx == b.fx && a.fy == b.fy && a.q == b.q && std::memcmp(a.v, b.v, sizeof a.v) == 0;
}

// ceil(v / 256): an arithmetic shift floors.
inline std::int64_t CeilDiv256(std::int64_t v) {
    return (v + (kSubPixel - 1)) >> 8;
}

// A texture step over a span of pixels that ends within 1/65536 texel of 0 or of one
// texel per pixel is taken as exact, so that copies stay copies.
inline double SnapStep(double step, double span) {
    constexpr double kTolerance = 1.0 / 65536.0;
    if (std::fabs(step) * span < kTolerance) return 0.0;
    if (std::fabs(step - 1.0) * span < kTolerance) return 1.0;
    if (std::fabs(step + 1.0) * span < kTolerance) return -1.0;
    return step;
}

#if defined(__SSE2__)
// ToFixed on both values.
inline void ToFixedPair(__m128d texels, double limit, std::int64_t out[2]) {
    const __m128d clamped =
        _mm_and_pd(_mm_min_pd(_mm_max_pd(texels, _mm_set1_pd(-limit)), _mm_set1_pd(limit)),
                   _mm_cmpord_pd(texels, texels)); // NaN reads 0
    const __m128d v = _mm_add_pd(_mm_mul_pd(clamped, _mm_set1_pd(4294967296.0)), _mm_set1_pd(0.5));
    out[0] = FloorToInt(_mm_cvtsd_f64(v));
    out[1] = FloorToInt(_mm_cvtsd_f64(_mm_unpackhi_pd(v, v)));
}

// SnapStep on both values.
inline __m128d SnapStepPair(__m128d step, __m128d span) {
    const __m128d tolerance = _mm_set1_pd(1.0 / 65536.0), one = _mm_set1_pd(1.0);
    const __m128d sign = _mm_set1_pd(-0.0);
    auto near = [&](__m128d d) { return _mm_cmplt_pd(_mm_mul_pd(_mm_andnot_pd(sign, d), span), tolerance); };
    auto pick = [](__m128d mask, __m128d a, __m128d b) {
        return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
    };
    // Lowest precedence first: 0 wins over 1, 1 over -1.
    __m128d out = pick(near(_mm_add_pd(step, one)), _mm_xor_pd(one, sign), step);
    out = pick(near(_mm_sub_pd(step, one)), one, out);
    return _mm_andnot_pd(near(step), out);
}

// What a rectangle's walk steps by, from the change of (u, v) over its span and its size:
// rectangles of one size over textures of one size share it.
struct RectSteps {
    __m128d delta, span, size; // what they follow from
    __m128d step;              // udx, vdy
    std::int64_t sdx, tdy;
    bool linear;
    bool unit;                   // one texel per pixel both ways
    std::int64_t half, fraction; // TexelsAt's for the filter
    bool valid;                  // the rest holds
};

// The texture walk of a rectangle's stage: planes u = uc + udx * x and v = vc + vdy * y
// from the anchor, which lies `offset` from the left and top edges, with (u, v) `from` at
// those edges and `to` at the others, `span` pixels on. Maps with the steps across the
// axes, which are zero, left out. A stage without a set reads 0: from and to are 0. The
// steps are taken from `last` when they follow from the same values, else kept there.
//
// RectOrigin is its part that works out the steps and the walk's origin (s0, t0).
[[gnu::always_inline]] inline void RectOrigin(const State::RectStage& stage, __m128d from, __m128d to,
                                              __m128d span, __m128d offset, __m128d size, RectSteps& last,
                                              std::int64_t origin[2]) {
    const __m128d texels = _mm_set_pd(stage.height, stage.width);
    const __m128d delta = _mm_sub_pd(to, from);
    if (!last.valid ||
        _mm_movemask_pd(_mm_and_pd(_mm_and_pd(_mm_cmpeq_pd(delta, last.delta), _mm_cmpeq_pd(span, last.span)),
                                   _mm_cmpeq_pd(size, last.size))) != 3) {
        last.delta = delta;
        last.span = span;
        last.size = size;
        last.step = _mm_div_pd(delta, span);
        const __m128d steps = _mm_mul_pd(last.step, texels); // sdx, tdy
        const double sdx = _mm_cvtsd_f64(steps), tdy = _mm_cvtsd_f64(_mm_unpackhi_pd(steps, steps));
        last.linear = std::fabs(sdx * tdy) > 1.0 ? stage.linearMin : stage.linearMag;
        std::int64_t fixed[2];
        ToFixedPair(SnapStepPair(steps, size), kMaxTexelStep, fixed);
        last.sdx = fixed[0];
        last.tdy = fixed[1];
        last.unit = fixed[0] == kTexelOne && fixed[1] == kTexelOne;
        last.half = TexelsHalf(last.linear);
        last.fraction = TexelsFraction(last.linear);
        last.valid = true;
    }
    const __m128d at = _mm_add_pd(from, _mm_mul_pd(last.step, offset)); // uc, vc
    ToFixedPair(_mm_sub_pd(_mm_mul_pd(at, texels), _mm_set1_pd(0.5)), kMaxTexel, origin);
}

// The map of RectOrigin's steps and origin.
[[gnu::always_inline]] inline void StoreRectMap(StageMap& m, const RectSteps& last,
                                                const std::int64_t origin[2]) {
    m.linear = last.linear;
    m.s0 = origin[0];
    m.t0 = origin[1];
    m.sdx = last.sdx;
    m.tdy = last.tdy;
}

[[gnu::always_inline]] inline void RectMap(StageMap& m, const State::RectStage& stage, __m128d from,
                                           __m128d to, __m128d span, __m128d offset, __m128d size,
                                           RectSteps& last) {
    if (!stage.textured) return;
    std::int64_t origin[2];
    RectOrigin(stage, from, to, span, offset, size, last, origin);
    StoreRectMap(m, last, origin);
}
#endif

// The second of two triangles shares two slots with the first (indices into b of those,
// and of its third), as strips, fans and quads do.
bool SharedSlots(const UINT a[3], const UINT b[3], int shared[2], int& fourth) {
    int sharedCount = 0;
    fourth = -1;
    for (int k = 0; k < 3; ++k) {
        if (b[k] == a[0] || b[k] == a[1] || b[k] == a[2]) {
            if (sharedCount == 2) return false;
            shared[sharedCount++] = k;
        } else {
            if (fourth >= 0) return false;
            fourth = k;
        }
    }
    return sharedCount == 2 && fourth >= 0;
}

// A rectangle as its setup needs it: its edges in 1/256 pixel, the texture coordinates of
// each set along its left and right edges (u) and its top and bottom (v), its colour.
struct RectEdges {
    std::int64_t left, right, top, bottom;
    double uLeft[2], uRight[2], vTop[2], vBottom[2];
    std::uint32_t color;
};

// The rectangle test reads vertices of two kinds: placed ones of the general path, and the
// quads of the 2D renderer (one w, no vertex program), whose colour is the stored one.
struct AxisVertex {
    std::int64_t fx, fy;
    std::uint32_t color;
    double uv[2][2]; // u and v of each set
};

// Everything but the position agrees (w, colour, the texture coordinates' z and w).
bool SameRest(const ScreenVertex& a, const ScreenVertex& b) {
    if (a.q != b.q || std::memcmp(a.v + kColor, b.v + kColor, 4 * sizeof(double)) != 0) return false;
    for (int set = 0; set < 2; ++set)
        if (a.v[kTex + 4 * set + 2] != b.v[kTex + 4 * set + 2] ||
            a.v[kTex + 4 * set + 3] != b.v[kTex + 4 * set + 3])
            return false;
    return true;
}
bool SameRest(const AxisVertex& a, const AxisVertex& b) {
    return a.color == b.color;
}
double U(const ScreenVertex& a, int set) {
    return a.v[kTex + 4 * set];
}
double V(const ScreenVertex& a, int set) {
    return a.v[kTex + 4 * set + 1];
}
double U(const AxisVertex& a, int set) {
    return a.uv[set][0];
}
double V(const AxisVertex& a, int set) {
    return a.uv[set][1];
}
std::uint32_t ColorOf(const ScreenVertex& a) {
    return PackColor(a.v[kColor], a.v[kColor + 1], a.v[kColor + 2], a.v[kColor + 3]);
}
std::uint32_t ColorOf(const AxisVertex& a) {
    return a.color;
}
// From the top-left, top-right and bottom-left corners.
template <class Vertex> RectEdges Edges(const Vertex& tl, const Vertex& tr, const Vertex& bl) {
    return {tl.fx,
            tr.fx,
            tl.fy,
            bl.fy,
            {U(tl, 0), U(tl, 1)},
            {U(tr, 0), U(tr, 1)},
            {V(tl, 0), V(tl, 1)},
            {V(bl, 0), V(bl, 1)},
            ColorOf(tl)};
}

// Where StripQuad finds a vertex's parts: offsets known at compile time, or the state's.
template <int kDiffuse, int kTex0, int kTex1> struct FixedFormat {
    static constexpr int Diffuse() { return kDiffuse; }
    static constexpr int Tex(int set) { return set == 0 ? kTex0 : kTex1; }
};
struct StateFormat {
    const FvfLayout& layout;
    int Diffuse() const { return layout.diffuse; }
    int Tex(int set) const { return layout.tex[set]; }
};

// The corners of a strip in the 2D renderer's order, (x0, y0), (x0, y1), (x1, y0),
// (x1, y1), with one depth and one colour and texture coordinates that follow x and y
// as the positions do: then v0 and v3 hold every value of the quad. Compared bit for bit,
// four bytes at a time: the caller has just stored the vertices, and a wider load across
// its stores waits for them to reach the cache.
template <class Format>
[[gnu::always_inline]] inline bool CornersAgree(const Format& f, const std::uint8_t* v0,
                                                const std::uint8_t* v1, const std::uint8_t* v2,
                                                const std::uint8_t* v3) {
    auto differ = [](const std::uint8_t* p, const std::uint8_t* q, int at) {
        std::uint32_t a, b;
        std::memcpy(&a, p + at, 4);
        std::memcpy(&b, q + at, 4);
        return a ^ b;
    };
    std::uint32_t differs = differ(v0, v1, 0) | differ(v2, v3, 0) | differ(v0, v2, 4) | differ(v1, v3, 4) |
                            differ(v0, v1, 8) | differ(v0, v2, 8) | differ(v0, v3, 8);
    if (const int at = f.Diffuse(); at >= 0)
        differs |= differ(v0, v1, at) | differ(v0, v2, at) | differ(v0, v3, at);
    for (int set = 0; set < 2; ++set)
        if (const int at = f.Tex(set); at >= 0)
            differs |=
                differ(v0, v1, at) | differ(v2, v3, at) | differ(v0, v2, at + 4) | differ(v1, v3, at + 4);
    return differs == 0;
}

} // namespace

struct D3D9Renderer::Impl {
    // Vertex work of the current draw (the general path).
    std::vector<ClipVertex> clip;
    std::vector<unsigned> code; // outcode, or kInvalid
    std::vector<ScreenVertex> screen;
    std::vector<std::uint8_t> fetched;
    bool sized = false;          // the vectors above are sized for this draw
    double lastW = 1, lastQ = 1; // the last w of a quick vertex and 1 / w
    // What the last depth of a quad on the axis path gave with the current state: quads of
    // the 2D renderer share their depth, so each works it out once.
    struct AxisPlace {
        bool valid = false;
        std::uint32_t depth = 0; // the stored float's bits
        double w = 1, q = 1, zx = 0, zy = 0;
        double xLow = 0, xHigh = 0, yLow = 0, yHigh = 0; // the guard band times w
        // The same as x and y pairs, with the transform's scale and move, for StripQuad.
        double scale[2] = {}, zs[2] = {}, move[2] = {}, low[2] = {}, high[2] = {};
    } axisPlace;
    // The current state's vertex format, as StripQuad reads it.
    enum class QuadFormat : std::uint8_t {
        Other,
        Color,
        ColorTex1,
        ColorTex2
    } quadFormat = QuadFormat::Other;
    // Quads StripQuad took, not yet set up: drawn with the current state, before anything
    // else reaches the queue (Settle).
    struct PendingQuad {
        double p[2][2];     // transformed (x0, y0) and (x1, y1)
        double q;           // 1 / w
        double uv[2][2][2]; // (u, v) of each set at those corners
        std::uint32_t color;
    };
    static constexpr int kPendingQuads = 32;
    PendingQuad pending[kPendingQuads];
    int pendingCount = 0;

    static constexpr unsigned kInvalid = 0x80000000u;

    const State* st = nullptr; // the current state
    bool stripQuads = false;   // strips of two triangles may be tried as StripQuad's
    const D3D9Pipeline* pipe = nullptr;
    const std::uint8_t* vertices = nullptr;
    UINT stride = 0;
    UINT minIndex = 0;
    UINT numVertices = 0;

    // The queue, the states its prims name (pooled; the current one last) and the
    // surfaces it holds a reference to.
    Batch batch;
    Bands split; // the batch's bands when threads share it
    std::vector<std::unique_ptr<State>> states;
    std::size_t statesUsed = 0;
    std::vector<std::unique_ptr<float[][4]>> constants; // pixel constants, one per pooled state
    // Per pooled state: the SetState it comes from (states of one family differ only in
    // the textures SetTextures gave them), and the queue in which it marked what it touches.
    // Every pooled state is held by the current queue.
    struct Pooled {
        std::uint64_t family = 0;
        std::uint64_t marked = 0;
    };
    std::vector<Pooled> pool;
    std::uint64_t nextFamily = 1;
    static constexpr std::size_t kNoState = SIZE_MAX;
    std::size_t stIndex = kNoState; // the current state's place in the pool
    std::size_t CurrentIndex() const { return stIndex; }
    std::vector<D3D9Surface*> held;
    std::uint64_t epoch = 1;  // marks surfaces the queue reads or writes
    std::uint64_t marked = 0; // the queue in which the current state marked what it touches

    void SizeVertices();
    void Fetch(UINT slot);
    bool QuickVertex(UINT slot, ScreenVertex& out);
    bool QuickPair(const UINT a[3], const UINT b[3]);
    void Triangle(UINT a, UINT b, UINT c);
    bool TryRect(UINT a0, UINT a1, UINT a2, UINT b0, UINT b1, UINT b2);
    bool RectOf(const ScreenVertex* const first[3], const ScreenVertex* const second[3]);
    // RectFrom on the vertices of a's slots and b's new one, v[0 .. 3].
    template <class Vertex>
    bool RectOfFour(const UINT a[3], const UINT b[3], const int shared[2], const Vertex* v) {
        auto of = [&](UINT slot) {
            return slot == a[0] ? &v[0] : slot == a[1] ? &v[1] : slot == a[2] ? &v[2] : &v[3];
        };
        const Vertex* const first[3] = {&v[0], &v[1], &v[2]};
        const Vertex* const second[3] = {of(b[0]), of(b[1]), of(b[2])};
        const Vertex* const common[2] = {second[shared[0]], second[shared[1]]};
        return RectFrom(first, second, common, &v[3]);
    }
    template <class Vertex>
    bool RectFrom(const Vertex* const first[3], const Vertex* const second[3], const Vertex* const shared[2],
                  const Vertex* fourth);
    bool AxisPair(const UINT a[3], const UINT b[3]);
    const AxisPlace* AxisPlaceOf(const std::uint8_t* depth);
    bool StripQuad(const std::uint8_t* v0, const std::uint8_t* v1, const std::uint8_t* v2,
                   const std::uint8_t* v3);
    template <class Format>
    [[gnu::always_inline]] inline bool StripQuadOf(const Format& f, const std::uint8_t* v0,
                                                   const std::uint8_t* v1, const std::uint8_t* v2,
                                                   const std::uint8_t* v3);
    const std::uint8_t* VertexAt(UINT slot) const {
        return vertices + static_cast<std::size_t>(minIndex + slot) * stride;
    }
    void SettleQuads();
    // kTexels: the state's rectangles may become Texels (TexelSourceOf).
    template <bool kRoom, bool kTexels> void SettleRun(int count);
    void Settle() {
        if (pendingCount > 0) SettleQuads();
    }
    void Line(UINT a, UINT b);
    void ClippedTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, unsigned planes);
    void SetupTriangle(const ScreenVertex* v0, const ScreenVertex* v1, const ScreenVertex* v2);
    void SetupRect(const RectEdges& r);
    void SetupLine(const ScreenVertex& a, const ScreenVertex& b);
    void Planes(Prim& p, Detail& d, const ScreenVertex* v0, const ScreenVertex* v1, const ScreenVertex* v2);
    std::uint32_t Maps(const Plane* const u[2], const Plane* const v[2], const Plane& q, bool perspective,
                       double width, double height);
    bool Clip(Prim& p) const;
    void Add(const Prim& p);
    // A new prim of the current state at the queue's end, for the caller to fill in and
    // then hand on with Pushed.
    Prim& Push() {
        if (marked != epoch) MarkCurrent(); // the queue was made in the middle of a draw: it is empty
        Prim& p = batch.prims.emplace_back();
        p.state = st;
        return p;
    }
    // The last prim is complete.
    void Pushed() {
        // Fills of the whole target just before a draw that hides all of them are never seen.
        if (batch.prims.size() >= 2 && batch.prims[batch.prims.size() - 2].kind == Kind::Fill)
            DropHiddenFills(batch.prims.size() - 1);
        Queued();
    }
    // Drops the fills right before prim `at` that it hides.
    void DropHiddenFills(std::size_t at);
    // Takes the last prim into the queue's bounds; a full queue is made.
    void Queued() {
        const Prim& added = batch.prims.back();
        if (batch.prims.size() == 1) {
            batch.top = added.top;
            batch.bottom = added.bottom;
        } else {
            batch.top = std::min(batch.top, added.top);
            batch.bottom = std::max(batch.bottom, added.bottom);
        }
        batch.pixels += static_cast<long long>(added.right - added.left) * (added.bottom - added.top);
        if (batch.prims.size() >= kMaxQueuedPrims || batch.pixels >= kMaxQueuedPixels) Flush();
    }
    bool CoversOpaquely(const Prim& p) const;

    State& NextState(std::size_t& index);
    const State* PooledWithTextures(const D3D9TextureView* views, int count, std::size_t& index);
    // The last states made for a first stage's texture, two per bucket of textures, in the
    // queue `epoch`.
    struct Recent {
        std::uint64_t epoch = 0;
        std::size_t index = 0;
    };
    static constexpr int kRecentBits = 6;
    Recent recent[std::size_t{1} << kRecentBits][2];
    Recent* RecentBucket(const D3D9TextureView* views, int count) {
        return RecentBucket(count > 0 ? views[0].bits : nullptr);
    }
    Recent* RecentBucket(const std::uint32_t* bits) {
        const auto key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(bits));
        return recent[(key * 0x9E3779B97F4A7C15u) >> (64 - kRecentBits)];
    }
    // Takes the place of the older of the bucket's two.
    void Remember(Recent* bucket, std::size_t index) {
        Recent& old = bucket[0].epoch != epoch            ? bucket[0]
                      : bucket[1].epoch != epoch          ? bucket[1]
                      : bucket[0].index < bucket[1].index ? bucket[0]
                                                          : bucket[1];
        old = {epoch, index};
    }
    // family: the state is of the current one's family; held: by this queue already.
    void MakeCurrent(const State& state, bool family = false, bool held = false);
    void Hold(D3D9Surface* surface);
    void HoldCurrent();
    void MarkCurrent();
    void PrepareCurrent();
    void Flush();
};

D3D9Renderer::D3D9Renderer() : mImpl(new Impl) {}
D3D9Renderer::~D3D9Renderer() {
    Finish();
    delete mImpl;
}

bool D3D9Renderer::SupportsFVF(DWORD fvf) {
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position != D3DFVF_XYZ && position != D3DFVF_XYZRHW) return false;
    if (fvf & ~(D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEXCOUNT_MASK)) return false;
    if (((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) > 2) return false;
    return !(position == D3DFVF_XYZRHW && (fvf & D3DFVF_NORMAL));
}

UINT D3D9Renderer::VertexSize(DWORD fvf) {
    return static_cast<UINT>(Layout(fvf).size);
}

void D3D9Renderer::Impl::SizeVertices() {
    if (sized) return;
    sized = true;
    clip.resize(numVertices);
    code.resize(numVertices);
    screen.resize(numVertices);
    fetched.assign(numVertices, 0);
}

void D3D9Renderer::Impl::Fetch(UINT slot) {
    if (fetched[slot]) return;
    fetched[slot] = 1;
    const std::uint8_t* in = vertices + static_cast<std::size_t>(minIndex + slot) * stride;
    const FvfLayout& l = st->layout;
    ClipVertex& c = clip[slot];
    double color[4];
    double tex[2][4];
    Attributes(l, in, color, tex);
    if (!l.rhw && pipe->vertexProgram) {
        D3D9VertexInput vin{};
        vin.position[0] = ReadFloat(in);
        vin.position[1] = ReadFloat(in + 4);
        vin.position[2] = ReadFloat(in + 8);
        vin.position[3] = 1;
        if (l.normal >= 0)
            for (int i = 0; i < 3; ++i)
                vin.normal[i] = ReadFloat(in + l.normal + 4 * i);
        for (int i = 0; i < 4; ++i)
            vin.color[i] = static_cast<float>(color[i] / 255.0);
        for (int s = 0; s < 2; ++s)
            for (int i = 0; i < 4; ++i)
                vin.texcoord[s][i] = static_cast<float>(tex[s][i]);
        D3D9VertexOutput out{};
        pipe->vertexProgram->Run(pipe->vertexConstants, vin, out);
        for (int i = 0; i < 4; ++i)
            c.p[i] = out.position[i];
        for (int i = 0; i < 4; ++i)
            color[i] = std::clamp(static_cast<double>(out.color[i]), 0.0, 1.0) * 255.0;
        for (int s = 0; s < 2; ++s)
            for (int i = 0; i < 4; ++i)
                tex[s][i] = out.texcoord[s][i];
    } else if (!Position(*st, in, c.p)) {
        code[slot] = kInvalid;
        return;
    }
    for (int i = 0; i < 4; ++i)
        c.v[kColor + i] = color[i];
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 4; ++i)
            c.v[kTex + 4 * s + i] = tex[s][i];
    if (!Finite(c.p, 4) || !Finite(c.v, kVaryings)) {
        code[slot] = kInvalid;
        return;
    }
    code[slot] = Outcode(*st, c.p);
    if (code[slot] == 0) screen[slot] = Project(*st, c);
}

// The vertex as Fetch would place it, when it needs no clipping; false otherwise (the
// general path then takes the primitive).
bool D3D9Renderer::Impl::QuickVertex(UINT slot, ScreenVertex& out) {
    const std::uint8_t* in = vertices + static_cast<std::size_t>(minIndex + slot) * stride;
    double p[4];
    if (!Position(*st, in, p)) return false;
    double color[4];
    double tex[2][4];
    Attributes(st->layout, in, color, tex);
    if (!Finite(p, 4) || !Finite(tex[0], 2) || !Finite(tex[1], 2) || Outcode(*st, p) != 0) return false;
    // The 2D renderer's vertices all share one w: its reciprocal is kept.
    if (p[3] != lastW) {
        lastW = p[3];
        lastQ = 1.0 / p[3];
    }
    Place(*st, p, lastQ, out);
    std::memcpy(out.v + kColor, color, sizeof color);
    std::memcpy(out.v + kTex, tex, sizeof tex);
    return true;
}

// Two triangles on four slots, the second sharing two with the first (strips, fans and
// indexed quads), drawn as one rectangle when they make one and no vertex needs clipping.
// False: the general path draws them. A vertex in two slots is only shared through the
// general path; the rectangle test then fails here as it would there on its duplicate corner.
bool D3D9Renderer::Impl::QuickPair(const UINT a[3], const UINT b[3]) {
    int shared[2], fourth;
    if (!SharedSlots(a, b, shared, fourth)) return false;
    ScreenVertex v[4];
    for (int i = 0; i < 3; ++i)
        if (!QuickVertex(a[i], v[i])) return false;
    if (!QuickVertex(b[fourth], v[3])) return false;
    return RectOfFour(a, b, shared, v);
}

// What vertices of the stored depth at `depth` share on the axis path: their w and
// 1 / w, the depth's share of the transformed x and y, and the guard band. Kept for the
// quads that follow, as the 2D renderer's share one depth. Null when the depth needs
// clipping or is not finite.
const D3D9Renderer::Impl::AxisPlace* D3D9Renderer::Impl::AxisPlaceOf(const std::uint8_t* depth) {
    std::uint32_t bits;
    std::memcpy(&bits, depth, 4);
    AxisPlace& a = axisPlace;
    if (a.valid && a.depth == bits) return &a;
    a.valid = false;
    const double z = ReadFloat(depth);
    const double(*m)[4] = pipe->transform;
    const double pz = z * m[2][2] + m[3][2];
    const double w = z * m[2][3] + m[3][3];
    if (!std::isfinite(pz) || !std::isfinite(w) || !(pz >= 0) || !(w - pz >= 0) || !(w - kMinW >= 0))
        return nullptr;
    a.valid = true;
    a.depth = bits;
    a.w = w;
    a.q = 1.0 / w;
    a.zx = z * m[2][0];
    a.zy = z * m[2][1];
    a.xLow = st->gxLow * w;
    a.xHigh = st->gxHigh * w;
    a.yLow = st->gyLow * w;
    a.yHigh = st->gyHigh * w;
    a.scale[0] = m[0][0];
    a.scale[1] = m[1][1];
    a.zs[0] = a.zx;
    a.zs[1] = a.zy;
    a.move[0] = m[3][0];
    a.move[1] = m[3][1];
    a.low[0] = a.xLow;
    a.low[1] = a.yLow;
    a.high[0] = a.xHigh;
    a.high[1] = a.yHigh;
    return &a;
}

// QuickPair for the 2D renderer's own draws: a transform that keeps the axes and w (no
// rotation, no perspective in x or y) and four vertices of one depth. The arithmetic is
// Position, Outcode and Place with the terms that are zero left out (adding a zero changes
// no value) and what the four share worked out once.
bool D3D9Renderer::Impl::AxisPair(const UINT a[3], const UINT b[3]) {
    int shared[2], fourth;
    if (!SharedSlots(a, b, shared, fourth)) return false;
    const UINT slots[4] = {a[0], a[1], a[2], b[fourth]};
    const std::uint8_t* in[4];
    for (int i = 0; i < 4; ++i)
        in[i] = vertices + static_cast<std::size_t>(minIndex + slots[i]) * stride;
    std::uint32_t depth;
    std::memcpy(&depth, in[0] + 8, 4);
    for (int i = 1; i < 4; ++i)
        if (std::memcmp(&depth, in[i] + 8, 4) != 0) return false;
    const double(*m)[4] = pipe->transform;
    const AxisPlace* place = AxisPlaceOf(in[0] + 8);
    if (!place) return false;
    const double q = place->q, zx = place->zx, zy = place->zy;
    const double xLow = place->xLow, xHigh = place->xHigh, yLow = place->yLow, yHigh = place->yHigh;
    const FvfLayout& l = st->layout;
    AxisVertex v[4];
#if defined(__SSE2__)
    // x and y side by side: the same operations in the same order as one at a time.
    const __m128d scale = _mm_set_pd(m[1][1], m[0][0]), zs = _mm_set_pd(zy, zx);
    const __m128d move = _mm_set_pd(m[3][1], m[3][0]), low = _mm_set_pd(yLow, xLow),
                  high = _mm_set_pd(yHigh, xHigh);
    const __m128d qq = _mm_set1_pd(q), origin = _mm_set_pd(st->oy, st->ox), k = _mm_set_pd(st->ky, st->kx);
    const __m128d sub = _mm_set1_pd(kSubPixel), half = _mm_set1_pd(0.5), zero = _mm_setzero_pd();
    auto pair = [](const std::uint8_t* at) { // two floats as doubles
        return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at))));
    };
    auto finite = [&](__m128d d) { return _mm_movemask_pd(_mm_cmpeq_pd(_mm_sub_pd(d, d), zero)) == 3; };
    for (int i = 0; i < 4; ++i) {
        // An x or y that is not finite leaves the position not finite, which the guard band
        // test turns away, as the general path turns such a vertex away.
        const __m128d p = _mm_add_pd(_mm_add_pd(_mm_mul_pd(pair(in[i]), scale), zs), move);
        const __m128d inside =
            _mm_and_pd(_mm_cmpge_pd(_mm_sub_pd(p, low), zero), _mm_cmpge_pd(_mm_sub_pd(high, p), zero));
        if (_mm_movemask_pd(inside) != 3) return false;
        // Snap: floor(s * 256 + 0.5), in 32 bits as the guard band keeps it small.
        const __m128d snapped =
            _mm_add_pd(_mm_mul_pd(_mm_add_pd(origin, _mm_mul_pd(k, _mm_mul_pd(p, qq))), sub), half);
        __m128i t = _mm_cvttpd_epi32(snapped);
        const __m128i below = _mm_castpd_si128(_mm_cmplt_pd(snapped, _mm_cvtepi32_pd(t)));
        t = _mm_add_epi32(t, _mm_shuffle_epi32(below, _MM_SHUFFLE(0, 0, 2, 0)));
        v[i].fx = _mm_cvtsi128_si32(t);
        v[i].fy = _mm_cvtsi128_si32(_mm_shuffle_epi32(t, _MM_SHUFFLE(1, 1, 1, 1)));
        v[i].color = l.diffuse >= 0 ? ReadColor(in[i] + l.diffuse) : 0xFFFFFFFFu;
        for (int set = 0; set < 2; ++set) {
            __m128d uv = zero;
            if (l.tex[set] >= 0) {
                uv = pair(in[i] + l.tex[set]);
                if (!finite(uv)) return false;
            }
            _mm_storeu_pd(v[i].uv[set], uv);
        }
    }
#else
    for (int i = 0; i < 4; ++i) {
        // An x or y that is not finite leaves px or py not finite, which the tests below
        // turn away, as the general path turns such a vertex away.
        const double x = ReadFloat(in[i]), y = ReadFloat(in[i] + 4);
        const double px = x * m[0][0] + zx + m[3][0], py = y * m[1][1] + zy + m[3][1];
        if (!(px - xLow >= 0) || !(xHigh - px >= 0) || !(py - yLow >= 0) || !(yHigh - py >= 0)) return false;
        v[i].fx = Snap(st->ox + st->kx * (px * q));
        v[i].fy = Snap(st->oy + st->ky * (py * q));
        v[i].color = l.diffuse >= 0 ? ReadColor(in[i] + l.diffuse) : 0xFFFFFFFFu;
        for (int set = 0; set < 2; ++set) {
            v[i].uv[set][0] = v[i].uv[set][1] = 0;
            if (l.tex[set] < 0) continue;
            v[i].uv[set][0] = ReadFloat(in[i] + l.tex[set]);
            v[i].uv[set][1] = ReadFloat(in[i] + l.tex[set] + 4);
            if (!std::isfinite(v[i].uv[set][0]) || !std::isfinite(v[i].uv[set][1])) return false;
        }
    }
#endif
    // The 2D renderer's own order (strips, lists of quads): corners (x0, y0), (x0, y1),
    // (x1, y0), (x1, y1), the second triangle 2, 1, 3. A few comparisons decide it as
    // RectFrom would; any other order goes through RectFrom.
    if (b[0] == a[2] && b[1] == a[1] && v[0].fx == v[1].fx && v[2].fx == v[3].fx && v[0].fy == v[2].fy &&
        v[1].fy == v[3].fy && v[0].fx != v[2].fx && v[0].fy != v[1].fy) {
        if (v[1].color != v[0].color || v[2].color != v[0].color || v[3].color != v[0].color) return false;
        for (int set = 0; set < 2; ++set)
            if (U(v[0], set) != U(v[1], set) || U(v[2], set) != U(v[3], set) ||
                V(v[0], set) != V(v[2], set) || V(v[1], set) != V(v[3], set))
                return false;
        // Both triangles wind as the first: -(x1 - x0) * (y1 - y0).
        const std::int64_t area = -(v[2].fx - v[0].fx) * (v[1].fy - v[0].fy);
        if ((area > 0 && pipe->cull == D3DCULL_CW) || (area < 0 && pipe->cull == D3DCULL_CCW)) return true;
        const int left = v[2].fx < v[0].fx ? 2 : 0, top = v[1].fy < v[0].fy ? 1 : 0;
        SetupRect(Edges(v[left + top], v[(2 - left) + top], v[left + (1 - top)]));
        return true;
    }
    return RectOfFour(a, b, shared, v);
}

// AxisPair for a strip of four vertices in the 2D renderer's order, whose corners share
// their stored x, y, depth, colour and texture coordinates as a rectangle's do: each x and
// y is placed once, not once per vertex (the same numbers, the same result). False when
// the vertices are not so; AxisPair then decides.
//
// The quad is only checked and kept here; SettleQuads sets it up with the next ones. Its
// setup is one long chain of dependent arithmetic, and the device's lock around every draw
// waits for all of it: worked out a few dozen quads at a time, the chains overlap.
bool D3D9Renderer::Impl::StripQuad(const std::uint8_t* v0, const std::uint8_t* v1, const std::uint8_t* v2,
                                   const std::uint8_t* v3) {
    // The 2D renderer's formats with their offsets known here, so that nothing is looked up
    // or tested for a part they have or lack.
    switch (quadFormat) {
    case QuadFormat::ColorTex1:
        return StripQuadOf(FixedFormat<12, 16, -1>{}, v0, v1, v2, v3);
    case QuadFormat::ColorTex2:
        return StripQuadOf(FixedFormat<12, 16, 24>{}, v0, v1, v2, v3);
    case QuadFormat::Color:
        return StripQuadOf(FixedFormat<12, -1, -1>{}, v0, v1, v2, v3);
    case QuadFormat::Other:
        break;
    }
    return StripQuadOf(StateFormat{st->layout}, v0, v1, v2, v3);
}

template <class Format>
inline bool D3D9Renderer::Impl::StripQuadOf(const Format& f, const std::uint8_t* v0, const std::uint8_t* v1,
                                            const std::uint8_t* v2, const std::uint8_t* v3) {
    if (!CornersAgree(f, v0, v1, v2, v3)) return false;
    std::uint32_t depth;
    std::memcpy(&depth, v0 + 8, 4);
    const AxisPlace* a = axisPlace.valid && axisPlace.depth == depth ? &axisPlace : AxisPlaceOf(v0 + 8);
    if (!a) return false;
    PendingQuad& quad = pending[pendingCount];
#if defined(__SSE2__)
    auto pair = [](const std::uint8_t* at) { // two floats as doubles, read one at a time as above
        return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(reinterpret_cast<const float*>(at)),
                                            _mm_load_ss(reinterpret_cast<const float*>(at + 4))));
    };
    const __m128d zero = _mm_setzero_pd();
    const __m128d scale = _mm_loadu_pd(a->scale), zs = _mm_loadu_pd(a->zs), move = _mm_loadu_pd(a->move);
    const __m128d low = _mm_loadu_pd(a->low), high = _mm_loadu_pd(a->high);
    // x and y side by side: the same operations in the same order as one at a time.
    const __m128d p0 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(pair(v0), scale), zs), move);
    const __m128d p1 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(pair(v3), scale), zs), move);
    const __m128d inside = _mm_and_pd(
        _mm_and_pd(_mm_cmpge_pd(_mm_sub_pd(p0, low), zero), _mm_cmpge_pd(_mm_sub_pd(high, p0), zero)),
        _mm_and_pd(_mm_cmpge_pd(_mm_sub_pd(p1, low), zero), _mm_cmpge_pd(_mm_sub_pd(high, p1), zero)));
    if (_mm_movemask_pd(inside) != 3) return false;
    _mm_storeu_pd(quad.p[0], p0);
    _mm_storeu_pd(quad.p[1], p1);
    __m128d finite = _mm_cmpeq_pd(zero, zero);
    for (int set = 0; set < 2; ++set) {
        __m128d t0 = zero, t1 = zero;
        if (const int at = f.Tex(set); at >= 0) {
            t0 = pair(v0 + at);
            t1 = pair(v3 + at);
            finite = _mm_and_pd(finite, _mm_and_pd(_mm_cmpeq_pd(_mm_sub_pd(t0, t0), zero),
                                                   _mm_cmpeq_pd(_mm_sub_pd(t1, t1), zero)));
        }
        _mm_storeu_pd(quad.uv[set][0], t0);
        _mm_storeu_pd(quad.uv[set][1], t1);
    }
    if (_mm_movemask_pd(finite) != 3) return false;
#else
    const double(*m)[4] = pipe->transform;
    const std::uint8_t* const corner[2] = {v0, v3};
    for (int i = 0; i < 2; ++i) {
        const double x = ReadFloat(corner[i]), y = ReadFloat(corner[i] + 4);
        const double px = x * m[0][0] + a->zx + m[3][0], py = y * m[1][1] + a->zy + m[3][1];
        if (!(px - a->xLow >= 0) || !(a->xHigh - px >= 0) || !(py - a->yLow >= 0) || !(a->yHigh - py >= 0))
            return false;
        quad.p[i][0] = px;
        quad.p[i][1] = py;
        for (int set = 0; set < 2; ++set) {
            const int at = f.Tex(set);
            quad.uv[set][i][0] = at >= 0 ? ReadFloat(corner[i] + at) : 0.0;
            quad.uv[set][i][1] = at >= 0 ? ReadFloat(corner[i] + at + 4) : 0.0;
            if (!std::isfinite(quad.uv[set][i][0]) || !std::isfinite(quad.uv[set][i][1])) return false;
        }
    }
#endif
    quad.q = a->q;
    std::uint32_t color = 0xFFFFFFFFu;
    if (const int at = f.Diffuse(); at >= 0) std::memcpy(&color, v0 + at, 4);
    quad.color = color;
    if (++pendingCount == kPendingQuads) Settle();
    return true;
}

// The rest of StripQuad's work on the quads it kept. A quad whose corners snap onto one
// column or row covers no pixel: the general path would draw nothing for it either.
void D3D9Renderer::Impl::SettleQuads() {
    const int count = pendingCount;
    pendingCount = 0;
#if defined(__SSE2__)
    const bool texels = TexelSourceOf(*st).usable;
    if (count > 1)
        texels ? SettleRun<true, true>(count) : SettleRun<true, false>(count);
    else
        texels ? SettleRun<false, true>(count) : SettleRun<false, false>(count);
#else
    for (int k = 0; k < count; ++k) {
        const PendingQuad& quad = pending[k];
        std::int64_t fx[2], fy[2]; // at x0 and x1, y0 and y1
        for (int i = 0; i < 2; ++i) {
            fx[i] = Snap(st->ox + st->kx * (quad.p[i][0] * quad.q));
            fy[i] = Snap(st->oy + st->ky * (quad.p[i][1] * quad.q));
        }
        // A quad whose corners snap onto one column or row covers no pixel: the general
        // path would draw nothing for it either.
        if (fx[0] == fx[1] || fy[0] == fy[1]) continue;
        // Both triangles wind as the first: -(x1 - x0) * (y1 - y0).
        const std::int64_t area = -(fx[1] - fx[0]) * (fy[1] - fy[0]);
        if ((area > 0 && pipe->cull == D3DCULL_CW) || (area < 0 && pipe->cull == D3DCULL_CCW)) continue;
        const int left = fx[1] < fx[0] ? 1 : 0, top = fy[1] < fy[0] ? 1 : 0;
        RectEdges r;
        r.left = fx[left];
        r.right = fx[1 - left];
        r.top = fy[top];
        r.bottom = fy[1 - top];
        for (int set = 0; set < 2; ++set) {
            r.uLeft[set] = quad.uv[set][left][0];
            r.uRight[set] = quad.uv[set][1 - left][0];
            r.vTop[set] = quad.uv[set][top][1];
            r.vBottom[set] = quad.uv[set][1 - top][1];
        }
        r.color = quad.color;
        SetupRect(r);
    }
#endif
}

#if defined(__SSE2__)
template <bool kRoom, bool kTexels> void D3D9Renderer::Impl::SettleRun(int count) {
    // SetupRect's work with what the quads share worked out once, and x and y, left and
    // right side by side: the same operations in the same order as one at a time.
    const __m128d origin = _mm_set_pd(st->oy, st->ox), scale = _mm_set_pd(st->ky, st->kx);
    const __m128d sub = _mm_set1_pd(kSubPixel), half = _mm_set1_pd(0.5);
    const __m128i clip = _mm_setr_epi32(pipe->clipLeft, pipe->clipTop, pipe->clipRight, pipe->clipBottom);
    const __m128i upper = _mm_setr_epi32(0, 0, -1, -1), round = _mm_set1_epi32(kSubPixel - 1);
    // Bit k: quads whose corners swap in x (bit 0) and y (bit 1) as k does are culled. Both
    // triangles wind as the first: clockwise when exactly one of x and y swaps.
    const unsigned culled = pipe->cull == D3DCULL_CW ? 0b0110u : pipe->cull == D3DCULL_CCW ? 0b1001u : 0u;
    const int stages = st->stageCount;
    // A state whose rectangles may become Texels has one textured stage.
    const TexelSource texels = TexelSourceOf(*st);
    const bool tintTaken = !texels.modulate || texels.tintable;
    // Several quads go into room made at the queue's end, given back for those left out (a
    // lone quad is appended); the queue's bounds and limits take them in once they are all
    // there. Maps of rectangles that may become texels are appended: most need none, and
    // clearing room for them cost more than appending.
    if (marked != epoch) MarkCurrent();
    constexpr bool kRoomMaps = kRoom && !kTexels;
    const std::size_t firstPrim = batch.prims.size(), firstMap = batch.maps.size();
    Prim* out = nullptr;
    StageMap* maps = nullptr;
    if constexpr (kRoom) {
        batch.prims.resize(firstPrim + static_cast<std::size_t>(count));
        out = batch.prims.data() + firstPrim;
    }
    if constexpr (kRoomMaps) {
        batch.maps.resize(firstMap + static_cast<std::size_t>(count) * static_cast<std::size_t>(stages));
        maps = batch.maps.data() + firstMap;
    }
    int top = INT_MAX, bottom = INT_MIN;
    long long area = 0;
    RectSteps steps[kD3D9Stages]; // each stage's last
    if constexpr (kTexels)
        steps[0] = RectSteps(); // its one stage
    else
        for (int i = 0; i < stages; ++i)
            steps[i].valid = false;
    // Every quad's corners first: their arithmetic does not wait on the quad before, and so
    // overlaps, while the rest of a quad waits on its corners.
    __m128i snapped[kPendingQuads]; // x0, y0, x1, y1
    for (int k = 0; k < count; ++k) {
        const PendingQuad& quad = pending[k];
        // Snap: floor(s * 256 + 0.5), in 32 bits as the guard band keeps it small.
        const __m128d qq = _mm_set1_pd(quad.q);
        auto snap = [&](const double* p) {
            const __m128d s = _mm_add_pd(
                _mm_mul_pd(_mm_add_pd(origin, _mm_mul_pd(scale, _mm_mul_pd(_mm_loadu_pd(p), qq))), sub),
                half);
            const __m128i t = _mm_cvttpd_epi32(s);
            const __m128i below = _mm_castpd_si128(_mm_cmplt_pd(s, _mm_cvtepi32_pd(t)));
            return _mm_add_epi32(t, _mm_shuffle_epi32(below, _MM_SHUFFLE(0, 0, 2, 0)));
        };
        snapped[k] = _mm_unpacklo_epi64(snap(quad.p[0]), snap(quad.p[1]));
    }
    for (int k = 0; k < count; ++k) {
        const PendingQuad& quad = pending[k];
        const __m128i corners = snapped[k]; // x0, y0, x1, y1
        const __m128d c0 = _mm_cvtepi32_pd(corners), c1 = _mm_cvtepi32_pd(_mm_srli_si128(corners, 8));
        // A quad whose corners snap onto one column or row covers no pixel (the general
        // path would draw nothing for it either): its pixels below are empty.
        const __m128d swapped = _mm_cmplt_pd(c1, c0);
        if ((culled >> _mm_movemask_pd(swapped)) & 1) continue;
        // Edges left, top, right, bottom in 1/256 pixel, and the pixels they bound.
        const __m128i swap = _mm_shuffle_epi32(_mm_castpd_si128(swapped), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128i turned = _mm_shuffle_epi32(corners, _MM_SHUFFLE(1, 0, 3, 2));
        const __m128i edges = _mm_or_si128(_mm_and_si128(swap, turned), _mm_andnot_si128(swap, corners));
        const __m128i pixels = _mm_srai_epi32(_mm_add_epi32(edges, round), 8);
        alignas(16) int px[4]; // left, top, right, bottom
        _mm_store_si128(reinterpret_cast<__m128i*>(px), pixels);
        // The largest of the left and top sides and the clip's, the smallest of the others:
        // empty when the pixels are, as it lies inside them.
        const __m128i keep = _mm_xor_si128(_mm_cmpgt_epi32(pixels, clip), upper);
        alignas(16) int clipped[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(clipped),
                        _mm_or_si128(_mm_and_si128(keep, pixels), _mm_andnot_si128(keep, clip)));
        if (clipped[0] >= clipped[2] || clipped[1] >= clipped[3]) continue;
        Prim& p = kRoom ? *out++ : batch.prims.emplace_back();
        p.state = st;
        p.left = clipped[0];
        p.top = clipped[1];
        p.right = clipped[2];
        p.bottom = clipped[3];
        p.ax = px[0];
        p.ay = px[1];
        p.color = quad.color;
        auto mapsAt = [&] {
            return static_cast<std::uint32_t>(kRoomMaps ? maps - batch.maps.data() : batch.maps.size());
        };
        if constexpr (!kTexels) p.maps = mapsAt();
        top = std::min(top, clipped[1]);
        bottom = std::max(bottom, clipped[3]);
        area += static_cast<long long>(clipped[2] - clipped[0]) * (clipped[3] - clipped[1]);
        if (kTexels || stages) {
            const __m128d lower = _mm_or_pd(_mm_and_pd(swapped, c1), _mm_andnot_pd(swapped, c0));
            const __m128d higher = _mm_or_pd(_mm_and_pd(swapped, c0), _mm_andnot_pd(swapped, c1));
            const __m128d edge = _mm_div_pd(lower, sub);
            const __m128d span = _mm_sub_pd(_mm_div_pd(higher, sub), edge);
            const __m128d offset = _mm_sub_pd(_mm_cvtepi32_pd(pixels), edge);
            const __m128d size = _mm_cvtepi32_pd(_mm_sub_epi32(_mm_srli_si128(pixels, 8), pixels));
            // (u, v) of the stage's set at the left and top edges, and at the others.
            auto ends = [&](const State::RectStage& stage, __m128d& from, __m128d& to) {
                from = to = _mm_setzero_pd();
                if (stage.set < 0) return;
                const __m128d uv0 = _mm_loadu_pd(quad.uv[stage.set][0]);
                const __m128d uv1 = _mm_loadu_pd(quad.uv[stage.set][1]);
                from = _mm_or_pd(_mm_and_pd(swapped, uv1), _mm_andnot_pd(swapped, uv0));
                to = _mm_or_pd(_mm_and_pd(swapped, uv0), _mm_andnot_pd(swapped, uv1));
            };
            if constexpr (kTexels) {
                const State::RectStage& stage = st->rectStages[0];
                __m128d from, to;
                ends(stage, from, to);
                std::int64_t origin[2];
                RectOrigin(stage, from, to, span, offset, size, steps[0], origin);
                // Rows of texels need no map.
                const RectSteps& last = steps[0];
                if (!last.unit || !(tintTaken || quad.color == 0xFFFFFFFFu) ||
                    !TexelsAt(p, origin[0], origin[1], last.half, last.fraction, texels)) {
                    p.maps = mapsAt();
                    StoreRectMap(batch.maps.emplace_back(), last, origin);
                }
            } else {
                for (int i = 0; i < stages; ++i) {
                    const State::RectStage& stage = st->rectStages[i];
                    __m128d from, to;
                    ends(stage, from, to);
                    RectMap(kRoomMaps ? *maps++ : batch.maps.emplace_back(), stage, from, to, span, offset,
                            size, steps[i]);
                }
            }
        }
    }
    if constexpr (kRoom) batch.prims.resize(static_cast<std::size_t>(out - batch.prims.data()));
    if constexpr (kRoomMaps) batch.maps.resize(static_cast<std::size_t>(maps - batch.maps.data()));
    if (batch.prims.size() == firstPrim) return;
    if (firstPrim == 0) {
        batch.top = top;
        batch.bottom = bottom;
    } else {
        batch.top = std::min(batch.top, top);
        batch.bottom = std::max(batch.bottom, bottom);
    }
    batch.pixels += area;
    if (firstPrim > 0 && batch.prims[firstPrim - 1].kind == Kind::Fill) DropHiddenFills(firstPrim);
    if (batch.prims.size() >= kMaxQueuedPrims || batch.pixels >= kMaxQueuedPixels) Flush();
}
#endif

void D3D9Renderer::Impl::Triangle(UINT a, UINT b, UINT c) {
    SizeVertices();
    Fetch(a);
    Fetch(b);
    Fetch(c);
    const unsigned ca = code[a], cb = code[b], cc = code[c];
    if ((ca | cb | cc) & kInvalid) return;
    if (ca & cb & cc) return; // all outside one plane
    if ((ca | cb | cc) == 0) {
        SetupTriangle(&screen[a], &screen[b], &screen[c]);
        return;
    }
    ClippedTriangle(clip[a], clip[b], clip[c], ca | cb | cc);
}

void D3D9Renderer::Impl::ClippedTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c,
                                         unsigned planes) {
    ClipVertex buffers[2][3 + kPlanes];
    int count = 3;
    buffers[0][0] = a;
    buffers[0][1] = b;
    buffers[0][2] = c;
    int current = 0;
    for (int k = 0; k < kPlanes && count >= 3; ++k) {
        if (!(planes & (1u << k))) continue;
        const ClipVertex* in = buffers[current];
        ClipVertex* out = buffers[current ^ 1];
        int n = 0;
        for (int i = 0; i < count; ++i) {
            const ClipVertex& p = in[i];
            const ClipVertex& q = in[(i + 1) % count];
            const double dp = Distance(*st, p, k), dq = Distance(*st, q, k);
            if (dp >= 0) out[n++] = p;
            if ((dp >= 0) != (dq >= 0)) out[n++] = Mix(p, q, dp / (dp - dq));
        }
        count = n;
        current ^= 1;
    }
    if (count < 3) return;
    ScreenVertex s[3 + kPlanes];
    for (int i = 0; i < count; ++i)
        s[i] = Project(*st, buffers[current][i]);
    for (int i = 1; i + 1 < count; ++i)
        SetupTriangle(&s[0], &s[i], &s[i + 1]);
}

// Clips the prim's pixel bounds to the clip rectangle; false when nothing is left.
bool D3D9Renderer::Impl::Clip(Prim& p) const {
    p.left = std::max(p.left, pipe->clipLeft);
    p.right = std::min(p.right, pipe->clipRight);
    p.top = std::max(p.top, pipe->clipTop);
    p.bottom = std::min(p.bottom, pipe->clipBottom);
    return p.left < p.right && p.top < p.bottom;
}

void D3D9Renderer::Impl::SetupTriangle(const ScreenVertex* v0, const ScreenVertex* v1,
                                       const ScreenVertex* v2) {
    const std::int64_t area = (v1->fx - v0->fx) * (v2->fy - v0->fy) - (v2->fx - v0->fx) * (v1->fy - v0->fy);
    if (area == 0) return;
    // area > 0: clockwise on screen (y grows downwards).
    if ((area > 0 && pipe->cull == D3DCULL_CW) || (area < 0 && pipe->cull == D3DCULL_CCW)) return;
    if (area < 0) std::swap(v1, v2);
    Prim p;
    Detail d{};
    p.kind = Kind::Triangle;
    const ScreenVertex* v[3] = {v0, v1, v2};
    std::int64_t minX = v0->fx, maxX = v0->fx, minY = v0->fy, maxY = v0->fy;
    for (int e = 0; e < 3; ++e) {
        const ScreenVertex* a = v[e];
        const ScreenVertex* b = v[(e + 1) % 3];
        const std::int64_t dx = b->fx - a->fx, dy = b->fy - a->fy;
        // E(i, j) = dx * (256 j - ay) - dy * (256 i - ax), > 0 inside.
        d.ea[e] = -dy * kSubPixel;
        d.eb[e] = dx * kSubPixel;
        d.ec[e] = dy * a->fx - dx * a->fy;
        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        if (!topLeft) d.ec[e] -= 1; // centres on the edge are outside
        minX = std::min(minX, a->fx);
        maxX = std::max(maxX, a->fx);
        minY = std::min(minY, a->fy);
        maxY = std::max(maxY, a->fy);
    }
    p.left = static_cast<int>(CeilDiv256(minX));
    p.right = static_cast<int>(FloorDiv(maxX, kSubPixel)) + 1;
    p.top = static_cast<int>(CeilDiv256(minY));
    p.bottom = static_cast<int>(FloorDiv(maxY, kSubPixel)) + 1;
    p.ax = p.left;
    p.ay = p.top;
    const int width = p.right - p.left, height = p.bottom - p.top;
    if (!Clip(p)) return;
    Planes(p, d, v0, v1, v2);
    const Plane* const uPlanes[2] = {&d.var[kTex], &d.var[kTex + 4]};
    const Plane* const vPlanes[2] = {&d.var[kTex + 1], &d.var[kTex + 5]};
    p.maps = Maps(uPlanes, vPlanes, d.q, p.perspective, width, height);
    p.detail = static_cast<std::uint32_t>(batch.details.size());
    batch.details.push_back(d);
    Add(p);
}

void D3D9Renderer::Impl::Planes(Prim& p, Detail& d, const ScreenVertex* v0, const ScreenVertex* v1,
                                const ScreenVertex* v2) {
    const double x0 = v0->x, y0 = v0->y;
    const double x10 = v1->x - x0, y10 = v1->y - y0, x20 = v2->x - x0, y20 = v2->y - y0;
    const double det = x10 * y20 - x20 * y10;
    const double ax = p.ax - x0, ay = p.ay - y0;
    auto plane = [&](double a0, double a1, double a2) {
        Plane pl;
        pl.dx = ((a1 - a0) * y20 - (a2 - a0) * y10) / det;
        pl.dy = ((a2 - a0) * x10 - (a1 - a0) * x20) / det;
        pl.c = a0 + pl.dx * ax + pl.dy * ay;
        return pl;
    };
    p.perspective = !(v0->q == v1->q && v1->q == v2->q);
    if (p.perspective) d.q = plane(v0->q, v1->q, v2->q);
    const double q0 = p.perspective ? v0->q : 1, q1 = p.perspective ? v1->q : 1,
                 q2 = p.perspective ? v2->q : 1;
    for (int i = 0; i < kVaryings; ++i)
        d.var[i] = plane(v0->v[i] * q0, v1->v[i] * q1, v2->v[i] * q2);
    p.flat = std::memcmp(v0->v + kColor, v1->v + kColor, 4 * sizeof(double)) == 0 &&
             std::memcmp(v0->v + kColor, v2->v + kColor, 4 * sizeof(double)) == 0;
    p.color = PackColor(v0->v[kColor], v0->v[kColor + 1], v0->v[kColor + 2], v0->v[kColor + 3]);
}

// Fixed-point texture walks of the stages, and the filter each one uses: the minification
// filter when a pixel covers more than one texel. Steps within 1/65536 texel, over the
// primitive, of 0 or 1 texel per pixel are taken as exact, so that copies stay copies.
// Returns the index of the first map in the queue.
std::uint32_t D3D9Renderer::Impl::Maps(const Plane* const uPlanes[2], const Plane* const vPlanes[2],
                                       const Plane& q, bool perspective, double width, double height) {
    const auto first = static_cast<std::uint32_t>(batch.maps.size());
    for (int k = 0; k < st->stageCount; ++k) {
        const D3D9Stage& stage = pipe->stages[st->stages[k]];
        StageMap& m = batch.maps.emplace_back();
        if (!stage.texture.bits) continue;
        const int set = stage.texcoordIndex < 2 ? stage.texcoordIndex : -1;
        Plane u, v;
        if (set >= 0) {
            u = *uPlanes[set];
            v = *vPlanes[set];
        }
        const double tw = stage.texture.width, th = stage.texture.height;
        double sdx = u.dx * tw, sdy = u.dy * tw, tdx = v.dx * th, tdy = v.dy * th;
        if (perspective) { // derivatives at the anchor
            const double qc = q.c;
            sdx = (u.dx * qc - u.c * q.dx) / (qc * qc) * tw;
            sdy = (u.dy * qc - u.c * q.dy) / (qc * qc) * tw;
            tdx = (v.dx * qc - v.c * q.dx) / (qc * qc) * th;
            tdy = (v.dy * qc - v.c * q.dy) / (qc * qc) * th;
        }
        const double texelsPerPixel = std::fabs(sdx * tdy - sdy * tdx);
        m.linear = texelsPerPixel > 1.0 ? stage.linearMin : stage.linearMag;
        if (perspective) continue;
        m.s0 = ToFixed(u.c * tw - 0.5, kMaxTexel);
        m.t0 = ToFixed(v.c * th - 0.5, kMaxTexel);
        m.sdx = ToFixed(SnapStep(sdx, width), kMaxTexelStep);
        m.sdy = ToFixed(SnapStep(sdy, height), kMaxTexelStep);
        m.tdx = ToFixed(SnapStep(tdx, width), kMaxTexelStep);
        m.tdy = ToFixed(SnapStep(tdy, height), kMaxTexelStep);
    }
    return first;
}

// Two triangles that together make an axis-aligned rectangle, with texture coordinates
// that follow the axes and one colour, are drawn as that rectangle: the same pixels, each
// once, one span per row.
bool D3D9Renderer::Impl::TryRect(UINT a0, UINT a1, UINT a2, UINT b0, UINT b1, UINT b2) {
    if (pipe->pixelProgram) return false;
    SizeVertices();
    const UINT first[3] = {a0, a1, a2}, second[3] = {b0, b1, b2};
    for (UINT s : first)
        Fetch(s);
    for (UINT s : second)
        Fetch(s);
    for (UINT s : first)
        if (code[s] != 0) return false;
    for (UINT s : second)
        if (code[s] != 0) return false;
    const ScreenVertex* const f[3] = {&screen[a0], &screen[a1], &screen[a2]};
    const ScreenVertex* const s[3] = {&screen[b0], &screen[b1], &screen[b2]};
    return RectOf(f, s);
}

// The rectangle test on placed vertices: the same vertex object stands for the same slot.
bool D3D9Renderer::Impl::RectOf(const ScreenVertex* const first[3], const ScreenVertex* const second[3]) {
    // The second triangle shares two vertices with the first (the same slots, or equal
    // vertices); its third is the new corner.
    const ScreenVertex* fourth = nullptr;
    const ScreenVertex* shared[2] = {};
    int sharedCount = 0;
    for (int k = 0; k < 3; ++k) {
        const ScreenVertex* v = second[k];
        bool found = v == first[0] || v == first[1] || v == first[2];
        for (int i = 0; i < 3 && !found; ++i)
            found = SameVertex(*first[i], *v);
        if (found) {
            if (sharedCount == 2) return false;
            shared[sharedCount++] = v;
        } else {
            if (fourth) return false;
            fourth = v;
        }
    }
    if (sharedCount != 2 || !fourth) return false;
    return RectFrom(first, second, shared, fourth);
}

// The rest of the rectangle test, once the shared vertices and the new corner are known.
template <class Vertex>
bool D3D9Renderer::Impl::RectFrom(const Vertex* const first[3], const Vertex* const second[3],
                                  const Vertex* const shared[2], const Vertex* fourth) {
    const Vertex* c[4] = {first[0], first[1], first[2], fourth};
    const std::int64_t left = std::min({c[0]->fx, c[1]->fx, c[2]->fx, c[3]->fx});
    const std::int64_t top = std::min({c[0]->fy, c[1]->fy, c[2]->fy, c[3]->fy});
    // Sorted into corners: top left, top right, bottom left, bottom right.
    const Vertex* corner[4] = {};
    for (const Vertex* v : c) {
        const int k = (v->fx == left ? 0 : 1) + (v->fy == top ? 0 : 2);
        if (corner[k]) return false;
        corner[k] = v;
    }
    const Vertex &tl = *corner[0], &tr = *corner[1], &bl = *corner[2], &br = *corner[3];
    if (tl.fx != bl.fx || tr.fx != br.fx || tl.fy != tr.fy || bl.fy != br.fy || tl.fx == tr.fx ||
        tl.fy == bl.fy)
        return false;
    // The shared edge must be a diagonal.
    if (shared[0]->fx == shared[1]->fx || shared[0]->fy == shared[1]->fy) return false;
    if (!SameRest(tr, tl) || !SameRest(bl, tl) || !SameRest(br, tl)) return false;
    for (int set = 0; set < 2; ++set)
        if (U(tl, set) != U(bl, set) || U(tr, set) != U(br, set) || V(tl, set) != V(tr, set) ||
            V(bl, set) != V(br, set))
            return false;
    auto area = [](const Vertex* p0, const Vertex* p1, const Vertex* p2) {
        return (p1->fx - p0->fx) * (p2->fy - p0->fy) - (p2->fx - p0->fx) * (p1->fy - p0->fy);
    };
    const std::int64_t area0 = area(first[0], first[1], first[2]);
    const std::int64_t area1 = area(second[0], second[1], second[2]);
    if ((area0 > 0) != (area1 > 0)) return false; // overlapping, not a tiling
    if ((area0 > 0 && pipe->cull == D3DCULL_CW) || (area0 < 0 && pipe->cull == D3DCULL_CCW)) return true;
    SetupRect(Edges(tl, tr, bl));
    return true;
}

// Only the texture coordinates vary over a rectangle: u along x and v along y, so its
// maps are Maps with the steps across the axes, which are zero, left out. Everything is
// worked out straight from the edges (the same operations in the same order as planes
// and then maps), as this runs for every quad of the 2D renderer.
void D3D9Renderer::Impl::SetupRect(const RectEdges& r) {
    const int left = static_cast<int>(CeilDiv256(r.left)), right = static_cast<int>(CeilDiv256(r.right));
    const int top = static_cast<int>(CeilDiv256(r.top)), bottom = static_cast<int>(CeilDiv256(r.bottom));
    const int width = right - left, height = bottom - top;
    if (width <= 0 || height <= 0) return;
    const int clippedLeft = std::max(left, pipe->clipLeft), clippedRight = std::min(right, pipe->clipRight);
    const int clippedTop = std::max(top, pipe->clipTop), clippedBottom = std::min(bottom, pipe->clipBottom);
    if (clippedLeft >= clippedRight || clippedTop >= clippedBottom) return;
    Prim& p = Push();
    p.kind = Kind::Rect;
    p.left = clippedLeft;
    p.right = clippedRight;
    p.top = clippedTop;
    p.bottom = clippedBottom;
    p.ax = left;
    p.ay = top;
    p.color = r.color;
    p.maps = static_cast<std::uint32_t>(batch.maps.size());
#if defined(__SSE2__)
    if (const int count = st->stageCount) {
        // u and v side by side: the same operations in the same order as one at a time.
        const __m128d edge = _mm_div_pd(_mm_set_pd(static_cast<double>(r.top), static_cast<double>(r.left)),
                                        _mm_set1_pd(kSubPixel));
        const __m128d span =
            _mm_sub_pd(_mm_div_pd(_mm_set_pd(static_cast<double>(r.bottom), static_cast<double>(r.right)),
                                  _mm_set1_pd(kSubPixel)),
                       edge);
        const __m128d offset = _mm_sub_pd(_mm_set_pd(top, left), edge);
        const __m128d size = _mm_set_pd(height, width);
        for (int k = 0; k < count; ++k) {
            const State::RectStage& stage = st->rectStages[k];
            __m128d from = _mm_setzero_pd(), to = from;
            if (const int set = stage.set; set >= 0) {
                from = _mm_set_pd(r.vTop[set], r.uLeft[set]);
                to = _mm_set_pd(r.vBottom[set], r.uRight[set]);
            }
            RectSteps steps;
            steps.valid = false;
            RectMap(batch.maps.emplace_back(), stage, from, to, span, offset, size, steps);
        }
        if (MakeTexels(p, batch.maps.back(), TexelSourceOf(*st))) batch.maps.pop_back();
    }
#else
    if (const int count = st->stageCount) {
        const double x0 = static_cast<double>(r.left) / kSubPixel,
                     y0 = static_cast<double>(r.top) / kSubPixel;
        const double spanX = static_cast<double>(r.right) / kSubPixel - x0;
        const double spanY = static_cast<double>(r.bottom) / kSubPixel - y0;
        for (int k = 0; k < count; ++k) {
            StageMap& m = batch.maps.emplace_back();
            const State::RectStage& stage = st->rectStages[k];
            if (!stage.textured) continue;
            // Planes u = uc + udx * x and v = vc + vdy * y from the anchor; a stage without
            // a set reads 0.
            double udx = 0, uc = 0, vdy = 0, vc = 0;
            if (stage.set >= 0) {
                udx = (r.uRight[stage.set] - r.uLeft[stage.set]) / spanX;
                uc = r.uLeft[stage.set] + udx * (left - x0);
                vdy = (r.vBottom[stage.set] - r.vTop[stage.set]) / spanY;
                vc = r.vTop[stage.set] + vdy * (top - y0);
            }
            const double sdx = udx * stage.width, tdy = vdy * stage.height;
            m.linear = std::fabs(sdx * tdy) > 1.0 ? stage.linearMin : stage.linearMag;
            m.s0 = ToFixed(uc * stage.width - 0.5, kMaxTexel);
            m.t0 = ToFixed(vc * stage.height - 0.5, kMaxTexel);
            m.sdx = ToFixed(SnapStep(sdx, width), kMaxTexelStep);
            m.tdy = ToFixed(SnapStep(tdy, height), kMaxTexelStep);
        }
        if (MakeTexels(p, batch.maps.back(), TexelSourceOf(*st))) batch.maps.pop_back();
    }
#endif
    Pushed();
}

void D3D9Renderer::Impl::Line(UINT a, UINT b) {
    SizeVertices();
    Fetch(a);
    Fetch(b);
    const unsigned ca = code[a], cb = code[b];
    if (((ca | cb) & kInvalid) || (ca & cb)) return;
    if ((ca | cb) == 0) {
        SetupLine(screen[a], screen[b]);
        return;
    }
    double t0 = 0, t1 = 1;
    for (int k = 0; k < kPlanes; ++k) {
        const double da = Distance(*st, clip[a], k), db = Distance(*st, clip[b], k);
        if (da < 0 && db < 0) return;
        if (da < 0)
            t0 = std::max(t0, da / (da - db));
        else if (db < 0)
            t1 = std::min(t1, da / (da - db));
    }
    if (t0 >= t1) return;
    SetupLine(Project(*st, Mix(clip[a], clip[b], t0)), Project(*st, Mix(clip[a], clip[b], t1)));
}

void D3D9Renderer::Impl::SetupLine(const ScreenVertex& a, const ScreenVertex& b) {
    const std::int64_t dx = b.fx - a.fx, dy = b.fy - a.fy;
    if (dx == 0 && dy == 0) return;
    Prim p;
    Detail d{};
    p.kind = Kind::Line;
    d.lx = a.fx;
    d.ly = a.fy;
    d.ldx = dx;
    d.ldy = dy;
    d.xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t start = d.xMajor ? a.fx : a.fy, end = d.xMajor ? b.fx : b.fy;
    // Pixel centres from the first end (included) to the last (left out).
    if (end > start) {
        d.m0 = static_cast<int>(CeilDiv256(start));
        d.m1 = static_cast<int>(CeilDiv256(end));
    } else {
        d.m0 = static_cast<int>(FloorDiv(end, kSubPixel)) + 1;
        d.m1 = static_cast<int>(FloorDiv(start, kSubPixel)) + 1;
    }
    if (d.m0 >= d.m1) return;
    const std::int64_t minor0 = d.xMajor ? std::min(a.fy, b.fy) : std::min(a.fx, b.fx);
    const std::int64_t minor1 = d.xMajor ? std::max(a.fy, b.fy) : std::max(a.fx, b.fx);
    const int lowMinor = static_cast<int>(FloorDiv(minor0, kSubPixel)) - 1;
    const int highMinor = static_cast<int>(FloorDiv(minor1, kSubPixel)) + 2;
    p.left = d.xMajor ? d.m0 : lowMinor;
    p.right = d.xMajor ? d.m1 : highMinor;
    p.top = d.xMajor ? lowMinor : d.m0;
    p.bottom = d.xMajor ? highMinor : d.m1;
    p.ax = p.left;
    p.ay = p.top;
    if (!Clip(p)) return;
    // Attributes follow the major axis only.
    const double span = d.xMajor ? b.x - a.x : b.y - a.y;
    const double offset = d.xMajor ? p.ax - a.x : p.ay - a.y;
    auto plane = [&](double va, double vb) {
        Plane pl;
        const double dv = (vb - va) / span;
        (d.xMajor ? pl.dx : pl.dy) = dv;
        pl.c = va + dv * offset;
        return pl;
    };
    p.perspective = a.q != b.q;
    if (p.perspective) d.q = plane(a.q, b.q);
    const double qa = p.perspective ? a.q : 1, qb = p.perspective ? b.q : 1;
    for (int i = 0; i < kVaryings; ++i)
        d.var[i] = plane(a.v[i] * qa, b.v[i] * qb);
    p.flat = std::memcmp(a.v + kColor, b.v + kColor, 4 * sizeof(double)) == 0;
    p.color = PackColor(a.v[kColor], a.v[kColor + 1], a.v[kColor + 2], a.v[kColor + 3]);
    const Plane* const u[2] = {&d.var[kTex], &d.var[kTex + 4]};
    const Plane* const v[2] = {&d.var[kTex + 1], &d.var[kTex + 5]};
    p.maps = Maps(u, v, d.q, p.perspective, std::abs(span) + 1, std::abs(span) + 1);
    p.detail = static_cast<std::uint32_t>(batch.details.size());
    batch.details.push_back(d);
    Add(p);
}

// A rectangle over the whole target whose every pixel ends up as its source, whatever
// was there: nothing it covers shows through.
bool D3D9Renderer::Impl::CoversOpaquely(const Prim& p) const {
    if ((p.kind != Kind::Rect && p.kind != Kind::Texels) || p.left != 0 || p.top != 0 ||
        p.right != pipe->targetWidth || p.bottom != pipe->targetHeight || pipe->alphaTest)
        return false;
    if (st->blend == BlendKind::Copy) return true;
    if (st->blend != BlendKind::Over) return false;
    const bool opaqueColor = (p.color >> 24) == 255;
    switch (st->source) {
    case Source::Diffuse:
        return opaqueColor;
    case Source::TexModulate:
        if (!opaqueColor) return false;
        [[fallthrough]];
    case Source::TexSelect: {
        // Bilinear samples of opaque texels are opaque.
        const D3D9TextureView& tex = pipe->stages[st->stages[0]].texture;
        return tex.surface && tex.surface->IsOpaque();
    }
    default:
        return false;
    }
}

void D3D9Renderer::Impl::Add(const Prim& prim) {
    Prim& p = Push();
    p = prim;
    p.state = st;
    Pushed();
}

void D3D9Renderer::Impl::DropHiddenFills(std::size_t at) {
    while (at >= 1) {
        const Prim& fill = batch.prims[at - 1];
        if (fill.kind != Kind::Fill || fill.target != pipe->target || fill.left != 0 || fill.top != 0 ||
            fill.right != pipe->targetWidth || fill.bottom != pipe->targetHeight ||
            !CoversOpaquely(batch.prims[at]))
            break;
        batch.pixels -= static_cast<long long>(fill.right - fill.left) * (fill.bottom - fill.top);
        batch.prims.erase(batch.prims.begin() + static_cast<std::ptrdiff_t>(at - 1));
        --at;
    }
}

// References keep what the queue and the current state name alive; marks say what queued
// work reads and writes, so that nothing overlaps it that must come after it.
void D3D9Renderer::Impl::Hold(D3D9Surface* surface) {
    if (!surface || surface->HeldBy(epoch)) return;
    surface->MarkHeld(epoch);
    surface->AddRef();
    held.push_back(surface);
}

void D3D9Renderer::Impl::HoldCurrent() {
    if (!st) return;
    Hold(st->pipe.targetSurface);
    for (const D3D9Stage& stage : st->pipe.stages)
        Hold(stage.texture.surface);
}

void D3D9Renderer::Impl::MarkCurrent() {
    marked = epoch;
    pool[stIndex].marked = epoch;
    if (D3D9Surface* target = st->pipe.targetSurface) {
        target->MarkQueued(epoch, true);
        target->Written();
    }
    for (const D3D9Stage& stage : st->pipe.stages)
        if (stage.texture.surface) stage.texture.surface->MarkQueued(epoch, false);
}

// Before the current state first queues work in this queue: what it reads must not be
// written by queued work, nor what it writes be read by it; else that work is done first.
void D3D9Renderer::Impl::PrepareCurrent() {
    if (marked == epoch) return;
    Settle();
    bool conflict = st->pipe.targetSurface && st->pipe.targetSurface->QueuedRead(epoch);
    for (const D3D9Stage& stage : st->pipe.stages)
        conflict = conflict || (stage.texture.surface && stage.texture.surface->QueuedWrite(epoch));
    if (conflict) Flush();
    MarkCurrent();
}

void D3D9Renderer::Impl::Flush() {
    if (!batch.prims.empty()) {
        // A state is read by the bands as a few records are.
        constexpr std::size_t kStateRecords = 4;
        const int bands = D3D9Workers::BandsFor(batch.pixels, batch.prims.size() + kStateRecords * statesUsed,
                                                batch.bottom - batch.top);
        if (bands == 1) {
            RasterBand(batch, batch.top, batch.bottom);
        } else {
            Split(batch, bands, split);
            D3D9Workers::Run(bands, [&](int band) { RasterBand(batch, split, band); });
        }
        batch.Clear();
    }
    // A new queue, which marks nothing and holds only what the current state names. That
    // is held again before the old references go: they may be all that keeps it.
    ++epoch;
    std::vector<D3D9Surface*> old;
    old.swap(held);
    HoldCurrent();
    for (D3D9Surface* s : old)
        s->Release();
    if (statesUsed > 0) {
        const std::size_t current = stIndex;
        for (std::size_t i = 0; i < statesUsed; ++i)
            if (i != current) states[i]->pipe.pixelProgramHeld.reset();
        if (current < statesUsed) {
            std::swap(states[0], states[current]);
            std::swap(constants[0], constants[current]);
            std::swap(pool[0], pool[current]);
            statesUsed = 1;
            stIndex = 0;
        } else {
            statesUsed = 0;
            stIndex = kNoState;
        }
    }
}

// A state of the pool for the next draws, after those queued with the current one.
State& D3D9Renderer::Impl::NextState(std::size_t& index) {
    Settle();
    if (statesUsed >= kMaxQueuedPrims) Flush();
    if (statesUsed == states.size()) {
        states.push_back(std::make_unique<State>());
        constants.emplace_back();
        pool.emplace_back();
    }
    index = statesUsed++;
    return *states[index];
}

void D3D9Renderer::Impl::MakeCurrent(const State& state, bool family, bool held) {
    st = &state;
    pipe = &state.pipe;
    stripQuads = state.axisQuads && pipe->clipLeft < pipe->clipRight && pipe->clipTop < pipe->clipBottom;
    const FvfLayout& l = state.layout;
    quadFormat = QuadFormat::Other;
    if (!l.rhw && l.normal < 0 && l.diffuse == 12) {
        if (l.tex[0] < 0)
            quadFormat = QuadFormat::Color;
        else if (l.tex[0] == 16)
            quadFormat = l.tex[1] < 0     ? QuadFormat::ColorTex1
                         : l.tex[1] == 24 ? QuadFormat::ColorTex2
                                          : quadFormat;
    }
    marked = 0;
    // A family shares the transform and the guard band the place follows from.
    if (!family) axisPlace.valid = false;
    if (!held) HoldCurrent();
}

void D3D9Renderer::SetState(const D3D9Pipeline& pipe) {
    Impl& im = *mImpl;
    std::size_t index;
    State& state = im.NextState(index);
    im.pool[index] = {im.nextFamily++, 0};
    im.Remember(im.RecentBucket(pipe.stages[0].texture.bits), index);
    im.stIndex = index;
    state.pipe = pipe;
    if (pipe.pixelProgram && pipe.pixelConstants) {
        std::unique_ptr<float[][4]>& copy = im.constants[index];
        if (!copy) copy = std::make_unique<float[][4]>(kD3D9ShaderConstants);
        std::memcpy(copy.get(), pipe.pixelConstants, sizeof(float) * 4 * kD3D9ShaderConstants);
        state.pipe.pixelConstants = copy.get();
    }
    Analyze(state);
    im.MakeCurrent(state);
}

// A state of the current one's family queued with these textures on stages [0, count),
// or null: one of the last two made for the first stage's texture, when that matches.
// Draws that switch among a few textures find theirs, and the states they queue stay few.
const State* D3D9Renderer::Impl::PooledWithTextures(const D3D9TextureView* views, int count,
                                                    std::size_t& index) {
    if (stIndex >= statesUsed) return nullptr;
    Recent* bucket = RecentBucket(views, count);
    for (int way = 0; way < 2; ++way) {
        const Recent& r = bucket[way];
        if (r.epoch != epoch || r.index >= statesUsed) continue;
        const std::size_t i = r.index;
        if (pool[i].family != pool[stIndex].family) continue;
        const D3D9Pipeline& pipe = states[i]->pipe;
        bool same = true;
        for (int s = 0; s < count && same; ++s) {
            const D3D9TextureView& a = pipe.stages[s].texture;
            const D3D9TextureView& b = views[s];
            same = a.bits == b.bits && a.surface == b.surface && a.width == b.width && a.height == b.height &&
                   a.pitch == b.pitch;
        }
        if (same) {
            index = i;
            return states[i].get();
        }
    }
    return nullptr;
}

void D3D9Renderer::SetTextures(const D3D9TextureView* views, int count) {
    Impl& im = *mImpl;
    const State* current = im.st;
    if (!current || current->pipe.pixelProgram) return;
    // A state queued before with the same textures serves again: it is what the copy
    // below would make, and its surfaces are held by this queue already.
    std::size_t pooledIndex = 0;
    if (const State* pooled = im.PooledWithTextures(views, count, pooledIndex)) {
        if (pooled != current) {
            im.Settle();
            im.stIndex = pooledIndex;
            im.MakeCurrent(*pooled, true, true);
            // Marked in this queue: nothing queued since can conflict with it, as whatever
            // would have was made first, which began a new queue.
            if (im.pool[pooledIndex].marked == im.epoch) {
                im.marked = im.epoch;
                if (D3D9Surface* target = pooled->pipe.targetSurface) target->Written();
            }
        }
        return;
    }
    std::size_t index;
    State& state = im.NextState(index);
    // The current state survives a flush NextState makes, as the first of the pool.
    current = im.st;
    im.pool[index] = {im.pool[im.CurrentIndex()].family, 0};
    im.Remember(im.RecentBucket(views, count), index);
    im.stIndex = index;
    if (&state != current) state = *current;
    bool presence = false; // a stage gained or lost its texture
    for (int s = 0; s < count; ++s) {
        D3D9TextureView& view = state.pipe.stages[s].texture;
        presence = presence || (view.bits != nullptr) != (views[s].bits != nullptr);
        view = views[s];
    }
    if (presence) {
        Analyze(state);
    } else {
        for (int k = 0; k < state.stageCount; ++k) {
            const D3D9TextureView& view = state.pipe.stages[state.stages[k]].texture;
            state.rectStages[k].width = view.width;
            state.rectStages[k].height = view.height;
        }
    }
    im.MakeCurrent(state, true);
}

void D3D9Renderer::Draw(D3DPRIMITIVETYPE type, UINT primitives, const std::uint8_t* vertices, UINT stride,
                        const std::uint16_t* indices, UINT minIndex, UINT numVertices) {
    Impl& im = *mImpl;
    if (!im.st) return;
    const D3D9Pipeline& pipe = *im.pipe;
    if (pipe.clipLeft >= pipe.clipRight || pipe.clipTop >= pipe.clipBottom) return;
    im.PrepareCurrent();
    const bool axis = im.st->axisQuads;
    // The commonest draw of all: one quad as a strip of four vertices.
    const bool stripQuad = axis && type == D3DPT_TRIANGLESTRIP && primitives == 2 && !indices;
    if (stripQuad && im.StripQuad(vertices, vertices + stride, vertices + 2 * stride, vertices + 3 * stride))
        return;
    im.vertices = vertices;
    im.stride = stride;
    im.minIndex = minIndex;
    im.numVertices = numVertices;
    im.sized = false;
    auto slot = [&](UINT n) -> UINT { return indices ? indices[n] - minIndex : n; };
    switch (type) {
    case D3DPT_TRIANGLELIST:
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: {
        auto corners = [&](UINT k, UINT out[3]) {
            if (type == D3DPT_TRIANGLELIST) {
                out[0] = slot(3 * k), out[1] = slot(3 * k + 1), out[2] = slot(3 * k + 2);
            } else if (type == D3DPT_TRIANGLEFAN) {
                out[0] = slot(0), out[1] = slot(k + 1), out[2] = slot(k + 2);
            } else if (k % 2 == 0) { // strips alternate their winding back
                out[0] = slot(k), out[1] = slot(k + 1), out[2] = slot(k + 2);
            } else {
                out[0] = slot(k + 1), out[1] = slot(k), out[2] = slot(k + 2);
            }
        };
        const bool quick = im.st->quickQuads;
        if (stripQuad) {
            static constexpr UINT kFirst[3] = {0, 1, 2}, kSecond[3] = {2, 1, 3};
            im.Settle();
            if (im.AxisPair(kFirst, kSecond)) break;
        }
        for (UINT k = 0; k < primitives;) {
            UINT a[3], b[3];
            corners(k, a);
            if (k + 1 < primitives) {
                corners(k + 1, b);
                // Quads of the 2D renderer's lists, in its order: kept as strips are.
                if (axis && b[0] == a[2] && b[1] == a[1] &&
                    im.StripQuad(im.VertexAt(a[0]), im.VertexAt(a[1]), im.VertexAt(a[2]),
                                 im.VertexAt(b[2]))) {
                    k += 2;
                    continue;
                }
                im.Settle();
                if ((axis && im.AxisPair(a, b)) || (quick && im.QuickPair(a, b)) ||
                    im.TryRect(a[0], a[1], a[2], b[0], b[1], b[2])) {
                    k += 2;
                    continue;
                }
            }
            im.Settle();
            im.Triangle(a[0], a[1], a[2]);
            ++k;
        }
        break;
    }
    case D3DPT_LINELIST:
        im.Settle();
        for (UINT k = 0; k < primitives; ++k)
            im.Line(slot(2 * k), slot(2 * k + 1));
        break;
    case D3DPT_LINESTRIP:
        im.Settle();
        for (UINT k = 0; k < primitives; ++k)
            im.Line(slot(k), slot(k + 1));
        break;
    default:
        break;
    }
}

void D3D9Renderer::DrawStrip(const std::uint8_t* vertices, UINT stride) {
    Impl& im = *mImpl;
    if (im.stripQuads) {
        if (im.marked != im.epoch) im.PrepareCurrent();
        const std::uint8_t *v1 = vertices + stride, *v2 = v1 + stride, *v3 = v2 + stride;
        // The 2D renderer's textured quads, without a call more.
        if (im.quadFormat == Impl::QuadFormat::ColorTex1
                ? im.StripQuadOf(FixedFormat<12, 16, -1>{}, vertices, v1, v2, v3)
                : im.StripQuad(vertices, v1, v2, v3))
            return;
    }
    Draw(D3DPT_TRIANGLESTRIP, 2, vertices, stride, nullptr, 0, 4);
}

void D3D9Renderer::Fill(D3D9Surface& surface, const RECT& rect, D3DCOLOR color) {
    Impl& im = *mImpl;
    im.Settle();
    // The fill must not overlap queued reads of the surface (a later draw that reads it
    // finds it marked written, and waits for it).
    if (surface.QueuedRead(im.epoch)) im.Flush();
    Prim p;
    p.kind = Kind::Fill;
    p.left = rect.left;
    p.top = rect.top;
    p.right = rect.right;
    p.bottom = rect.bottom;
    p.target = surface.Bits();
    p.pitch = surface.Width();
    p.color = surface.IsOpaqueFormat() ? color | 0xFF000000u : color;
    im.Hold(&surface);
    surface.MarkQueued(im.epoch, true);
    surface.Written();
    im.batch.prims.push_back(p);
    im.Queued();
}

void D3D9Renderer::Flush() {
    mImpl->Settle();
    mImpl->Flush();
}

// Kept quads mark what they touch when they are drawn, as every draw does.
void D3D9Renderer::BeforeAccess(const D3D9Surface& surface) {
    if (!surface.QueuedBy(mImpl->epoch)) return;
    mImpl->Settle();
    mImpl->Flush();
}

void D3D9Renderer::Finish() {
    Impl& im = *mImpl;
    im.Settle();
    // Without a current state nothing is held again afterwards.
    im.st = nullptr;
    im.stIndex = Impl::kNoState;
    im.pipe = nullptr;
    im.stripQuads = false;
    im.Flush();
}
