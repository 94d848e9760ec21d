#include "platform/d3d9/D3D9Raster.h"

#include "platform/d3d9/D3D9PixelMath.h"
#include "platform/d3d9/D3D9ProgramLanes.h"
#include "platform/d3d9/D3D9Spans.h"
#include "platform/d3d9/D3D9Surface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace D3D9Raster {

namespace {

using D3D9Pixel::FloorDiv;
using D3D9Pixel::Mul255;
using D3D9Spans::kTexelOne;

constexpr int kChunk = 256; // pixels shaded at once

// Screen positions are kept within this range by clipping (guard band), so fixed-point
// edge arithmetic cannot overflow.
constexpr double kGuardLow = -16384.0;
constexpr double kGuardHigh = 32768.0;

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

} // namespace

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

void Analyze(State& state) {
    const D3D9Pipeline& pipe = state.pipe;
    state.layout = Layout(pipe.fvf);
    state.stageCount = 0;
    for (int s = 0; s < kD3D9Stages; ++s) {
        const D3D9Stage& st = pipe.stages[s];
        if (st.colorOp == D3DTOP_DISABLE) break;
        if (!IsIdentity(pipe, st, state.stageCount == 0)) state.stages[state.stageCount++] = s;
    }
    if (pipe.pixelProgram) {
        state.source = Source::Shader;
    } else if (state.stageCount == 0) {
        state.source = Source::Diffuse;
    } else {
        state.source = Source::Stages;
        const D3D9Stage& st = pipe.stages[state.stages[0]];
        if (state.stageCount == 1 && st.texture.bits) {
            // Earlier stages were identities: CURRENT is still the diffuse colour.
            const int c = TextureUse(st.colorOp, st.colorArg1, st.colorArg2, true);
            const int a = TextureUse(st.alphaOp, st.alphaArg1, st.alphaArg2, true);
            if (c == 1 && a == 1) state.source = Source::TexSelect;
            if (c == 2 && a == 2) state.source = Source::TexModulate;
        }
    }
    const D3D9Blend& b = pipe.blend;
    auto same = [&](DWORD src, DWORD dst) {
        return b.src == src && b.dst == dst && b.op == D3DBLENDOP_ADD && b.srcAlpha == src &&
               b.dstAlpha == dst && b.opAlpha == D3DBLENDOP_ADD;
    };
    if (!b.enabled || same(D3DBLEND_ONE, D3DBLEND_ZERO))
        state.blend = BlendKind::Copy;
    else if (same(D3DBLEND_ONE, D3DBLEND_INVSRCALPHA))
        state.blend = BlendKind::Over;
    else if (same(D3DBLEND_ONE, D3DBLEND_ONE))
        state.blend = BlendKind::Add;
    else if (b.src == D3DBLEND_ONE && b.dst == D3DBLEND_ONE && b.op == D3DBLENDOP_REVSUBTRACT &&
             b.srcAlpha == D3DBLEND_ONE && b.dstAlpha == D3DBLEND_ONE && b.opAlpha == D3DBLENDOP_REVSUBTRACT)
        state.blend = BlendKind::ReverseSubtract;
    else if (b.src == D3DBLEND_SRCALPHA && b.dst == D3DBLEND_INVSRCALPHA && b.op == D3DBLENDOP_ADD &&
             b.srcAlpha == D3DBLEND_ONE && b.dstAlpha == D3DBLEND_INVSRCALPHA && b.opAlpha == D3DBLENDOP_ADD)
        state.blend = BlendKind::StraightOver;
    else
        state.blend = BlendKind::General;
    state.coverageAllChannels = !b.enabled || b.src == D3DBLEND_ONE;
    state.texSets = 0;
    for (int k = 0; k < state.stageCount; ++k) {
        const D3D9Stage& st = pipe.stages[state.stages[k]];
        if (st.texture.bits && st.texcoordIndex < 2)
            state.texSets |= static_cast<std::uint8_t>(1 << st.texcoordIndex);
        State::RectStage& r = state.rectStages[k];
        r.textured = st.texture.bits != nullptr;
        r.set = st.texcoordIndex < 2 ? st.texcoordIndex : -1;
        r.width = st.texture.width;
        r.height = st.texture.height;
        r.linearMin = st.linearMin;
        r.linearMag = st.linearMag;
    }
    state.quickQuads = !pipe.vertexProgram && !pipe.pixelProgram;
    const double(*m)[4] = pipe.transform;
    state.axisQuads = state.quickQuads && !state.layout.rhw && m[0][1] == 0 && m[0][2] == 0 && m[0][3] == 0 &&
                      m[1][0] == 0 && m[1][2] == 0 && m[1][3] == 0;

    if (state.layout.rhw) {
        state.ox = 0;
        state.kx = 1;
        state.oy = 0;
        state.ky = 1;
    } else {
        state.kx = pipe.vpWidth / 2;
        state.ox = pipe.vpX + state.kx;
        state.ky = -pipe.vpHeight / 2;
        state.oy = pipe.vpY - state.ky;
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
    guard(state.ox, state.kx, state.gxLow, state.gxHigh);
    guard(state.oy, state.ky, state.gyLow, state.gyHigh);
}

namespace {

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

// What a band needs to shade one prim.
struct Shading {
    const Batch& batch;
    const Prim& p;
    const State& state;
    const D3D9Pipeline& pipe;
    const Detail* detail; // triangles and lines
    const StageMap* maps; // per colour-changing stage, in the state's order

    Shading(const Batch& b, const Prim& prim)
        : batch(b), p(prim), state(*prim.state), pipe(prim.state->pipe),
          detail(prim.kind == Kind::Triangle || prim.kind == Kind::Line ? &b.details[prim.detail] : nullptr),
          maps(prim.state->stageCount ? &b.maps[prim.maps] : nullptr) {}

    double Var(int i, int rx, int ry, double invQ) const { return detail->var[i].At(rx, ry) * invQ; }
    double InvQ(int rx, int ry) const { return p.perspective ? 1.0 / detail->q.At(rx, ry) : 1.0; }
};

// Pixel k's value of a texture plane along a row, for the planes whose bit is set in
// `which`: from its value at the span's start, adding dx once per pixel in double
// precision, as M independent chains so that their additions overlap.
template <int M>
void WalkPlanes(const Detail& d, int rx0, int ry, const int* which, int n, float (*lanes)[kChunk]) {
    double at[M], step[M];
    for (int m = 0; m < M; ++m) {
        const Plane& plane = d.var[kTex + which[m]];
        at[m] = plane.At(rx0, ry);
        step[m] = plane.dx;
    }
    for (int k = 0; k < n; ++k)
        for (int m = 0; m < M; ++m) {
            lanes[4 + which[m]][k] = static_cast<float>(at[m]);
            at[m] += step[m];
        }
}

// The pixel program over n pixels of a row, each input component in lanes of its own.
// Affine primitives read their planes along the row; a varying that does not change along
// the row, and a flat colour, are computed once.
void ShadeWithProgram(const Shading& sh, int x, int y, int n, std::uint32_t* out, std::uint8_t* keep) {
    if (n <= 0) return;
    const Prim& p = sh.p;
    const Detail& d = *sh.detail;
    const D3D9Pipeline& pipe = sh.pipe;
    const D3D9PixelProgram& program = *pipe.pixelProgram;
    const int ry = y - p.ay;
    const int rx0 = x - p.ax;
    const unsigned mask = program.InputMask();
    alignas(64) float lanes[kD3D9PixelInputs][kChunk];
    float same[kD3D9PixelInputs]; // the values of the components every pixel shares
    unsigned shared = 0;
    const float* input[kD3D9PixelInputs] = {};
    for (int c = 0; c < kD3D9PixelInputs; ++c)
        if (mask >> c & 1) input[c] = lanes[c];
    auto share = [&](int c, float value) {
        same[c] = value;
        input[c] = &same[c];
        shared |= 1u << c;
    };
    auto unit = [](std::uint32_t c, float color[4]) {
        color[0] = static_cast<float>(((c >> 16) & 0xFF) / 255.0);
        color[1] = static_cast<float>(((c >> 8) & 0xFF) / 255.0);
        color[2] = static_cast<float>((c & 0xFF) / 255.0);
        color[3] = static_cast<float>((c >> 24) / 255.0);
    };
    auto putColor = [&](int k, std::uint32_t c) {
        float color[4];
        unit(c, color);
        for (int i = 0; i < 4; ++i)
            if (mask >> i & 1) lanes[i][k] = color[i];
    };
    const bool colour = (mask & 0xFu) != 0;
    if (p.perspective) {
        for (int k = 0; k < n; ++k) {
            const int rx = rx0 + k;
            const double invQ = 1.0 / d.q.At(rx, ry);
            auto var = [&](int i) { return d.var[i].At(rx, ry) * invQ; };
            if (colour)
                putColor(k, p.flat
                                ? p.color
                                : PackColor(var(kColor), var(kColor + 1), var(kColor + 2), var(kColor + 3)));
            for (int j = 0; j < 8; ++j)
                if (mask >> (4 + j) & 1) lanes[4 + j][k] = static_cast<float>(var(kTex + j));
        }
    } else {
        if (colour && p.flat) {
            float color[4];
            unit(p.color, color);
            for (int i = 0; i < 4; ++i)
                if (mask >> i & 1) share(i, color[i]);
        } else if (colour) {
            for (int k = 0; k < n; ++k) {
                auto var = [&](int i) { return d.var[i].At(rx0 + k, ry); };
                putColor(k, PackColor(var(kColor), var(kColor + 1), var(kColor + 2), var(kColor + 3)));
            }
        }
        // A plane that does not change along the row holds one value after its first
        // pixel (adding zero turns -0 into +0 and leaves every other value as it is).
        // Components with the same plane (one image over another of its size) share lanes.
        int which[8], walking = 0;
        for (int j = 0; j < 8; ++j) {
            if (!(mask >> (4 + j) & 1)) continue;
            const Plane& plane = d.var[kTex + j];
            int twin = -1;
            for (int i = 0; i < j && twin < 0; ++i)
                if ((mask >> (4 + i) & 1) && std::memcmp(&d.var[kTex + i], &plane, sizeof plane) == 0)
                    twin = i;
            if (twin >= 0) {
                input[4 + j] = input[4 + twin];
                shared |= (shared >> (4 + twin) & 1u) << (4 + j);
                continue;
            }
            if (plane.dx != 0.0) {
                which[walking++] = j;
                continue;
            }
            const double first = plane.At(rx0, ry);
            const float head = static_cast<float>(first), rest = static_cast<float>(first + plane.dx);
            if (std::memcmp(&head, &rest, sizeof head) == 0 || n == 1) {
                share(4 + j, head);
            } else {
                float* to = lanes[4 + j];
                to[0] = head;
                std::fill(to + 1, to + n, rest);
            }
        }
        for (int m = 0; m < walking; m += 4) {
            switch (std::min(walking - m, 4)) {
            case 1:
                WalkPlanes<1>(d, rx0, ry, which + m, n, lanes);
                break;
            case 2:
                WalkPlanes<2>(d, rx0, ry, which + m, n, lanes);
                break;
            case 3:
                WalkPlanes<3>(d, rx0, ry, which + m, n, lanes);
                break;
            default:
                WalkPlanes<4>(d, rx0, ry, which + m, n, lanes);
                break;
            }
        }
    }
    alignas(64) float rgba[4][kChunk];
    float* const channels[4] = {rgba[0], rgba[1], rgba[2], rgba[3]};
    std::fill(keep, keep + n, std::uint8_t{1});
    const D3D9ProgramLanes::StageSampler sampler(pipe);
    program.RunLanes(pipe.pixelConstants, sampler, input, shared, n, channels, keep);
    D3D9ProgramLanes::Pack(channels, n, out);
}

// Per pixel: the diffuse colour, then each stage's texel and combination.
void ShadePixels(const Shading& sh, int x, int y, int n, std::uint32_t* out) {
    const Prim& p = sh.p;
    const State& state = sh.state;
    const D3D9Pipeline& pipe = sh.pipe;
    const int ry = y - p.ay;
    for (int k = 0; k < n; ++k) {
        const int rx = x + k - p.ax;
        const double invQ = sh.InvQ(rx, ry);
        auto var = [&](int i) { return sh.Var(i, rx, ry, invQ); };
        std::uint32_t diffuse = p.color;
        if (!p.flat) diffuse = PackColor(var(kColor), var(kColor + 1), var(kColor + 2), var(kColor + 3));
        std::uint32_t current = diffuse;
        for (int i = 0; i < state.stageCount; ++i) {
            const D3D9Stage& st = pipe.stages[state.stages[i]];
            const StageMap& m = sh.maps[i];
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
                    s = m.s0 + rx * m.sdx + ry * m.sdy;
                    t = m.t0 + rx * m.tdx + ry * m.tdy;
                }
                texel = m.linear ? D3D9Spans::SampleLinear(st.texture, st.wrapU, st.wrapV, s, t)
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

void BlendInto(const State& state, std::uint32_t* dst, const std::uint32_t* src, int n,
               const std::uint8_t* keep) {
    const D3D9Pipeline& pipe = state.pipe;
    if (keep) {
        D3D9Spans::BlendSpan(dst, src, n, pipe.blend, pipe.targetOpaque, keep);
        return;
    }
    switch (state.blend) {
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

// The first stage's walk along a row from pixel (x, y).
D3D9Spans::TextureWalk WalkAt(const Shading& sh, std::int64_t x, std::int64_t y) {
    const D3D9Stage& st = sh.pipe.stages[sh.state.stages[0]];
    const StageMap& m = sh.maps[0];
    const std::int64_t rx = x - sh.p.ax, ry = y - sh.p.ay;
    return {&st.texture,
            st.wrapU,
            st.wrapV,
            m.linear,
            m.s0 + rx * m.sdx + ry * m.sdy,
            m.t0 + rx * m.tdx + ry * m.tdy,
            m.sdx,
            m.tdx};
}

// The blends that the span loops fuse with sampling; false for the others.
bool RowBlendOf(const State& state, D3D9Spans::RowBlend& blend) {
    switch (state.blend) {
    case BlendKind::Copy:
        blend = state.pipe.targetOpaque ? D3D9Spans::RowBlend::CopyOpaque : D3D9Spans::RowBlend::Copy;
        return true;
    case BlendKind::Over:
        blend = D3D9Spans::RowBlend::Over;
        return true;
    case BlendKind::Add:
        blend = D3D9Spans::RowBlend::Add;
        return true;
    default:
        return false;
    }
}

// One span of a primitive. coverage: -1, or 0..255 for an antialiased line pixel.
void ShadeSpan(const Shading& sh, int y, int x0, int x1, int coverage) {
    const Prim& p = sh.p;
    const State& state = sh.state;
    const D3D9Pipeline& pipe = sh.pipe;
    std::uint32_t* row = pipe.target + static_cast<std::size_t>(y) * pipe.targetPitch;
    std::uint32_t buffer[kChunk];
    std::uint8_t keep[kChunk];
    const bool masked = coverage >= 0 || pipe.alphaTest || state.source == Source::Shader;
    for (int x = x0; x < x1; x += kChunk) {
        const int n = std::min(kChunk, x1 - x);
        std::uint32_t* dst = row + x;
        const std::uint32_t* src = buffer;
        if (state.source == Source::Diffuse && p.flat) {
            if (!masked && state.blend == BlendKind::Copy) {
                D3D9Spans::FillSpan(dst, pipe.targetOpaque ? p.color | 0xFF000000u : p.color, n);
                continue;
            }
            if (!masked && state.blend == BlendKind::Over) {
                D3D9Spans::OverColorSpan(dst, p.color, n);
                continue;
            }
            D3D9Spans::FillSpan(buffer, p.color, n);
        } else if ((state.source == Source::TexSelect || (state.source == Source::TexModulate && p.flat)) &&
                   !p.perspective) {
            const D3D9Spans::TextureWalk walk = WalkAt(sh, x, y);
            D3D9Spans::RowBlend rowBlend;
            if (!masked && RowBlendOf(state, rowBlend)) {
                D3D9Spans::SampleBlendSpan(
                    dst, walk, n, state.source == Source::TexModulate ? p.color : 0xFFFFFFFFu, rowBlend);
                continue;
            }
            src = D3D9Spans::SampleSpan(walk, n, buffer);
            if (state.source == Source::TexModulate && p.color != 0xFFFFFFFFu) {
                D3D9Spans::ModulateSpan(src, p.color, n, buffer);
                src = buffer;
            }
        } else if (state.source == Source::Shader) {
            ShadeWithProgram(sh, x, y, n, buffer, keep);
            // Nothing discarded: the plain blend of the span will do.
            if (coverage < 0 && !pipe.alphaTest &&
                std::all_of(keep, keep + n, [](std::uint8_t k) { return k != 0; })) {
                BlendInto(state, dst, buffer, n, nullptr);
                continue;
            }
        } else {
            ShadePixels(sh, x, y, n, buffer);
        }
        if (!masked) {
            BlendInto(state, dst, src, n, nullptr);
            continue;
        }
        if (state.source != Source::Shader) std::fill(keep, keep + n, std::uint8_t{1});
        if (src != buffer) {
            std::memcpy(buffer, src, static_cast<std::size_t>(n) * 4);
            src = buffer;
        }
        for (int k = 0; k < n; ++k) {
            std::uint32_t c = buffer[k];
            if (coverage >= 0) {
                const std::uint32_t cov = static_cast<std::uint32_t>(coverage);
                c = state.coverageAllChannels ? D3D9Pixel::Modulate(c, cov * 0x01010101u)
                                              : (Mul255(c >> 24, cov) << 24) | (c & 0x00FFFFFFu);
            }
            if (pipe.alphaTest && !AlphaPasses(pipe.alphaFunc, static_cast<int>(c >> 24), pipe.alphaRef))
                keep[k] = 0;
            buffer[k] = c;
        }
        BlendInto(state, dst, buffer, n, keep);
    }
}

// Whether every span of a triangle takes the fused bilinear affine loops, as ShadeSpan
// would choose them for each, and the queue started for it: decided once for the triangle.
bool QueueSpans(const Shading& sh, D3D9Spans::AffineQueue& queue) {
    const Prim& p = sh.p;
    const State& state = sh.state;
    const D3D9Pipeline& pipe = sh.pipe;
    const bool tinted = state.source == Source::TexModulate && p.flat;
    if ((state.source != Source::TexSelect && !tinted) || p.perspective || pipe.alphaTest) return false;
    D3D9Spans::RowBlend blend;
    if (!RowBlendOf(state, blend)) return false;
    // The group loop reads a group's texels before the group ahead of it is written: a
    // texture drawn into itself takes the spans, which read and write in turn.
    const D3D9Surface* texture = pipe.stages[state.stages[0]].texture.surface;
    if (texture && texture == pipe.targetSurface) return false;
    const StageMap& m = sh.maps[0];
    const D3D9Spans::TextureWalk walk = WalkAt(sh, p.left, p.top);
    if (!queue.Start(walk, m.sdy, m.tdy, p.right - p.left, p.bottom - p.top, tinted ? p.color : 0xFFFFFFFFu,
                     blend))
        return false;
    // The row pairs of a texture that the loops of sprites (over, additive) read are made
    // when they first do.
    const bool sprite = blend == D3D9Spans::RowBlend::Over || blend == D3D9Spans::RowBlend::Add;
    if (sprite && texture && walk.texture->bits == texture->Bits() && walk.texture->pitch == texture->Width())
        queue.UsePairs(texture->RowPairs());
    return true;
}

// floor(k / d) for k = k0 + step * n on the n-th row, stepped by quotient and remainder
// rather than divided on every row.
struct EdgeWalk {
    std::int64_t q = 0, r = 0, d = 1, qStep = 0, rStep = 0;

    void Start(std::int64_t k0, std::int64_t divisor, std::int64_t step) { // divisor > 0
        d = divisor;
        q = FloorDiv(k0, d);
        r = k0 - q * d;
        qStep = FloorDiv(step, d);
        rStep = step - qStep * d;
    }
    void Next() { // without a branch: whether the remainder carries follows no pattern
        r += rStep;
        const std::int64_t carry = r >= d ? 1 : 0;
        q += qStep + carry;
        r -= d & -carry;
    }
};

// The rows [top, bottom) of a triangle, each span queued or shaded. Each of the triangle's
// left edges (a > 0) bounds its rows from the left, each of its right ones (a < 0) from the
// right; flat ones (a = 0) keep or drop a row. With kLeft and kRight of 1 or 2 the edges'
// walks are the loop's own locals, so that they stay in registers; with kAny the counts are
// taken as they come.
constexpr int kAny = -1;

template <int kLeft, int kRight>
inline __attribute__((always_inline)) void TriangleRows(const Shading& sh, EdgeWalk* lefts, int leftCount,
                                                        EdgeWalk* rights, int rightCount, const int* flats,
                                                        int flatCount, int top, int bottom, bool queued,
                                                        D3D9Spans::AffineQueue& queue) {
    static_assert((kLeft == kAny) == (kRight == kAny) && kLeft <= 2 && kRight <= 2);
    const Prim& p = sh.p;
    const Detail& d = *sh.detail;
    EdgeWalk l0, l1, r0, r1;
    if constexpr (kLeft > 0) l0 = lefts[0];
    if constexpr (kLeft > 1) l1 = lefts[1];
    if constexpr (kRight > 0) r0 = rights[0];
    if constexpr (kRight > 1) r1 = rights[1];
    // Queued: the walk at column 0 of the row, stepped down the rows (a triangle without a
    // texture has no maps).
    StageMap m{};
    if (queued) m = sh.maps[0];
    std::uint32_t* row = sh.pipe.target + static_cast<std::size_t>(top) * sh.pipe.targetPitch;
    const std::int64_t ry0 = top - p.ay;
    std::int64_t s = m.s0 - p.ax * m.sdx + ry0 * m.sdy, t = m.t0 - p.ax * m.tdx + ry0 * m.tdy;
    for (int y = top; y < bottom; ++y, row += sh.pipe.targetPitch, s += m.sdy, t += m.tdy) {
        std::int64_t lo = p.left, hi = p.right - 1;
        if constexpr (kLeft == kAny) {
            for (int k = 0; k < leftCount; ++k) {
                lo = std::max(lo, -lefts[k].q);
                lefts[k].Next();
            }
            for (int k = 0; k < rightCount; ++k) {
                hi = std::min(hi, rights[k].q);
                rights[k].Next();
            }
        }
        if constexpr (kLeft > 0) {
            lo = std::max(lo, -l0.q);
            l0.Next();
        }
        if constexpr (kLeft > 1) {
            lo = std::max(lo, -l1.q);
            l1.Next();
        }
        if constexpr (kRight > 0) {
            hi = std::min(hi, r0.q);
            r0.Next();
        }
        if constexpr (kRight > 1) {
            hi = std::min(hi, r1.q);
            r1.Next();
        }
        for (int k = 0; k < flatCount; ++k)
            if (d.eb[flats[k]] * y + d.ec[flats[k]] < 0) hi = lo - 1;
        if (lo > hi) continue;
        if (!queued) {
            ShadeSpan(sh, y, static_cast<int>(lo), static_cast<int>(hi) + 1, -1);
            continue;
        }
        queue.Add(row + lo, s + lo * m.sdx, t + lo * m.tdx, static_cast<int>(hi - lo) + 1);
    }
}

void RasterTriangle(const Shading& sh, int top, int bottom) {
    const Detail& d = *sh.detail;
    // Scratch of the thread making this band, kept for its next triangles.
    thread_local D3D9Spans::AffineQueue queue;
    const bool queued = QueueSpans(sh, queue);
    // Inside edge e: a * i + k >= 0 with k = eb * y + ec; a > 0 bounds i from below by
    // -floor(k / a), a < 0 from above by floor(k / -a), a = 0 keeps or drops the row.
    EdgeWalk lefts[3], rights[3];
    int flats[3];
    int leftCount = 0, rightCount = 0, flatCount = 0;
    for (int e = 0; e < 3; ++e) {
        const std::int64_t a = d.ea[e], k0 = d.eb[e] * top + d.ec[e];
        if (a > 0)
            lefts[leftCount++].Start(k0, a, d.eb[e]);
        else if (a < 0)
            rights[rightCount++].Start(k0, -a, d.eb[e]);
        else
            flats[flatCount++] = e;
    }
    // The bounds are the same whichever order the edges are taken in. A triangle of area
    // has edges on both sides; the others take the counts as they come.
    if (leftCount == 1 && rightCount == 2)
        TriangleRows<1, 2>(sh, lefts, leftCount, rights, rightCount, flats, flatCount, top, bottom, queued,
                           queue);
    else if (leftCount == 2 && rightCount == 1)
        TriangleRows<2, 1>(sh, lefts, leftCount, rights, rightCount, flats, flatCount, top, bottom, queued,
                           queue);
    else if (leftCount == 1 && rightCount == 1)
        TriangleRows<1, 1>(sh, lefts, leftCount, rights, rightCount, flats, flatCount, top, bottom, queued,
                           queue);
    else
        TriangleRows<kAny, kAny>(sh, lefts, leftCount, rights, rightCount, flats, flatCount, top, bottom,
                                 queued, queue);
    if (queued) queue.Flush();
}

void RasterLine(const Shading& sh, int top, int bottom) {
    const Prim& p = sh.p;
    const Detail& d = *sh.detail;
    const bool aa = sh.pipe.antialiasedLines;
    const std::int64_t major0 = d.xMajor ? d.lx : d.ly, minor0 = d.xMajor ? d.ly : d.lx;
    const std::int64_t dMajor = d.xMajor ? d.ldx : d.ldy, dMinor = d.xMajor ? d.ldy : d.ldx;
    const std::int64_t sign = dMajor > 0 ? 1 : -1;
    for (int m = d.m0; m < d.m1; ++m) {
        // Minor coordinate of the line at this pixel centre, 1/256 pixel, to nearest.
        const std::int64_t num = (std::int64_t{m} * kSubPixel - major0) * dMinor * sign;
        const std::int64_t den = dMajor * sign;
        const std::int64_t minor = minor0 + FloorDiv(2 * num + den, 2 * den);
        auto plot = [&](int n, int coverage) {
            const int x = d.xMajor ? m : n, y = d.xMajor ? n : m;
            if (y < top || y >= bottom || x < p.left || x >= p.right || y < p.top || y >= p.bottom) return;
            if (coverage != 0) ShadeSpan(sh, y, x, x + 1, coverage);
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

// A textured rectangle whose walk follows the axes, bilinear: the columns are worked out
// once, each row blends its two texel rows once per column. False when it does not apply.
inline __attribute__((always_inline)) bool LinearRect(const Shading& sh, int from, int to) {
    const Prim& p = sh.p;
    const State& state = sh.state;
    const D3D9Pipeline& pipe = sh.pipe;
    if (state.source != Source::TexSelect && state.source != Source::TexModulate) return false;
    if (pipe.alphaTest) return false;
    const StageMap& m = sh.maps[0];
    if (!m.linear || m.sdy != 0 || m.tdx != 0) return false;
    D3D9Spans::RowBlend blend;
    if (!RowBlendOf(state, blend)) return false;
    // Scratch of the thread making this band, kept for its next prims.
    thread_local D3D9Spans::LinearColumns columns;
    thread_local std::vector<std::uint16_t> row;
    const int width = p.right - p.left;
    const std::int64_t rx = p.left - p.ax;
    if (!D3D9Spans::PrepareColumns(m.s0 + rx * m.sdx, m.sdx, width, columns)) return false;
    row.resize(static_cast<std::size_t>(columns.count) * 4);
    const D3D9Stage& st = pipe.stages[state.stages[0]];
    const std::uint32_t color = state.source == Source::TexModulate ? p.color : 0xFFFFFFFFu;
    for (int y = from; y < to; ++y) {
        D3D9Spans::BlendRows(st.texture, st.wrapU, st.wrapV, m.t0 + std::int64_t{y - p.ay} * m.tdy, columns,
                             row.data());
        D3D9Spans::LinearRow(pipe.target + static_cast<std::size_t>(y) * pipe.targetPitch + p.left,
                             row.data(), columns, width, color, blend);
    }
    return true;
}

// Rows of texels, blended where they lie.
inline __attribute__((always_inline)) void RasterTexels(const Prim& p, int from, int to) {
    const State& state = *p.state;
    const D3D9Pipeline& pipe = state.pipe;
    const std::size_t pitch = static_cast<std::size_t>(p.pitch);
    const std::size_t targetPitch = static_cast<std::size_t>(pipe.targetPitch);
    const int width = p.right - p.left;
    std::uint32_t* dst = pipe.target + static_cast<std::size_t>(from) * targetPitch + p.left;
    const std::uint32_t* src = p.texels + static_cast<std::size_t>(from - p.top) * pitch;
    const bool tinted = state.source == Source::TexModulate && p.color != 0xFFFFFFFFu;
    if (state.blend == BlendKind::Over && !tinted && width <= 2 && to - from <= 2) {
        // The smallest quads, as OverRows makes them, without its call.
        for (int y = from; y < to; ++y, dst += targetPitch, src += pitch) {
            D3D9Pixel::OverPixel(dst, src[0]);
            if (width == 2) D3D9Pixel::OverPixel(dst + 1, src[1]);
        }
    } else if (tinted)
        D3D9Spans::ModulateOverRows(dst, targetPitch, src, pitch, p.color, width, to - from);
    else if (state.blend == BlendKind::Over)
        D3D9Spans::OverRows(dst, targetPitch, src, pitch, width, to - from);
    else
        for (int y = from; y < to; ++y, dst += targetPitch, src += pitch)
            BlendInto(state, dst, src, width, nullptr);
}

inline __attribute__((always_inline)) void RasterRect(const Shading& sh, int from, int to) {
    const Prim& p = sh.p;
    if (LinearRect(sh, from, to)) return;
    for (int y = from; y < to; ++y)
        ShadeSpan(sh, y, p.left, p.right, -1);
}

} // namespace

namespace {

inline __attribute__((always_inline)) void RasterPrim(const Batch& batch, const Prim& p, int top,
                                                      int bottom) {
    const int from = std::max(p.top, top), to = std::min(p.bottom, bottom);
    if (from >= to) return;
    if (p.kind == Kind::Texels) {
        RasterTexels(p, from, to);
        return;
    }
    if (p.kind == Kind::Fill) {
        for (int y = from; y < to; ++y)
            D3D9Spans::FillSpan(p.target + static_cast<std::size_t>(y) * p.pitch + p.left, p.color,
                                p.right - p.left);
        return;
    }
    const Shading sh(batch, p);
    switch (p.kind) {
    case Kind::Rect:
        RasterRect(sh, from, to);
        break;
    case Kind::Triangle:
        RasterTriangle(sh, from, to);
        break;
    case Kind::Line:
        RasterLine(sh, from, to);
        break;
    case Kind::Texels:
    case Kind::Fill:
        break;
    }
}

// A prim's first map, to be asked for ahead; null for one that reads none. Rows of texels
// and fills are drawn without them (RasterPrim), and a quad that became a row of texels
// appends none, so its index is unset.
const StageMap* MapsAhead(const Batch& batch, const Prim& prim) {
    if (prim.kind == Kind::Texels || prim.kind == Kind::Fill || !prim.state || !prim.state->stageCount)
        return nullptr;
    return &batch.maps[prim.maps];
}

// The prims list[0 .. count) within rows [top, bottom).
void Walk(const Batch& batch, const std::uint32_t* list, std::size_t count, int top, int bottom) {
    // A band's prims lie scattered over the queue, written by another thread: their loads
    // are asked for ahead (prims a longer way, then their maps) so that the misses overlap.
    constexpr std::size_t kPrimAhead = 16, kMapAhead = 8;
    const Prim* prims = batch.prims.data();
    for (std::size_t k = 0; k < count; ++k) {
        if (k + kPrimAhead < count) __builtin_prefetch(&prims[list[k + kPrimAhead]]);
        if (k + kMapAhead < count) {
            const Prim& ahead = prims[list[k + kMapAhead]];
            if (const StageMap* map = MapsAhead(batch, ahead)) __builtin_prefetch(map);
        }
        RasterPrim(batch, prims[list[k]], top, bottom);
    }
}

} // namespace

void RasterBand(const Batch& batch, int top, int bottom) {
    // A triangle's edges and its maps lie apart from its prim, each a miss of its own when
    // first read: they are asked for a few prims ahead.
    constexpr std::size_t kAhead = 4;
    const std::size_t count = batch.prims.size();
    const Prim* prims = batch.prims.data();
    for (std::size_t k = 0; k < count; ++k) {
        if (k + kAhead < count) {
            const Prim& ahead = prims[k + kAhead];
            if (ahead.kind == Kind::Triangle || ahead.kind == Kind::Line) {
                const char* edges = reinterpret_cast<const char*>(&batch.details[ahead.detail]);
                __builtin_prefetch(edges);
                __builtin_prefetch(edges + 64);
            }
            if (const StageMap* map = MapsAhead(batch, ahead)) __builtin_prefetch(map);
        }
        RasterPrim(batch, prims[k], top, bottom);
    }
}

void Split(const Batch& batch, int count, Bands& bands) {
    const int top = batch.top;
    const long long rows = batch.bottom - top;
    bands.edges.resize(static_cast<std::size_t>(count) + 1);
    for (int b = 0; b <= count; ++b)
        bands.edges[static_cast<std::size_t>(b)] = top + static_cast<int>(rows * b / count);
    // Each row's band, looked up: two divisions would cost a small prim more than its raster.
    std::vector<std::uint8_t>& bandOfRow = bands.bandOfRow;
    bandOfRow.resize(static_cast<std::size_t>(rows));
    for (int b = 0; b < count; ++b)
        std::fill(bandOfRow.begin() + (bands.edges[static_cast<std::size_t>(b)] - top),
                  bandOfRow.begin() + (bands.edges[static_cast<std::size_t>(b) + 1] - top),
                  static_cast<std::uint8_t>(b));
    auto bandOf = [&](int y) { return static_cast<int>(bandOfRow[static_cast<std::size_t>(y - top)]); };
    // One pass over the prims: their records are large, the lists' storage is kept.
    if (bands.lists.size() < static_cast<std::size_t>(count))
        bands.lists.resize(static_cast<std::size_t>(count));
    for (int b = 0; b < count; ++b)
        bands.lists[static_cast<std::size_t>(b)].clear();
    const int bottom = batch.bottom;
    for (std::uint32_t i = 0; i < batch.prims.size(); ++i) {
        const Prim& p = batch.prims[i];
        const int from = std::max(p.top, top), to = std::min(p.bottom, bottom);
        if (from >= to) continue;
        for (int b = bandOf(from), last = bandOf(to - 1); b <= last; ++b)
            bands.lists[static_cast<std::size_t>(b)].push_back(i);
    }
}

void RasterBand(const Batch& batch, const Bands& bands, int band) {
    const auto b = static_cast<std::size_t>(band);
    const std::vector<std::uint32_t>& list = bands.lists[b];
    Walk(batch, list.data(), list.size(), bands.edges[b], bands.edges[b + 1]);
}

} // namespace D3D9Raster
