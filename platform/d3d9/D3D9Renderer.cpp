#include "platform/d3d9/D3D9Renderer.h"

#include "platform/d3d9/D3D9PixelMath.h"
#include "platform/d3d9/D3D9Spans.h"
#include "platform/d3d9/D3D9Workers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

using D3D9Pixel::FloorDiv;
using D3D9Pixel::Mul255;
using D3D9Spans::kTexelOne;

// Varyings: colour r, g, b, a (0..255), then two texture sets of four.
constexpr int kVaryings = 12;
constexpr int kColor = 0;
constexpr int kTex = 4;

constexpr int kSubPixel = 256; // vertex positions snap to 1/256 pixel
constexpr int kChunk = 256;    // pixels shaded at once

// Screen positions are kept within this range by clipping (guard band), so fixed-point
// edge arithmetic cannot overflow.
constexpr double kGuardLow = -16384.0;
constexpr double kGuardHigh = 32768.0;
constexpr double kMinW = 1e-6;

// Texture coordinates in 32.32 texels are clamped to these magnitudes.
constexpr double kMaxTexel = 268435456.0; // 2^28 texels
constexpr double kMaxTexelStep = 4096.0;  // texels per pixel

struct FvfLayout {
    bool rhw = false;
    int normal = -1;
    int diffuse = -1;
    int tex[2] = {-1, -1};
    int size = 0;
};

FvfLayout Layout(DWORD fvf) {
    FvfLayout l;
    l.rhw = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    int offset = l.rhw ? 16 : 12;
    if (fvf & D3DFVF_NORMAL) {
        l.normal = offset;
        offset += 12;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        l.diffuse = offset;
        offset += 4;
    }
    const int sets = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    for (int s = 0; s < sets; ++s) {
        l.tex[s] = offset;
        offset += 8;
    }
    l.size = offset;
    return l;
}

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

inline std::uint32_t Channel(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<std::uint32_t>(v + 0.5);
}

inline std::uint32_t PackColor(double r, double g, double b, double a) {
    return (Channel(a) << 24) | (Channel(r) << 16) | (Channel(g) << 8) | Channel(b);
}

inline std::int64_t ToFixed(double texels, double limit) {
    if (!(texels == texels)) return 0;
    const double c = std::clamp(texels, -limit, limit) * 4294967296.0 + 0.5;
    // floor, without a library call: |c| stays below 2^61.
    const auto t = static_cast<std::int64_t>(c);
    return static_cast<double>(t) > c ? t - 1 : t;
}

inline std::int64_t Snap(double v) {
    return static_cast<std::int64_t>(std::floor(v * kSubPixel + 0.5));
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

// Value at pixel (anchor + (x, y)).
struct Plane {
    double c = 0, dx = 0, dy = 0;
    double At(int x, int y) const { return c + dx * x + dy * y; }
};

// Texture addressing of one stage over an affine primitive, 32.32 texels at the anchor.
struct StageMap {
    std::int64_t s0 = 0, sdx = 0, sdy = 0, t0 = 0, tdx = 0, tdy = 0;
    bool linear = false;
};

enum class Kind : std::uint8_t { Triangle, Rect, Line };

struct D3D9Prim {
    Kind kind;
    int top, bottom, left, right;     // pixels it may touch, inside the clip rectangle
    std::int64_t ea[3], eb[3], ec[3]; // triangle: inside where ea * i + eb * j + ec >= 0
    // Line, in 1/256 pixel: start, direction; major-axis pixels [m0, m1).
    std::int64_t lx, ly, ldx, ldy;
    bool xMajor;
    int m0, m1;
    int ax, ay; // anchor pixel of the planes and maps
    bool perspective;
    bool flat; // one colour, `color`
    std::uint32_t color;
    Plane q;              // 1 / w (perspective only)
    Plane var[kVaryings]; // varyings, times q when perspective
    StageMap map[kD3D9Stages];
};

enum class Source { Diffuse, TexSelect, TexModulate, Stages, Shader };
enum class BlendKind { Copy, Over, Add, ReverseSubtract, StraightOver, General };

struct DrawCtx {
    const D3D9Pipeline* pipe;
    FvfLayout layout;
    int stages[kD3D9Stages];
    int stageCount = 0;
    Source source = Source::Diffuse;
    BlendKind blend = BlendKind::Copy;
    bool coverageAllChannels = false;
    // Guard band in x / w and y / w, and the screen mapping.
    double gxLow, gxHigh, gyLow, gyHigh;
    double ox, kx, oy, ky;
};

bool IsWhiteArg(const D3D9Pipeline& pipe, const D3D9Stage& st, DWORD arg, bool alpha) {
    if (arg == D3DTA_TEXTURE) return st.texture.bits == nullptr;
    if (arg == D3DTA_TFACTOR)
        return alpha ? (pipe.textureFactor >> 24) == 255 : (pipe.textureFactor | 0xFF000000u) == 0xFFFFFFFFu;
    return false;
}

// A stage that hands its input on unchanged.
bool IsIdentity(const D3D9Pipeline& pipe, const D3D9Stage& st, bool first) {
    auto current = [&](DWORD a) { return a == D3DTA_CURRENT || (first && a == D3DTA_DIFFUSE); };
    auto passes = [&](DWORD op, DWORD a1, DWORD a2, bool alpha) {
        switch (op) {
        case D3DTOP_SELECTARG1:
            return current(a1);
        case D3DTOP_SELECTARG2:
            return current(a2);
        case D3DTOP_MODULATE:
            return (current(a1) && IsWhiteArg(pipe, st, a2, alpha)) ||
                   (current(a2) && IsWhiteArg(pipe, st, a1, alpha));
        default:
            return false;
        }
    };
    const bool alphaPasses =
        st.alphaOp == D3DTOP_DISABLE || passes(st.alphaOp, st.alphaArg1, st.alphaArg2, true);
    return passes(st.colorOp, st.colorArg1, st.colorArg2, false) && alphaPasses;
}

// How the texture takes part in a stage: 1 selected, 2 modulated with the diffuse colour.
int TextureUse(DWORD op, DWORD a1, DWORD a2, bool diffuseIsCurrent) {
    auto diffuse = [&](DWORD a) { return a == D3DTA_DIFFUSE || (diffuseIsCurrent && a == D3DTA_CURRENT); };
    if ((op == D3DTOP_SELECTARG1 && a1 == D3DTA_TEXTURE) || (op == D3DTOP_SELECTARG2 && a2 == D3DTA_TEXTURE))
        return 1;
    if (op == D3DTOP_MODULATE &&
        ((a1 == D3DTA_TEXTURE && diffuse(a2)) || (a2 == D3DTA_TEXTURE && diffuse(a1))))
        return 2;
    return 0;
}

DrawCtx Analyze(const D3D9Pipeline& pipe) {
    DrawCtx ctx;
    ctx.pipe = &pipe;
    ctx.layout = Layout(pipe.fvf);
    for (int s = 0; s < kD3D9Stages; ++s) {
        const D3D9Stage& st = pipe.stages[s];
        if (st.colorOp == D3DTOP_DISABLE) break;
        if (!IsIdentity(pipe, st, ctx.stageCount == 0)) ctx.stages[ctx.stageCount++] = s;
    }
    if (pipe.pixelProgram) {
        ctx.source = Source::Shader;
    } else if (ctx.stageCount == 0) {
        ctx.source = Source::Diffuse;
    } else {
        ctx.source = Source::Stages;
        const D3D9Stage& st = pipe.stages[ctx.stages[0]];
        if (ctx.stageCount == 1 && st.texture.bits) {
            // Earlier stages were identities: CURRENT is still the diffuse colour.
            const int c = TextureUse(st.colorOp, st.colorArg1, st.colorArg2, true);
            const int a = TextureUse(st.alphaOp, st.alphaArg1, st.alphaArg2, true);
            if (c == 1 && a == 1) ctx.source = Source::TexSelect;
            if (c == 2 && a == 2) ctx.source = Source::TexModulate;
        }
    }
    const D3D9Blend& b = pipe.blend;
    auto same = [&](DWORD src, DWORD dst) {
        return b.src == src && b.dst == dst && b.op == D3DBLENDOP_ADD && b.srcAlpha == src &&
               b.dstAlpha == dst && b.opAlpha == D3DBLENDOP_ADD;
    };
    if (!b.enabled || same(D3DBLEND_ONE, D3DBLEND_ZERO))
        ctx.blend = BlendKind::Copy;
    else if (same(D3DBLEND_ONE, D3DBLEND_INVSRCALPHA))
        ctx.blend = BlendKind::Over;
    else if (same(D3DBLEND_ONE, D3DBLEND_ONE))
        ctx.blend = BlendKind::Add;
    else if (b.src == D3DBLEND_ONE && b.dst == D3DBLEND_ONE && b.op == D3DBLENDOP_REVSUBTRACT &&
             b.srcAlpha == D3DBLEND_ONE && b.dstAlpha == D3DBLEND_ONE && b.opAlpha == D3DBLENDOP_REVSUBTRACT)
        ctx.blend = BlendKind::ReverseSubtract;
    else if (b.src == D3DBLEND_SRCALPHA && b.dst == D3DBLEND_INVSRCALPHA && b.op == D3DBLENDOP_ADD &&
             b.srcAlpha == D3DBLEND_ONE && b.dstAlpha == D3DBLEND_INVSRCALPHA && b.opAlpha == D3DBLENDOP_ADD)
        ctx.blend = BlendKind::StraightOver;
    else
        ctx.blend = BlendKind::General;
    ctx.coverageAllChannels = !b.enabled || b.src == D3DBLEND_ONE;

    if (ctx.layout.rhw) {
        ctx.ox = 0;
        ctx.kx = 1;
        ctx.oy = 0;
        ctx.ky = 1;
    } else {
        ctx.kx = pipe.vpWidth / 2;
        ctx.ox = pipe.vpX + ctx.kx;
        ctx.ky = -pipe.vpHeight / 2;
        ctx.oy = pipe.vpY - ctx.ky;
    }
    auto guard = [](double o, double k, double& low, double& high) {
        if (k == 0) {
            low = high = 0;
            return;
        }
        const double a = (kGuardLow - o) / k, c = (kGuardHigh - o) / k;
        low = std::min(a, c);
        high = std::max(a, c);
    };
    guard(ctx.ox, ctx.kx, ctx.gxLow, ctx.gxHigh);
    guard(ctx.oy, ctx.ky, ctx.gyLow, ctx.gyHigh);
    return ctx;
}

// Clip planes; a vertex is inside plane k when Distance(k) >= 0.
constexpr int kPlanes = 7;

double Distance(const DrawCtx& ctx, const ClipVertex& v, int plane) {
    const double x = v.p[0], y = v.p[1], z = v.p[2], w = v.p[3];
    switch (plane) {
    case 0:
        return x - ctx.gxLow * w;
    case 1:
        return ctx.gxHigh * w - x;
    case 2:
        return y - ctx.gyLow * w;
    case 3:
        return ctx.gyHigh * w - y;
    case 4:
        return ctx.layout.rhw ? 1.0 : z;
    case 5:
        return ctx.layout.rhw ? 1.0 : w - z;
    default:
        return w - kMinW;
    }
}

unsigned Outcode(const DrawCtx& ctx, const ClipVertex& v) {
    const double x = v.p[0], y = v.p[1], z = v.p[2], w = v.p[3];
    unsigned code = 0;
    code |= !(x - ctx.gxLow * w >= 0) ? 1u : 0u;
    code |= !(ctx.gxHigh * w - x >= 0) ? 2u : 0u;
    code |= !(y - ctx.gyLow * w >= 0) ? 4u : 0u;
    code |= !(ctx.gyHigh * w - y >= 0) ? 8u : 0u;
    if (!ctx.layout.rhw) {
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

ScreenVertex Project(const DrawCtx& ctx, const ClipVertex& c) {
    ScreenVertex s;
    const double q = 1.0 / c.p[3];
    s.fx = Snap(ctx.ox + ctx.kx * (c.p[0] * q));
    s.fy = Snap(ctx.oy + ctx.ky * (c.p[1] * q));
    s.x = static_cast<double>(s.fx) / kSubPixel;
    s.y = static_cast<double>(s.fy) / kSubPixel;
    s.q = q;
    std::memcpy(s.v, c.v, sizeof s.v);
    return s;
}

bool SameVertex(const ScreenVertex& a, const ScreenVertex& b) {
    return a.fx == b.fx && a.fy == b.fy && a.q == b.q && std::memcmp(a.v, b.v, sizeof a.v) == 0;
}

std::int64_t CeilDiv256(std::int64_t v) {
    return -FloorDiv(-v, kSubPixel);
}

} // namespace

struct D3D9Renderer::Impl {
    std::vector<ClipVertex> clip;
    std::vector<unsigned> code; // outcode, or kInvalid
    std::vector<ScreenVertex> screen;
    std::vector<std::uint8_t> fetched;
    std::vector<D3D9Prim> prims;

    static constexpr unsigned kInvalid = 0x80000000u;

    const D3D9Pipeline* pipe = nullptr;
    DrawCtx ctx;
    const std::uint8_t* vertices = nullptr;
    UINT stride = 0;
    UINT minIndex = 0;

    void Fetch(UINT slot);
    void Triangle(UINT a, UINT b, UINT c);
    bool TryRect(UINT a0, UINT a1, UINT a2, UINT b0, UINT b1, UINT b2);
    void Line(UINT a, UINT b);
    void ClippedTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, unsigned planes);
    void SetupTriangle(const ScreenVertex* v0, const ScreenVertex* v1, const ScreenVertex* v2);
    void SetupRect(const ScreenVertex* const* corners);
    void SetupLine(const ScreenVertex& a, const ScreenVertex& b);
    void Attributes(D3D9Prim& p, const ScreenVertex* v0, const ScreenVertex* v1, const ScreenVertex* v2);
    void Maps(D3D9Prim& p, double width, double height);
    bool Clip(D3D9Prim& p) const;
};

D3D9Renderer::D3D9Renderer() : mImpl(new Impl) {}
D3D9Renderer::~D3D9Renderer() {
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

UINT D3D9Renderer::VertexCount(D3DPRIMITIVETYPE type, UINT n) {
    switch (type) {
    case D3DPT_LINELIST:
        return 2 * n;
    case D3DPT_LINESTRIP:
        return n + 1;
    case D3DPT_TRIANGLELIST:
        return 3 * n;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return n + 2;
    default:
        return 0;
    }
}

void D3D9Renderer::Impl::Fetch(UINT slot) {
    if (fetched[slot]) return;
    fetched[slot] = 1;
    const std::uint8_t* in = vertices + static_cast<std::size_t>(minIndex + slot) * stride;
    const FvfLayout& l = ctx.layout;
    ClipVertex& c = clip[slot];
    double color[4] = {255, 255, 255, 255};
    if (l.diffuse >= 0) {
        const std::uint32_t d = ReadColor(in + l.diffuse);
        color[0] = (d >> 16) & 0xFF;
        color[1] = (d >> 8) & 0xFF;
        color[2] = d & 0xFF;
        color[3] = d >> 24;
    }
    double tex[2][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}};
    for (int s = 0; s < 2; ++s)
        if (l.tex[s] >= 0) {
            tex[s][0] = ReadFloat(in + l.tex[s]);
            tex[s][1] = ReadFloat(in + l.tex[s] + 4);
        }
    const double x = ReadFloat(in), y = ReadFloat(in + 4), z = ReadFloat(in + 8);
    if (l.rhw) {
        const double rhw = ReadFloat(in + 12);
        const double w = 1.0 / rhw;
        c.p[0] = x * w;
        c.p[1] = y * w;
        c.p[2] = z * w;
        c.p[3] = w;
        if (!(rhw > 0) || !std::isfinite(w)) {
            code[slot] = kInvalid;
            return;
        }
    } else if (pipe->vertexProgram) {
        D3D9VertexInput vin{};
        vin.position[0] = static_cast<float>(x);
        vin.position[1] = static_cast<float>(y);
        vin.position[2] = static_cast<float>(z);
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
    } else {
        const double(*m)[4] = pipe->transform;
        for (int i = 0; i < 4; ++i)
            c.p[i] = x * m[0][i] + y * m[1][i] + z * m[2][i] + m[3][i];
    }
    for (int i = 0; i < 4; ++i)
        c.v[kColor + i] = color[i];
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 4; ++i)
            c.v[kTex + 4 * s + i] = tex[s][i];
    bool finite = true;
    for (int i = 0; i < 4; ++i)
        finite = finite && std::isfinite(c.p[i]);
    for (int i = 0; i < kVaryings; ++i)
        finite = finite && std::isfinite(c.v[i]);
    if (!finite) {
        code[slot] = kInvalid;
        return;
    }
    code[slot] = Outcode(ctx, c);
    if (code[slot] == 0) screen[slot] = Project(ctx, c);
}

void D3D9Renderer::Impl::Triangle(UINT a, UINT b, UINT c) {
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
            const double dp = Distance(ctx, p, k), dq = Distance(ctx, q, k);
            if (dp >= 0) out[n++] = p;
            if ((dp >= 0) != (dq >= 0)) out[n++] = Mix(p, q, dp / (dp - dq));
        }
        count = n;
        current ^= 1;
    }
    if (count < 3) return;
    ScreenVertex s[3 + kPlanes];
    for (int i = 0; i < count; ++i)
        s[i] = Project(ctx, buffers[current][i]);
    for (int i = 1; i + 1 < count; ++i)
        SetupTriangle(&s[0], &s[i], &s[i + 1]);
}

// Clips the prim's pixel bounds to the clip rectangle; false when nothing is left.
bool D3D9Renderer::Impl::Clip(D3D9Prim& p) const {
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
    D3D9Prim p;
    p.kind = Kind::Triangle;
    const ScreenVertex* v[3] = {v0, v1, v2};
    std::int64_t minX = v0->fx, maxX = v0->fx, minY = v0->fy, maxY = v0->fy;
    for (int e = 0; e < 3; ++e) {
        const ScreenVertex* a = v[e];
        const ScreenVertex* b = v[(e + 1) % 3];
        const std::int64_t dx = b->fx - a->fx, dy = b->fy - a->fy;
        // E(i, j) = dx * (256 j - ay) - dy * (256 i - ax), > 0 inside.
        p.ea[e] = -dy * kSubPixel;
        p.eb[e] = dx * kSubPixel;
        p.ec[e] = dy * a->fx - dx * a->fy;
        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        if (!topLeft) p.ec[e] -= 1; // centres on the edge are outside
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
    Attributes(p, v0, v1, v2);
    Maps(p, width, height);
    prims.push_back(p);
}

void D3D9Renderer::Impl::Attributes(D3D9Prim& p, const ScreenVertex* v0, const ScreenVertex* v1,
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
    if (p.perspective) p.q = plane(v0->q, v1->q, v2->q);
    const double q0 = p.perspective ? v0->q : 1, q1 = p.perspective ? v1->q : 1,
                 q2 = p.perspective ? v2->q : 1;
    for (int i = 0; i < kVaryings; ++i)
        p.var[i] = plane(v0->v[i] * q0, v1->v[i] * q1, v2->v[i] * q2);
    p.flat = std::memcmp(v0->v + kColor, v1->v + kColor, 4 * sizeof(double)) == 0 &&
             std::memcmp(v0->v + kColor, v2->v + kColor, 4 * sizeof(double)) == 0;
    p.color = PackColor(v0->v[kColor], v0->v[kColor + 1], v0->v[kColor + 2], v0->v[kColor + 3]);
}

// Fixed-point texture walks of the stages, and the filter each one uses: the minification
// filter when a pixel covers more than one texel. Steps within 1/65536 texel, over the
// primitive, of 0 or 1 texel per pixel are taken as exact, so that copies stay copies.
void D3D9Renderer::Impl::Maps(D3D9Prim& p, double width, double height) {
    for (int k = 0; k < ctx.stageCount; ++k) {
        const D3D9Stage& st = pipe->stages[ctx.stages[k]];
        StageMap& m = p.map[ctx.stages[k]];
        if (!st.texture.bits) continue;
        const int set = st.texcoordIndex < 2 ? st.texcoordIndex : -1;
        Plane u, v;
        if (set >= 0) {
            u = p.var[kTex + 4 * set];
            v = p.var[kTex + 4 * set + 1];
        }
        const double tw = st.texture.width, th = st.texture.height;
        double sdx = u.dx * tw, sdy = u.dy * tw, tdx = v.dx * th, tdy = v.dy * th;
        if (p.perspective) { // derivatives at the anchor
            const double q = p.q.c;
            sdx = (u.dx * q - u.c * p.q.dx) / (q * q) * tw;
            sdy = (u.dy * q - u.c * p.q.dy) / (q * q) * tw;
            tdx = (v.dx * q - v.c * p.q.dx) / (q * q) * th;
            tdy = (v.dy * q - v.c * p.q.dy) / (q * q) * th;
        }
        const double texelsPerPixel = std::fabs(sdx * tdy - sdy * tdx);
        m.linear = texelsPerPixel > 1.0 ? st.linearMin : st.linearMag;
        if (p.perspective) continue;
        const double tolerance = 1.0 / 65536.0;
        auto snap = [&](double step, double span) {
            if (std::fabs(step) * span < tolerance) return 0.0;
            if (std::fabs(step - 1.0) * span < tolerance) return 1.0;
            if (std::fabs(step + 1.0) * span < tolerance) return -1.0;
            return step;
        };
        m.s0 = ToFixed(u.c * tw - 0.5, kMaxTexel);
        m.t0 = ToFixed(v.c * th - 0.5, kMaxTexel);
        m.sdx = ToFixed(snap(sdx, width), kMaxTexelStep);
        m.sdy = ToFixed(snap(sdy, height), kMaxTexelStep);
        m.tdx = ToFixed(snap(tdx, width), kMaxTexelStep);
        m.tdy = ToFixed(snap(tdy, height), kMaxTexelStep);
    }
}

// Two triangles that together make an axis-aligned rectangle, with texture coordinates
// that follow the axes and one colour, are drawn as that rectangle: the same pixels, each
// once, one span per row.
bool D3D9Renderer::Impl::TryRect(UINT a0, UINT a1, UINT a2, UINT b0, UINT b1, UINT b2) {
    if (pipe->pixelProgram) return false;
    const UINT first[3] = {a0, a1, a2}, second[3] = {b0, b1, b2};
    for (UINT s : first)
        Fetch(s);
    for (UINT s : second)
        Fetch(s);
    for (UINT s : first)
        if (code[s] != 0) return false;
    for (UINT s : second)
        if (code[s] != 0) return false;
    // The second triangle shares two vertices with the first (the same slots, or equal
    // vertices); its third is the new corner.
    const ScreenVertex* fourth = nullptr;
    const ScreenVertex* shared[2] = {};
    int sharedCount = 0;
    for (UINT v : second) {
        bool found = v == a0 || v == a1 || v == a2;
        for (int i = 0; i < 3 && !found; ++i)
            found = SameVertex(screen[first[i]], screen[v]);
        if (found) {
            if (sharedCount == 2) return false;
            shared[sharedCount++] = &screen[v];
        } else {
            if (fourth) return false;
            fourth = &screen[v];
        }
    }
    if (sharedCount != 2 || !fourth) return false;
    const ScreenVertex* c[4] = {&screen[a0], &screen[a1], &screen[a2], fourth};
    const std::int64_t left = std::min({c[0]->fx, c[1]->fx, c[2]->fx, c[3]->fx});
    const std::int64_t top = std::min({c[0]->fy, c[1]->fy, c[2]->fy, c[3]->fy});
    // Sorted into corners: top left, top right, bottom left, bottom right.
    const ScreenVertex* corner[4] = {};
    for (const ScreenVertex* v : c) {
        const int k = (v->fx == left ? 0 : 1) + (v->fy == top ? 0 : 2);
        if (corner[k]) return false;
        corner[k] = v;
    }
    const ScreenVertex &tl = *corner[0], &tr = *corner[1], &bl = *corner[2], &br = *corner[3];
    if (tl.fx != bl.fx || tr.fx != br.fx || tl.fy != tr.fy || bl.fy != br.fy || tl.fx == tr.fx ||
        tl.fy == bl.fy)
        return false;
    // The shared edge must be a diagonal.
    if (shared[0]->fx == shared[1]->fx || shared[0]->fy == shared[1]->fy) return false;
    for (const ScreenVertex* v : corner) {
        if (v->q != tl.q || std::memcmp(v->v + kColor, tl.v + kColor, 4 * sizeof(double)) != 0) return false;
        for (int set = 0; set < 2; ++set)
            if (v->v[kTex + 4 * set + 2] != tl.v[kTex + 4 * set + 2] ||
                v->v[kTex + 4 * set + 3] != tl.v[kTex + 4 * set + 3])
                return false;
    }
    for (int set = 0; set < 2; ++set) {
        const int u = kTex + 4 * set, v = u + 1;
        if (tl.v[u] != bl.v[u] || tr.v[u] != br.v[u] || tl.v[v] != tr.v[v] || bl.v[v] != br.v[v])
            return false;
    }
    auto area = [](const ScreenVertex* p0, const ScreenVertex* p1, const ScreenVertex* p2) {
        return (p1->fx - p0->fx) * (p2->fy - p0->fy) - (p2->fx - p0->fx) * (p1->fy - p0->fy);
    };
    const std::int64_t area0 = area(&screen[a0], &screen[a1], &screen[a2]);
    const std::int64_t area1 = area(&screen[b0], &screen[b1], &screen[b2]);
    if ((area0 > 0) != (area1 > 0)) return false; // overlapping, not a tiling
    if ((area0 > 0 && pipe->cull == D3DCULL_CW) || (area0 < 0 && pipe->cull == D3DCULL_CCW)) return true;
    SetupRect(corner);
    return true;
}

// corners: top left, top right, bottom left, bottom right.
void D3D9Renderer::Impl::SetupRect(const ScreenVertex* const* corners) {
    const ScreenVertex& tl = *corners[0];
    const ScreenVertex& tr = *corners[1];
    const ScreenVertex& bl = *corners[2];
    D3D9Prim p;
    p.kind = Kind::Rect;
    p.left = static_cast<int>(CeilDiv256(tl.fx));
    p.right = static_cast<int>(CeilDiv256(tr.fx));
    p.top = static_cast<int>(CeilDiv256(tl.fy));
    p.bottom = static_cast<int>(CeilDiv256(bl.fy));
    p.ax = p.left;
    p.ay = p.top;
    const int width = p.right - p.left, height = p.bottom - p.top;
    if (width <= 0 || height <= 0 || !Clip(p)) return;
    p.perspective = false;
    const double spanX = tr.x - tl.x, spanY = bl.y - tl.y;
    for (int i = 0; i < kVaryings; ++i) {
        Plane& pl = p.var[i];
        const bool alongX = i >= kTex && (i - kTex) % 4 == 0;
        const bool alongY = i >= kTex && (i - kTex) % 4 == 1;
        if (alongX) {
            pl.dx = (tr.v[i] - tl.v[i]) / spanX;
            pl.c = tl.v[i] + pl.dx * (p.ax - tl.x);
        } else if (alongY) {
            pl.dy = (bl.v[i] - tl.v[i]) / spanY;
            pl.c = tl.v[i] + pl.dy * (p.ay - tl.y);
        } else {
            pl.c = tl.v[i];
        }
    }
    p.flat = true;
    p.color = PackColor(tl.v[kColor], tl.v[kColor + 1], tl.v[kColor + 2], tl.v[kColor + 3]);
    Maps(p, width, height);
    prims.push_back(p);
}

void D3D9Renderer::Impl::Line(UINT a, UINT b) {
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
        const double da = Distance(ctx, clip[a], k), db = Distance(ctx, clip[b], k);
        if (da < 0 && db < 0) return;
        if (da < 0)
            t0 = std::max(t0, da / (da - db));
        else if (db < 0)
            t1 = std::min(t1, da / (da - db));
    }
    if (t0 >= t1) return;
    SetupLine(Project(ctx, Mix(clip[a], clip[b], t0)), Project(ctx, Mix(clip[a], clip[b], t1)));
}

void D3D9Renderer::Impl::SetupLine(const ScreenVertex& a, const ScreenVertex& b) {
    const std::int64_t dx = b.fx - a.fx, dy = b.fy - a.fy;
    if (dx == 0 && dy == 0) return;
    D3D9Prim p;
    p.kind = Kind::Line;
    p.lx = a.fx;
    p.ly = a.fy;
    p.ldx = dx;
    p.ldy = dy;
    p.xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t start = p.xMajor ? a.fx : a.fy, end = p.xMajor ? b.fx : b.fy;
    // Pixel centres from the first end (included) to the last (left out).
    if (end > start) {
        p.m0 = static_cast<int>(CeilDiv256(start));
        p.m1 = static_cast<int>(CeilDiv256(end));
    } else {
        p.m0 = static_cast<int>(FloorDiv(end, kSubPixel)) + 1;
        p.m1 = static_cast<int>(FloorDiv(start, kSubPixel)) + 1;
    }
    if (p.m0 >= p.m1) return;
    const std::int64_t minor0 = p.xMajor ? std::min(a.fy, b.fy) : std::min(a.fx, b.fx);
    const std::int64_t minor1 = p.xMajor ? std::max(a.fy, b.fy) : std::max(a.fx, b.fx);
    const int lowMinor = static_cast<int>(FloorDiv(minor0, kSubPixel)) - 1;
    const int highMinor = static_cast<int>(FloorDiv(minor1, kSubPixel)) + 2;
    p.left = p.xMajor ? p.m0 : lowMinor;
    p.right = p.xMajor ? p.m1 : highMinor;
    p.top = p.xMajor ? lowMinor : p.m0;
    p.bottom = p.xMajor ? highMinor : p.m1;
    p.ax = p.left;
    p.ay = p.top;
    if (!Clip(p)) return;
    // Attributes follow the major axis only.
    const double span = p.xMajor ? b.x - a.x : b.y - a.y;
    const double offset = p.xMajor ? p.ax - a.x : p.ay - a.y;
    auto plane = [&](double va, double vb) {
        Plane pl;
        const double d = (vb - va) / span;
        (p.xMajor ? pl.dx : pl.dy) = d;
        pl.c = va + d * offset;
        return pl;
    };
    p.perspective = a.q != b.q;
    if (p.perspective) p.q = plane(a.q, b.q);
    const double qa = p.perspective ? a.q : 1, qb = p.perspective ? b.q : 1;
    for (int i = 0; i < kVaryings; ++i)
        p.var[i] = plane(a.v[i] * qa, b.v[i] * qb);
    p.flat = std::memcmp(a.v + kColor, b.v + kColor, 4 * sizeof(double)) == 0;
    p.color = PackColor(a.v[kColor], a.v[kColor + 1], a.v[kColor + 2], a.v[kColor + 3]);
    Maps(p, std::abs(span) + 1, std::abs(span) + 1);
    prims.push_back(p);
}

namespace {

// Samples for pixel programs, with the stage's states and magnification filter.
class StageSampler final : public D3D9Sampler {
public:
    explicit StageSampler(const D3D9Pipeline& pipe) : mPipe(pipe) {}
    void SampleMany(int sampler, int count, const float* u, const float* v, float (*rgba)[4]) const override {
        const D3D9Stage* st = sampler >= 0 && sampler < kD3D9Stages ? &mPipe.stages[sampler] : nullptr;
        if (!st || !st->texture.bits) {
            for (int k = 0; k < count; ++k)
                Unpack(0xFFFFFFFFu, rgba[k]);
            return;
        }
        const D3D9TextureView& tex = st->texture;
        const double width = tex.width, height = tex.height;
        // Linear samples that land on a texel centre (to the 1/256 the filter weighs with)
        // inside the texture read it directly, as the filter would.
        const std::int64_t half = st->linearMag ? std::int64_t{1} << 23 : std::int64_t{1} << 31;
        const std::int64_t fraction = st->linearMag ? std::int64_t{0xFF} << 24 : 0;
        for (int k = 0; k < count; ++k) {
            const std::int64_t s = ToFixed(u[k] * width - 0.5, kMaxTexel);
            const std::int64_t t = ToFixed(v[k] * height - 0.5, kMaxTexel);
            const std::int64_t rs = s + half, rt = t + half;
            const std::int64_t i = rs >> 32, j = rt >> 32;
            std::uint32_t c;
            if (((rs | rt) & fraction) == 0 && i >= 0 && i < tex.width && j >= 0 && j < tex.height)
                c = tex.bits[static_cast<std::size_t>(j) * tex.pitch + static_cast<std::size_t>(i)];
            else if (st->linearMag)
                c = D3D9Spans::SampleLinear(tex, st->wrapU, st->wrapV, s, t);
            else
                c = D3D9Spans::SamplePoint(tex, st->wrapU, st->wrapV, s, t);
            Unpack(c, rgba[k]);
        }
    }
    void Sample(int sampler, float u, float v, float rgba[4]) const override {
        float one[1][4];
        SampleMany(sampler, 1, &u, &v, one);
        std::memcpy(rgba, one[0], sizeof one[0]);
    }

private:
    // Channels as floats from 0 to 1: c / 255 for every byte, looked up.
    static void Unpack(std::uint32_t c, float rgba[4]) {
        static const auto kUnit = [] {
            std::array<float, 256> unit{};
            for (int i = 0; i < 256; ++i)
                unit[static_cast<std::size_t>(i)] = static_cast<float>(i) / 255.0f;
            return unit;
        }();
        rgba[0] = kUnit[(c >> 16) & 0xFF];
        rgba[1] = kUnit[(c >> 8) & 0xFF];
        rgba[2] = kUnit[c & 0xFF];
        rgba[3] = kUnit[c >> 24];
    }

    const D3D9Pipeline& mPipe;
};

std::uint32_t StageArg(DWORD arg, std::uint32_t diffuse, std::uint32_t current, std::uint32_t texel,
                       std::uint32_t factor) {
    switch (arg) {
    case D3DTA_DIFFUSE:
        return diffuse;
    case D3DTA_CURRENT:
        return current;
    case D3DTA_TEXTURE:
        return texel;
    default:
        return factor;
    }
}

std::uint32_t StageOp(DWORD op, std::uint32_t a1, std::uint32_t a2) {
    switch (op) {
    case D3DTOP_SELECTARG1:
        return a1;
    case D3DTOP_SELECTARG2:
        return a2;
    case D3DTOP_MODULATE:
        return D3D9Pixel::Modulate(a1, a2);
    case D3DTOP_ADD:
        return D3D9Pixel::AddSaturate(a1, a2);
    default:
        return a1;
    }
}

bool AlphaPasses(DWORD func, int alpha, int ref) {
    switch (func) {
    case D3DCMP_NEVER:
        return false;
    case D3DCMP_LESS:
        return alpha < ref;
    case D3DCMP_EQUAL:
        return alpha == ref;
    case D3DCMP_LESSEQUAL:
        return alpha <= ref;
    case D3DCMP_GREATER:
        return alpha > ref;
    case D3DCMP_NOTEQUAL:
        return alpha != ref;
    case D3DCMP_GREATEREQUAL:
        return alpha >= ref;
    default:
        return true;
    }
}

// The pixel program over n pixels of a row. Affine primitives read their planes along the
// row; a varying that does not change over the primitive, and a flat colour, are computed once.
void ShadeWithProgram(const DrawCtx& ctx, const D3D9Prim& p, int x, int y, int n, std::uint32_t* out,
                      std::uint8_t* keep) {
    if (n <= 0) return;
    const D3D9Pipeline& pipe = *ctx.pipe;
    const int ry = y - p.ay;
    const int rx0 = x - p.ax;
    D3D9PixelInput in[kChunk];
    float rgba[kChunk][4];
    bool kept[kChunk];
    auto unit = [](std::uint32_t c, float color[4]) {
        color[0] = static_cast<float>(((c >> 16) & 0xFF) / 255.0);
        color[1] = static_cast<float>(((c >> 8) & 0xFF) / 255.0);
        color[2] = static_cast<float>((c & 0xFF) / 255.0);
        color[3] = static_cast<float>((c >> 24) / 255.0);
    };
    if (p.perspective) {
        for (int k = 0; k < n; ++k) {
            const int rx = rx0 + k;
            const double invQ = 1.0 / p.q.At(rx, ry);
            auto var = [&](int i) { return p.var[i].At(rx, ry) * invQ; };
            unit(p.flat ? p.color : PackColor(var(kColor), var(kColor + 1), var(kColor + 2), var(kColor + 3)),
                 in[k].color);
            for (int s = 0; s < 2; ++s)
                for (int i = 0; i < 4; ++i)
                    in[k].texcoord[s][i] = static_cast<float>(var(kTex + 4 * s + i));
        }
    } else {
        // Each texture plane along the row: its value at the span's start, plus dx per pixel.
        double at[8], step[8];
        for (int j = 0; j < 8; ++j) {
            const Plane& plane = p.var[kTex + j];
            at[j] = plane.At(rx0, ry);
            step[j] = plane.dx;
        }
        float color[4];
        unit(p.color, color);
        for (int k = 0; k < n; ++k) {
            const int rx = rx0 + k;
            if (p.flat) {
                std::memcpy(in[k].color, color, sizeof color);
            } else {
                auto var = [&](int i) { return p.var[i].At(rx, ry); };
                unit(PackColor(var(kColor), var(kColor + 1), var(kColor + 2), var(kColor + 3)), in[k].color);
            }
            float* t0 = in[k].texcoord[0];
            float* t1 = in[k].texcoord[1];
            t0[0] = static_cast<float>(at[0]);
            t0[1] = static_cast<float>(at[1]);
            t0[2] = static_cast<float>(at[2]);
            t0[3] = static_cast<float>(at[3]);
            t1[0] = static_cast<float>(at[4]);
            t1[1] = static_cast<float>(at[5]);
            t1[2] = static_cast<float>(at[6]);
            t1[3] = static_cast<float>(at[7]);
            for (int j = 0; j < 8; ++j)
                at[j] += step[j];
        }
    }
    std::fill(kept, kept + n, true);
    const StageSampler sampler(pipe);
    pipe.pixelProgram->Run(pipe.pixelConstants, sampler, in, n, rgba, kept);
    // Outputs clamped to 0..1 (NaN to 0), rounded to bytes.
    auto channel = [](float v) {
        const float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
        return static_cast<std::uint32_t>(static_cast<double>(c) * 255.0 + 0.5);
    };
    for (int k = 0; k < n; ++k) {
        keep[k] = kept[k] ? 1 : 0;
        out[k] = channel(rgba[k][3]) << 24 | channel(rgba[k][0]) << 16 | channel(rgba[k][1]) << 8 |
                 channel(rgba[k][2]);
    }
}

// Per pixel: the diffuse colour, then each stage's texel and combination.
void ShadePixels(const DrawCtx& ctx, const D3D9Prim& p, int x, int y, int n, std::uint32_t* out) {
    const D3D9Pipeline& pipe = *ctx.pipe;
    const int ry = y - p.ay;
    for (int k = 0; k < n; ++k) {
        const int rx = x + k - p.ax;
        const double invQ = p.perspective ? 1.0 / p.q.At(rx, ry) : 1.0;
        auto var = [&](int i) { return p.var[i].At(rx, ry) * invQ; };
        std::uint32_t diffuse = p.color;
        if (!p.flat) diffuse = PackColor(var(kColor), var(kColor + 1), var(kColor + 2), var(kColor + 3));
        std::uint32_t current = diffuse;
        for (int i = 0; i < ctx.stageCount; ++i) {
            const int si = ctx.stages[i];
            const D3D9Stage& st = pipe.stages[si];
            std::uint32_t texel = 0xFFFFFFFFu;
            if (st.texture.bits) {
                std::int64_t s, t;
                if (p.perspective) {
                    const int set = st.texcoordIndex < 2 ? st.texcoordIndex : -1;
                    const double u = set >= 0 ? var(kTex + 4 * set) : 0.0;
                    const double v = set >= 0 ? var(kTex + 4 * set + 1) : 0.0;
                    s = ToFixed(u * st.texture.width - 0.5, kMaxTexel);
                    t = ToFixed(v * st.texture.height - 0.5, kMaxTexel);
                } else {
                    const StageMap& m = p.map[si];
                    s = m.s0 + rx * m.sdx + ry * m.sdy;
                    t = m.t0 + rx * m.tdx + ry * m.tdy;
                }
                texel = p.map[si].linear ? D3D9Spans::SampleLinear(st.texture, st.wrapU, st.wrapV, s, t)
                                         : D3D9Spans::SamplePoint(st.texture, st.wrapU, st.wrapV, s, t);
            }
            const std::uint32_t color =
                StageOp(st.colorOp, StageArg(st.colorArg1, diffuse, current, texel, pipe.textureFactor),
                        StageArg(st.colorArg2, diffuse, current, texel, pipe.textureFactor));
            const std::uint32_t alpha =
                st.alphaOp == D3DTOP_DISABLE
                    ? current
                    : StageOp(st.alphaOp, StageArg(st.alphaArg1, diffuse, current, texel, pipe.textureFactor),
                              StageArg(st.alphaArg2, diffuse, current, texel, pipe.textureFactor));
            current = (alpha & 0xFF000000u) | (color & 0x00FFFFFFu);
        }
        out[k] = current;
    }
}

void BlendInto(const DrawCtx& ctx, std::uint32_t* dst, const std::uint32_t* src, int n,
               const std::uint8_t* keep) {
    const D3D9Pipeline& pipe = *ctx.pipe;
    if (keep) {
        D3D9Spans::BlendSpan(dst, src, n, pipe.blend, pipe.targetOpaque, keep);
        return;
    }
    switch (ctx.blend) {
    case BlendKind::Copy:
        D3D9Spans::CopySpan(dst, src, n, pipe.targetOpaque);
        break;
    case BlendKind::Over:
        D3D9Spans::OverSpan(dst, src, n);
        break;
    case BlendKind::Add:
        D3D9Spans::AddSpan(dst, src, n);
        break;
    case BlendKind::ReverseSubtract:
        if (pipe.targetOpaque)
            D3D9Spans::BlendSpan(dst, src, n, pipe.blend, true, nullptr);
        else
            D3D9Spans::ReverseSubtractSpan(dst, src, n);
        break;
    case BlendKind::StraightOver:
        D3D9Spans::StraightOverSpan(dst, src, n);
        break;
    case BlendKind::General:
        D3D9Spans::BlendSpan(dst, src, n, pipe.blend, pipe.targetOpaque, nullptr);
        break;
    }
}

// One span of a primitive. coverage: -1, or 0..255 for an antialiased line pixel.
void ShadeSpan(const DrawCtx& ctx, const D3D9Prim& p, int y, int x0, int x1, int coverage) {
    const D3D9Pipeline& pipe = *ctx.pipe;
    std::uint32_t* row = pipe.target + static_cast<std::size_t>(y) * pipe.targetPitch;
    std::uint32_t buffer[kChunk];
    std::uint8_t keep[kChunk];
    const bool masked = coverage >= 0 || pipe.alphaTest || ctx.source == Source::Shader;
    for (int x = x0; x < x1; x += kChunk) {
        const int n = std::min(kChunk, x1 - x);
        std::uint32_t* dst = row + x;
        const std::uint32_t* src = buffer;
        if (ctx.source == Source::Diffuse && p.flat) {
            if (!masked && ctx.blend == BlendKind::Copy) {
                D3D9Spans::FillSpan(dst, pipe.targetOpaque ? p.color | 0xFF000000u : p.color, n);
                continue;
            }
            if (!masked && ctx.blend == BlendKind::Over && p.color == 0) continue;
            D3D9Spans::FillSpan(buffer, p.color, n);
        } else if ((ctx.source == Source::TexSelect || (ctx.source == Source::TexModulate && p.flat)) &&
                   !p.perspective) {
            const int si = ctx.stages[0];
            const D3D9Stage& st = pipe.stages[si];
            const StageMap& m = p.map[si];
            const std::int64_t rx = x - p.ax, ry = y - p.ay;
            const D3D9Spans::TextureWalk walk{&st.texture,
                                              st.wrapU,
                                              st.wrapV,
                                              m.linear,
                                              m.s0 + rx * m.sdx + ry * m.sdy,
                                              m.t0 + rx * m.tdx + ry * m.tdy,
                                              m.sdx,
                                              m.tdx};
            src = D3D9Spans::SampleSpan(walk, n, buffer);
            if (ctx.source == Source::TexModulate && p.color != 0xFFFFFFFFu) {
                D3D9Spans::ModulateSpan(src, p.color, n, buffer);
                src = buffer;
            }
        } else if (ctx.source == Source::Shader) {
            ShadeWithProgram(ctx, p, x, y, n, buffer, keep);
            // Nothing discarded: the plain blend of the span will do.
            if (coverage < 0 && !pipe.alphaTest &&
                std::all_of(keep, keep + n, [](std::uint8_t k) { return k != 0; })) {
                BlendInto(ctx, dst, buffer, n, nullptr);
                continue;
            }
        } else {
            ShadePixels(ctx, p, x, y, n, buffer);
        }
        if (!masked) {
            BlendInto(ctx, dst, src, n, nullptr);
            continue;
        }
        if (ctx.source != Source::Shader) std::fill(keep, keep + n, std::uint8_t{1});
        if (src != buffer) {
            std::memcpy(buffer, src, static_cast<std::size_t>(n) * 4);
            src = buffer;
        }
        for (int k = 0; k < n; ++k) {
            std::uint32_t c = buffer[k];
            if (coverage >= 0) {
                const std::uint32_t cov = static_cast<std::uint32_t>(coverage);
                c = ctx.coverageAllChannels ? D3D9Pixel::Modulate(c, cov * 0x01010101u)
                                            : (Mul255(c >> 24, cov) << 24) | (c & 0x00FFFFFFu);
            }
            if (pipe.alphaTest && !AlphaPasses(pipe.alphaFunc, static_cast<int>(c >> 24), pipe.alphaRef))
                keep[k] = 0;
            buffer[k] = c;
        }
        BlendInto(ctx, dst, buffer, n, keep);
    }
}

void RasterTriangle(const DrawCtx& ctx, const D3D9Prim& p, int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
        std::int64_t lo = p.left, hi = p.right - 1;
        for (int e = 0; e < 3 && lo <= hi; ++e) {
            const std::int64_t a = p.ea[e];
            const std::int64_t k = p.eb[e] * y + p.ec[e]; // inside: a * i + k >= 0
            if (a > 0)
                lo = std::max(lo, -FloorDiv(k, a));
            else if (a < 0)
                hi = std::min(hi, FloorDiv(k, -a));
            else if (k < 0)
                hi = lo - 1;
        }
        if (lo <= hi) ShadeSpan(ctx, p, y, static_cast<int>(lo), static_cast<int>(hi) + 1, -1);
    }
}

void RasterLine(const DrawCtx& ctx, const D3D9Prim& p, int top, int bottom) {
    const bool aa = ctx.pipe->antialiasedLines;
    const std::int64_t major0 = p.xMajor ? p.lx : p.ly, minor0 = p.xMajor ? p.ly : p.lx;
    const std::int64_t dMajor = p.xMajor ? p.ldx : p.ldy, dMinor = p.xMajor ? p.ldy : p.ldx;
    const std::int64_t sign = dMajor > 0 ? 1 : -1;
    for (int m = p.m0; m < p.m1; ++m) {
        // Minor coordinate of the line at this pixel centre, 1/256 pixel, to nearest.
        const std::int64_t num = (std::int64_t{m} * kSubPixel - major0) * dMinor * sign;
        const std::int64_t den = dMajor * sign;
        const std::int64_t minor = minor0 + FloorDiv(2 * num + den, 2 * den);
        auto plot = [&](int n, int coverage) {
            const int x = p.xMajor ? m : n, y = p.xMajor ? n : m;
            if (y < top || y >= bottom || x < p.left || x >= p.right || y < p.top || y >= p.bottom) return;
            if (coverage != 0) ShadeSpan(ctx, p, y, x, x + 1, coverage);
        };
        if (!aa) {
            plot(static_cast<int>(FloorDiv(minor + kSubPixel / 2, kSubPixel)), -1);
        } else {
            const std::int64_t n = FloorDiv(minor, kSubPixel);
            const std::int64_t f = minor - n * kSubPixel;
            const int near = static_cast<int>((255 * (kSubPixel - f) + 128) / kSubPixel);
            plot(static_cast<int>(n), near);
            plot(static_cast<int>(n) + 1, 255 - near);
        }
    }
}

// A rectangle that shows its texture at one texel per pixel, texel centres on pixel
// centres, all inside the texture: its rows are rows of texels, blended where they lie.
// first: the texel of the rectangle's top-left pixel.
bool PlainTexels(const DrawCtx& ctx, const D3D9Prim& p, const std::uint32_t*& first) {
    if (ctx.source != Source::TexSelect && !(ctx.source == Source::TexModulate && p.color == 0xFFFFFFFFu))
        return false;
    if (ctx.pipe->alphaTest) return false;
    const int si = ctx.stages[0];
    const StageMap& m = p.map[si];
    if (m.sdx != kTexelOne || m.tdy != kTexelOne || m.sdy != 0 || m.tdx != 0) return false;
    const std::int64_t s = m.s0 + std::int64_t{p.left - p.ax} * kTexelOne;
    const std::int64_t t = m.t0 + std::int64_t{p.top - p.ay} * kTexelOne;
    const std::int64_t half = m.linear ? std::int64_t{1} << 23 : std::int64_t{1} << 31;
    if (m.linear && (((s + half) >> 24) & 0xFF || ((t + half) >> 24) & 0xFF)) return false;
    const std::int64_t i = (s + half) >> 32, j = (t + half) >> 32;
    const D3D9TextureView& tex = ctx.pipe->stages[si].texture;
    if (i < 0 || j < 0 || i + (p.right - p.left) > tex.width || j + (p.bottom - p.top) > tex.height)
        return false;
    first = tex.bits + static_cast<std::size_t>(j) * tex.pitch + static_cast<std::size_t>(i);
    return true;
}

void RasterBand(const DrawCtx& ctx, const std::vector<D3D9Prim>& prims, int top, int bottom) {
    const D3D9Pipeline& pipe = *ctx.pipe;
    for (const D3D9Prim& p : prims) {
        const int from = std::max(p.top, top), to = std::min(p.bottom, bottom);
        if (from >= to) continue;
        switch (p.kind) {
        case Kind::Rect: {
            const std::uint32_t* texels;
            if (PlainTexels(ctx, p, texels)) {
                const std::size_t pitch = static_cast<std::size_t>(pipe.stages[ctx.stages[0]].texture.pitch);
                for (int y = from; y < to; ++y)
                    BlendInto(ctx, pipe.target + static_cast<std::size_t>(y) * pipe.targetPitch + p.left,
                              texels + static_cast<std::size_t>(y - p.top) * pitch, p.right - p.left,
                              nullptr);
            } else {
                for (int y = from; y < to; ++y)
                    ShadeSpan(ctx, p, y, p.left, p.right, -1);
            }
            break;
        }
        case Kind::Triangle:
            RasterTriangle(ctx, p, from, to);
            break;
        case Kind::Line:
            RasterLine(ctx, p, from, to);
            break;
        }
    }
}

} // namespace

void D3D9Renderer::Draw(const D3D9Pipeline& pipe, D3DPRIMITIVETYPE type, UINT primitives,
                        const std::uint8_t* vertices, UINT stride, const std::uint16_t* indices,
                        UINT minIndex, UINT numVertices) {
    if (pipe.clipLeft >= pipe.clipRight || pipe.clipTop >= pipe.clipBottom) return;
    Impl& im = *mImpl;
    im.pipe = &pipe;
    im.ctx = Analyze(pipe);
    im.vertices = vertices;
    im.stride = stride;
    im.minIndex = minIndex;
    im.clip.resize(numVertices);
    im.code.resize(numVertices);
    im.screen.resize(numVertices);
    im.fetched.assign(numVertices, 0);
    im.prims.clear();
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
        for (UINT k = 0; k < primitives;) {
            UINT a[3], b[3];
            corners(k, a);
            if (k + 1 < primitives) {
                corners(k + 1, b);
                if (im.TryRect(a[0], a[1], a[2], b[0], b[1], b[2])) {
                    k += 2;
                    continue;
                }
            }
            im.Triangle(a[0], a[1], a[2]);
            ++k;
        }
        break;
    }
    case D3DPT_LINELIST:
        for (UINT k = 0; k < primitives; ++k)
            im.Line(slot(2 * k), slot(2 * k + 1));
        break;
    case D3DPT_LINESTRIP:
        for (UINT k = 0; k < primitives; ++k)
            im.Line(slot(k), slot(k + 1));
        break;
    default:
        return;
    }
    if (im.prims.empty()) return;
    int top = pipe.clipBottom, bottom = pipe.clipTop;
    long long pixels = 0;
    for (const D3D9Prim& p : im.prims) {
        top = std::min(top, p.top);
        bottom = std::max(bottom, p.bottom);
        pixels += static_cast<long long>(p.right - p.left) * (p.bottom - p.top);
    }
    const int rows = bottom - top;
    const int bands = D3D9Workers::BandsFor(pixels, rows);
    const DrawCtx& ctx = im.ctx;
    if (bands == 1) {
        RasterBand(ctx, im.prims, top, bottom);
        return;
    }
    D3D9Workers::Run(bands, [&](int band) {
        const int from = top + static_cast<int>(static_cast<long long>(rows) * band / bands);
        const int to = top + static_cast<int>(static_cast<long long>(rows) * (band + 1) / bands);
        RasterBand(ctx, im.prims, from, to);
    });
}
