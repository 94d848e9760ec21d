#pragma once
// What draws become before their pixels are made: primitives in fixed point with their
// attribute planes and texture walks, each naming the state it is drawn with, and fills.
// The rasteriser makes the pixels of a list of them one band of rows at a time, in list
// order; bands never share a pixel, so threads can make the bands of one list at once.

#include "platform/d3d9/D3D9Pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace D3D9Raster {

// Varyings: colour r, g, b, a (0..255), then two texture sets of four.
inline constexpr int kVaryings = 12;
inline constexpr int kColor = 0;
inline constexpr int kTex = 4;

inline constexpr int kSubPixel = 256; // vertex positions snap to 1/256 pixel

// Texture coordinates in 32.32 texels are clamped to these magnitudes.
inline constexpr double kMaxTexel = 268435456.0; // 2^28 texels
inline constexpr double kMaxTexelStep = 4096.0;  // texels per pixel

inline std::uint32_t Channel(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<std::uint32_t>(v + 0.5);
}

// An interpolated colour: each channel rounded to nearest and clamped.
inline std::uint32_t PackColor(double r, double g, double b, double a) {
    return (Channel(a) << 24) | (Channel(r) << 16) | (Channel(g) << 8) | Channel(b);
}

// floor(v) for |v| < 2^63, without a call into the maths library.
inline std::int64_t FloorToInt(double v) {
    const auto i = static_cast<std::int64_t>(v);
    return i - (v < static_cast<double>(i) ? 1 : 0);
}

// Texels to 32.32 fixed point, clamped to +-limit; NaN reads 0.
inline std::int64_t ToFixed(double texels, double limit) {
    if (!(texels == texels)) return 0;
    const double c = std::clamp(texels, -limit, limit);
    return FloorToInt(c * 4294967296.0 + 0.5);
}

// Value at pixel (anchor + (x, y)).
struct Plane {
    double c = 0, dx = 0, dy = 0;
    double At(int x, int y) const { return c + dx * x + dy * y; }
};

// Texture addressing of one stage over an affine primitive, 32.32 texels at the anchor.
struct alignas(64) StageMap {
    std::int64_t s0 = 0, sdx = 0, sdy = 0, t0 = 0, tdx = 0, tdy = 0;
    bool linear = false;
};

enum class Source : std::uint8_t { Diffuse, TexSelect, TexModulate, Stages, Shader };
enum class BlendKind : std::uint8_t { Copy, Over, Add, ReverseSubtract, StraightOver, General };

// Where a vertex format keeps its parts (byte offsets; -1: absent).
struct FvfLayout {
    bool rhw = false;
    int normal = -1;
    int diffuse = -1;
    int tex[2] = {-1, -1};
    int size = 0;
};

FvfLayout Layout(DWORD fvf);

// A pipeline state with what follows from it, worked out once for all the draws made
// with it.
struct State {
    D3D9Pipeline pipe;
    FvfLayout layout;
    int stages[kD3D9Stages] = {}; // the stages that change the colour, in order
    int stageCount = 0;
    Source source = Source::Diffuse;
    BlendKind blend = BlendKind::Copy;
    bool coverageAllChannels = false;
    // Quads may skip the general vertex path: no vertex program, no pixel program.
    bool quickQuads = false;
    // And more of it: untransformed positions whose transform keeps the axes and w.
    bool axisQuads = false;
    std::uint8_t texSets = 0; // bit s: a textured stage reads texture coordinate set s
    // What a rectangle's texture walks need of each colour-changing stage, in the state's
    // order: read by every rectangle, so kept here rather than looked up in the pipeline.
    struct RectStage {
        bool textured = false;
        int set = -1; // the texture coordinate set it reads; -1: none, it reads 0
        double width = 0, height = 0;
        bool linearMin = false, linearMag = false;
    };
    RectStage rectStages[kD3D9Stages];
    // Guard band in x / w and y / w, and the screen mapping.
    double gxLow = 0, gxHigh = 0, gyLow = 0, gyHigh = 0;
    double ox = 0, kx = 1, oy = 0, ky = 1;
};

// Works out the derived parts of state.pipe.
void Analyze(State& state);

// Texels: a rectangle whose rows are rows of its texture's texels (MakeTexels).
enum class Kind : std::uint8_t { Triangle, Rect, Texels, Line, Fill };

struct alignas(64) Prim {
    Kind kind = Kind::Rect;
    bool flat = true; // one colour, `color`
    bool perspective = false;
    int top = 0, bottom = 0, left = 0, right = 0; // pixels it may touch, inside the clip rectangle
    int ax = 0, ay = 0;                           // anchor pixel of the planes and maps
    std::uint32_t color = 0;                      // fills: the value stored
    const State* state = nullptr;                 // null for fills
    union {
        std::uint32_t* target = nullptr; // fills: the surface's pixels
        const std::uint32_t* texels;     // texels: the texel of pixel (left, top)
    };
    int pitch = 0;            // fills, texels: pixels
    std::uint32_t maps = 0;   // first of the state's stageCount maps in Batch::maps
    std::uint32_t detail = 0; // triangles and lines: Batch::details index
};

// Triangles and lines: edges and interpolated attributes.
struct Detail {
    std::int64_t ea[3], eb[3], ec[3]; // triangle: inside where ea * i + eb * j + ec >= 0
    // Line, in 1/256 pixel: start, direction; major-axis pixels [m0, m1).
    std::int64_t lx, ly, ldx, ldy;
    bool xMajor;
    int m0, m1;
    Plane q;              // 1 / w (perspective only)
    Plane var[kVaryings]; // varyings, times q when perspective
};

struct Batch {
    std::vector<Prim> prims;
    std::vector<StageMap> maps;
    std::vector<Detail> details;
    long long pixels = 0; // area of the prims' bounds
    int top = 0, bottom = 0;

    void Clear() {
        prims.clear();
        maps.clear();
        details.clear();
        pixels = 0;
        top = bottom = 0;
    }
};

// What MakeTexels reads of a state, worked out once for the rectangles set up with it.
struct TexelSource {
    bool usable = false;   // one stage that selects or modulates its texture, no alpha test
    bool tintable = false; // the blend takes a tint on the way (a colour other than white)
    bool modulate = false;
    const std::uint32_t* bits = nullptr;
    std::int64_t width = 0, height = 0;
    int pitch = 0;
};

inline TexelSource TexelSourceOf(const State& state) {
    TexelSource t;
    t.usable =
        (state.source == Source::TexSelect || state.source == Source::TexModulate) && !state.pipe.alphaTest;
    if (!t.usable) return t;
    t.modulate = state.source == Source::TexModulate;
    t.tintable = state.blend == BlendKind::Over;
    const D3D9TextureView& tex = state.pipe.stages[state.stages[0]].texture;
    t.bits = tex.bits;
    t.width = tex.width;
    t.height = tex.height;
    t.pitch = tex.pitch;
    return t;
}

// MakeTexels once the steps are one texel per pixel and the tint is known to be taken:
// with the map's origin (s0, t0) and its filter's `half` texel and the `fraction` bits
// that must then be clear (bilinear: 1 << 23 and 0xFF000000; point: 1 << 31 and 0).
[[gnu::always_inline]] inline bool TexelsAt(Prim& p, std::int64_t s0, std::int64_t t0, std::int64_t half,
                                            std::int64_t fraction, const TexelSource& src) {
    const std::int64_t s = s0 + half, t = t0 + half;
    // Bilinear: the weights of the texels past the centre round to nothing.
    if (((s | t) & fraction) != 0) return false;
    const std::int64_t i = (s >> 32) + (p.left - p.ax), j = (t >> 32) + (p.top - p.ay);
    // 0 <= i <= width - (right - left), and so for j: no sign bit in any of them.
    if ((i | (src.width - (p.right - p.left) - i) | j | (src.height - (p.bottom - p.top) - j)) < 0)
        return false;
    p.kind = Kind::Texels;
    p.texels = src.bits + static_cast<std::size_t>(j) * static_cast<std::size_t>(src.pitch) +
               static_cast<std::size_t>(i);
    p.pitch = src.pitch;
    return true;
}

// The half texel and fraction bits TexelsAt takes for a filter.
inline std::int64_t TexelsHalf(bool linear) {
    return linear ? std::int64_t{1} << 23 : std::int64_t{1} << 31;
}
inline std::int64_t TexelsFraction(bool linear) {
    return linear ? 0xFF000000 : 0;
}

// A textured rectangle whose map `m` shows the texture at one texel per pixel, texel
// centres on pixel centres (or, bilinear, within 1/256 texel of them), all inside the
// texture, becomes of kind Texels: its rows are blended straight from the texture's rows.
// False, and p unchanged, when it is not so.
inline bool MakeTexels(Prim& p, const StageMap& m, const TexelSource& src) {
    constexpr std::int64_t kOne = std::int64_t{1} << 32;
    if (!src.usable || (src.modulate && p.color != 0xFFFFFFFFu && !src.tintable)) return false;
    if (m.sdx != kOne || m.tdy != kOne || m.sdy != 0 || m.tdx != 0) return false;
    return TexelsAt(p, m.s0, m.t0, TexelsHalf(m.linear), TexelsFraction(m.linear), src);
}

// The pixels of every prim of the batch within rows [top, bottom), in order.
void RasterBand(const Batch& batch, int top, int bottom);

// A batch's rows split into bands of (nearly) equal height, with the prims each band
// touches listed once, so that a band walks only its own prims. Kept between batches for
// its storage.
struct Bands {
    std::vector<int> edges;                        // band b: rows [edges[b], edges[b + 1])
    std::vector<std::vector<std::uint32_t>> lists; // band b's prims (Batch::prims indices), in order
    std::vector<std::uint8_t> bandOfRow;           // from the batch's top row on
};

// Splits the batch's rows into `count` (1 .. 255) bands.
void Split(const Batch& batch, int count, Bands& bands);
// The pixels of band `band`'s prims within its rows, in order.
void RasterBand(const Batch& batch, const Bands& bands, int band);

} // namespace D3D9Raster
