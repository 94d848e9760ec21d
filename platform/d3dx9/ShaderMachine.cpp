#include "platform/d3dx9/ShaderMachine.h"

#include "platform/d3dx9/ShaderCode.h"
#include "platform/d3dx9/ShaderMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace {

// Four lanes: one SSE register on every x86-64 machine; sixteen: one AVX-512 register.
using V4 = float __attribute__((vector_size(16)));
using M4 = std::int32_t __attribute__((vector_size(16)));
using V16 = float __attribute__((vector_size(64)));
using M16 = std::int32_t __attribute__((vector_size(64)));

constexpr int kLanes = 4;
constexpr int kPixelBlocks = kD3D9PixelBatch / kLanes;
static_assert(kD3D9PixelBatch % 16 == 0);

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BW_WIDE_LANES 1
#define BW_AVX512 __attribute__((target("avx512f,avx512dq,avx512bw,avx512vl")))
#endif

// The loop of an operation, unrolled: otherwise the loop costs about what its work does.
#define BW_LANE_LOOP _Pragma("GCC unroll 4")

inline V4 Splat(float f) {
    return V4{f, f, f, f};
}

// Four rows of four floats to four columns: column c gets row r's element c at lane r.
inline void Transpose(const float* r0, const float* r1, const float* r2, const float* r3, float* c0,
                      float* c1, float* c2, float* c3) {
#if defined(__SSE2__)
    __m128 a = _mm_loadu_ps(r0), b = _mm_loadu_ps(r1), c = _mm_loadu_ps(r2), d = _mm_loadu_ps(r3);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    _mm_storeu_ps(c0, a);
    _mm_storeu_ps(c1, b);
    _mm_storeu_ps(c2, c);
    _mm_storeu_ps(c3, d);
#else
    const float* rows[4] = {r0, r1, r2, r3};
    float* columns[4] = {c0, c1, c2, c3};
    float t[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[c][r] = rows[r][c];
    for (int c = 0; c < 4; ++c)
        std::memcpy(columns[c], t[c], sizeof t[c]);
#endif
}

// Sixteen lanes of slot memory, aligned for the widest registers.
struct alignas(64) LaneBlock {
    float lanes[16];
};

// Memory of one thread: the slots and scalars of the program it runs.
struct Workspace {
    std::vector<V4> slots;
    std::vector<float> scalars;
    std::vector<float> texels; // kD3D9PixelBatch x 4
    V4 spare[kPixelBlocks];    // where unused components go
    V4 uniform[4][kPixelBlocks];
    std::vector<LaneBlock> laneSlots;               // the runs in lanes, of either width
    LaneBlock coordinates[2][kD3D9PixelBatch / 16]; // u and v of a sample that writes over them
};

Workspace& ThreadWorkspace() {
    static thread_local Workspace work;
    return work;
}

template <class V> struct LaneTraits;
template <> struct LaneTraits<V4> { using Mask = M4; };
template <> struct LaneTraits<V16> { using Mask = M16; };
template <class V> constexpr int kLanesOf = static_cast<int>(sizeof(V) / sizeof(float));

template <class V, class F> [[gnu::always_inline]] inline void PerLane(V* d, const V* a, int blocks, F f) {
    for (int k = 0; k < blocks; ++k)
        for (int l = 0; l < kLanesOf<V>; ++l)
            d[k][l] = f(a[k][l]);
}

template <class V, class F>
[[gnu::always_inline]] inline void PerLane2(V* d, const V* a, const V* b, int blocks, F f) {
    for (int k = 0; k < blocks; ++k)
        for (int l = 0; l < kLanesOf<V>; ++l)
            d[k][l] = f(a[k][l], b[k][l]);
}

class Machine {
public:
    explicit Machine(ShaderCode code) : mCode(std::move(code)) {}

    const ShaderCode& Code() const { return mCode; }

    // Fills the workspace's scalars from the constants.
    float* RunUniform(Workspace& work, const float (*constants)[4]) const {
        if (work.scalars.size() < static_cast<std::size_t>(mCode.scalarCount))
            work.scalars.resize(static_cast<std::size_t>(mCode.scalarCount));
        float* s = work.scalars.data();
        for (const ShaderInstr& in : mCode.uniformCode) {
            switch (in.op) {
            case ShaderOp::Literal:
                s[in.dst] = in.value;
                break;
            case ShaderOp::Constant:
                s[in.dst] = constants ? constants[in.index / 4][in.index % 4] : 0.0f;
                break;
            default:
                s[in.dst] = ShaderEvaluate(in.op, s[in.a], in.b == kShaderNone ? 0.0f : s[in.b],
                                           in.c == kShaderNone ? 0.0f : s[in.c]);
                break;
            }
        }
        return s;
    }

    V4* Slots(Workspace& work, int blocks) const {
        const std::size_t need = static_cast<std::size_t>(mCode.slotCount) * blocks;
        if (work.slots.size() < need) work.slots.resize(need);
        return work.slots.data();
    }

    // The varying part over `blocks` blocks of lanes; slot i is slots + i * blocks.
    // input(component, lanes) fills one input; sample(instr, slots) one texture read.
    // Written once for every width of lanes: each operation is the same on every lane, so
    // the width never changes a value. Helpers take vectors by pointer only, as this runs
    // inside functions built for wider registers than the rest of the program.
    template <class V, class Input, class Sample>
    [[gnu::always_inline]] inline void RunVarying(V* slots, const float* s, int blocks, std::size_t first,
                                                  Input&& input, Sample&& sample) const {
        using M = typename LaneTraits<V>::Mask;
        auto at = [&](std::uint16_t i) { return slots + static_cast<std::size_t>(i) * blocks; };
        const V zero = V{};
        const V one = zero + 1.0f;
        for (std::size_t i = first; i < mCode.varyingCode.size(); ++i) {
            const ShaderInstr& in = mCode.varyingCode[i];
            V* d = at(in.dst);
            const int n = blocks;
            switch (in.op) {
            case ShaderOp::Input:
                input(in.index, reinterpret_cast<float*>(d));
                break;
            case ShaderOp::Broadcast: {
                const V v = zero + s[in.a];
                BW_LANE_LOOP
                for (int k = 0; k < n; ++k)
                    d[k] = v;
                break;
            }
            case ShaderOp::Sample:
                sample(in, at);
                break;
            case ShaderOp::Negate: {
                const V* a = at(in.a);
                BW_LANE_LOOP
                for (int k = 0; k < n; ++k)
                    d[k] = -a[k];
                break;
            }
            case ShaderOp::Abs: {
                const V* a = at(in.a);
                const M magnitude = M{} + 0x7FFFFFFF;
                BW_LANE_LOOP
                for (int k = 0; k < n; ++k)
                    d[k] = __builtin_bit_cast(V, __builtin_bit_cast(M, a[k]) & magnitude);
                break;
            }
            case ShaderOp::Saturate: {
                const V* a = at(in.a);
                BW_LANE_LOOP
                for (int k = 0; k < n; ++k) {
                    const V t = a[k] > zero ? a[k] : zero;
                    d[k] = t < one ? t : one;
                }
                break;
            }
            case ShaderOp::Not: {
                const V* a = at(in.a);
                BW_LANE_LOOP
                for (int k = 0; k < n; ++k)
                    d[k] = a[k] == zero ? one : zero;
                break;
            }
            case ShaderOp::Floor:
                PerLane(d, at(in.a), n, [](float x) { return std::floor(x); });
                break;
            case ShaderOp::Ceil:
                PerLane(d, at(in.a), n, [](float x) { return std::ceil(x); });
                break;
            case ShaderOp::Truncate:
                PerLane(d, at(in.a), n, [](float x) { return std::trunc(x); });
                break;
            case ShaderOp::Sqrt:
                PerLane(d, at(in.a), n, [](float x) { return std::sqrt(x); });
                break;
            case ShaderOp::Rsqrt:
                PerLane(d, at(in.a), n, [](float x) { return ShaderMath::Rsqrt(x); });
                break;
            case ShaderOp::Sign:
                PerLane(d, at(in.a), n, [](float x) { return ShaderMath::Sign(x); });
                break;
            case ShaderOp::Exp:
            case ShaderOp::Exp2:
            case ShaderOp::Log:
            case ShaderOp::Log2:
            case ShaderOp::Sin:
            case ShaderOp::Cos:
            case ShaderOp::Tan:
            case ShaderOp::Asin:
            case ShaderOp::Acos:
            case ShaderOp::Atan: {
                const ShaderOp op = in.op;
                PerLane(d, at(in.a), n, [op](float x) { return ShaderMath::Unary(op, x); });
                break;
            }
            case ShaderOp::Add: {
                const V *a = at(in.a), *b = at(in.b);
                BW_LANE_LOOP
                for (int k = 0; k < n; ++k)
                    d[k] = a[k] + b[k];
                break;
            }
            case ShaderOp::Subtract: {
                const V *a = at(in.a), *b = at(in.b);
                BW_LANE_LOOP
                for (int k = 0; k < n; ++k)
                    d[k] = a[k] - b[k];
                break;
            }
            case ShaderOp::Multiply: {
                const V *a = at(in.a), *b = at(in.b);
                BW_LANE_LOOP
                for (int k = 0; k < n; ++k)
                    d[k] = a[k] * b[k];
                break;
            }
            case ShaderOp::Divide: {
                const V *a = at(in.a), *b = at(in.b);
                BW_LANE_LOOP
                for (int k = 0; k < n; ++k)
                    d[k] = a[k] / b[k];
                break;
            }
            case ShaderOp::Min: {
                const V *a = at(in.a), *b = at(in.b);
                BW_LANE_LOOP
                for (int k = 0; k < n; ++k)
                    d[k] = a[k] < b[k] ? a[k] : b[k];
                break;
            }
            case ShaderOp::Max: {
                const V *a = at(in.a), *b = at(in.b);
                BW_LANE_LOOP
                for (int k = 0; k < n; ++k)
                    d[k] = a[k] > b[k] ? a[k] : b[k];
                break;
            }
            case ShaderOp::Less: {
                const V *a = at(in.a), *b = at(in.b);
                BW_LANE_LOOP
                for (int k = 0; k < n; ++k)
                    d[k] = a[k] < b[k] ? one : zero;
                break;
            }
            case ShaderOp::LessEqual: {
                const V *a = at(in.a), *b = at(in.b);
                BW_LANE_LOOP
                for (int k = 0; k < n; ++k)
                    d[k] = a[k] <= b[k] ? one : zero;
                break;
            }
            case ShaderOp::Equal: {
                const V *a = at(in.a), *b = at(in.b);
                BW_LANE_LOOP
                for (int k = 0; k < n; ++k)
                    d[k] = a[k] == b[k] ? one : zero;
                break;
            }
            case ShaderOp::NotEqual: {
                const V *a = at(in.a), *b = at(in.b);
                BW_LANE_LOOP
                for (int k = 0; k < n; ++k)
                    d[k] = a[k] != b[k] ? one : zero;
                break;
            }
            case ShaderOp::And: {
                const V *a = at(in.a), *b = at(in.b);
                BW_LANE_LOOP
                for (int k = 0; k < n; ++k) {
                    const M both = (a[k] != zero) & (b[k] != zero);
                    d[k] = both ? one : zero;
                }
                break;
            }
            case ShaderOp::Or: {
                const V *a = at(in.a), *b = at(in.b);
                BW_LANE_LOOP
                for (int k = 0; k < n; ++k) {
                    const M either = (a[k] != zero) | (b[k] != zero);
                    d[k] = either ? one : zero;
                }
                break;
            }
            case ShaderOp::Select: {
                const V *a = at(in.a), *b = at(in.b), *c = at(in.c);
                BW_LANE_LOOP
                for (int k = 0; k < n; ++k)
                    d[k] = a[k] != zero ? b[k] : c[k];
                break;
            }
            case ShaderOp::MulAdd: {
                // Two roundings: the build never fuses a multiply with an add.
                const V *a = at(in.a), *b = at(in.b), *c = at(in.c);
                BW_LANE_LOOP
                for (int k = 0; k < n; ++k)
                    d[k] = a[k] * b[k] + c[k];
                break;
            }
            case ShaderOp::MulSubFrom: {
                const V *a = at(in.a), *b = at(in.b), *c = at(in.c);
                BW_LANE_LOOP
                for (int k = 0; k < n; ++k)
                    d[k] = c[k] - a[k] * b[k];
                break;
            }
            case ShaderOp::Pow:
                PerLane2(d, at(in.a), at(in.b), n, [](float x, float y) { return std::pow(x, y); });
                break;
            case ShaderOp::Atan2:
                PerLane2(d, at(in.a), at(in.b), n, [](float x, float y) { return std::atan2(x, y); });
                break;
            case ShaderOp::Fmod:
                PerLane2(d, at(in.a), at(in.b), n, [](float x, float y) { return std::fmod(x, y); });
                break;
            default:
                break; // decoding admits nothing else
            }
        }
    }

    // One output: lane values from its slot, or the uniform scalar.
    template <class Write>
    void Output(int index, V4* slots, const float* s, int blocks, int count, Write&& write) const {
        const ShaderOutput& o = mCode.outputs[static_cast<std::size_t>(index)];
        if (o.varying) {
            const float* lanes =
                reinterpret_cast<const float*>(slots + static_cast<std::size_t>(o.source) * blocks);
            for (int k = 0; k < count; ++k)
                write(k, lanes[k]);
        } else {
            const float v = s[o.source];
            for (int k = 0; k < count; ++k)
                write(k, v);
        }
    }

    // The lanes of an output: its slot, or the uniform value spread over `into`.
    const V4* OutputLanes(int index, V4* slots, const float* s, int blocks, V4* into) const {
        const ShaderOutput& o = mCode.outputs[static_cast<std::size_t>(index)];
        if (o.varying) return slots + static_cast<std::size_t>(o.source) * blocks;
        const V4 v = Splat(s[o.source]);
        for (int k = 0; k < blocks; ++k)
            into[k] = v;
        return into;
    }

private:
    ShaderCode mCode;
};

float PixelInputAt(const D3D9PixelInput& in, int component) {
    return component < 4 ? in.color[component] : in.texcoord[(component - 4) / 4][(component - 4) % 4];
}

float VertexInputAt(const D3D9VertexInput& in, int component) {
    switch (component / 4) {
    case 0:
        return in.position[component % 4];
    case 1:
        return in.normal[component % 4];
    case 2:
        return in.color[component % 4];
    default:
        return in.texcoord[(component - 12) / 4][component % 4];
    }
}

class PixelProgram final : public D3D9PixelProgram {
public:
    explicit PixelProgram(ShaderCode code) : mMachine(std::move(code)) {
        // The inputs read by the leading Input instructions, each into a slot of its own, are
        // moved in whole groups of four (colour, texture sets) before the rest runs.
        const std::vector<ShaderInstr>& varying = mMachine.Code().varyingCode;
        for (int& slot : mInputSlot)
            slot = -1;
        std::vector<bool> taken(static_cast<std::size_t>(mMachine.Code().slotCount), false);
        while (mInputPrefix < varying.size()) {
            const ShaderInstr& in = varying[mInputPrefix];
            if (in.op != ShaderOp::Input || taken[in.dst] || mInputSlot[in.index] >= 0) break;
            taken[in.dst] = true;
            mInputSlot[in.index] = in.dst;
            ++mInputPrefix;
        }
        for (const ShaderInstr& in : varying)
            if (in.op == ShaderOp::Input) mInputMask |= 1u << in.index;
    }

    unsigned InputMask() const override { return mInputMask; }

    void RunLanes(const float (*constants)[4], const D3D9Sampler& samplers, const float* const* input,
                  unsigned shared, int count, float* const rgba[4], std::uint8_t* keep) const override {
        for (int first = 0; first < count; first += kD3D9PixelBatch) {
            const int n = std::min(count - first, kD3D9PixelBatch);
            const float* in[kD3D9PixelInputs];
            for (int c = 0; c < kD3D9PixelInputs; ++c)
                in[c] = input[c] && !(shared >> c & 1) ? input[c] + first : input[c];
            float* const out[4] = {rgba[0] + first, rgba[1] + first, rgba[2] + first, rgba[3] + first};
#if defined(BW_WIDE_LANES)
            if (D3D9WideLanes()) {
                RunWide(constants, samplers, in, shared, n, out, keep + first);
                continue;
            }
#endif
            RunInLanes<V4>(constants, samplers, in, shared, n, out, keep + first);
        }
    }

    void Run(const float (*constants)[4], const D3D9Sampler& samplers, const D3D9PixelInput* in, int count,
             float (*rgba)[4], bool* keep) const override {
        if (count <= 0) return;
        if (count > kD3D9PixelBatch) count = kD3D9PixelBatch;
        Workspace& work = ThreadWorkspace();
        const int blocks = (count + kLanes - 1) / kLanes;
        const float* s = mMachine.RunUniform(work, constants);
        V4* slots = mMachine.Slots(work, blocks);
        if (work.texels.size() < static_cast<std::size_t>(kD3D9PixelBatch) * 4)
            work.texels.resize(static_cast<std::size_t>(kD3D9PixelBatch) * 4);
        float(*texels)[4] = reinterpret_cast<float(*)[4]>(work.texels.data());
        const int padded = blocks * kLanes;
        auto at = [&](std::uint16_t i) { return slots + static_cast<std::size_t>(i) * blocks; };
        auto lanesOr = [&](int slot) {
            return reinterpret_cast<float*>(slot >= 0 ? at(static_cast<std::uint16_t>(slot)) : work.spare);
        };
        MoveInputs(in, count, blocks, lanesOr);
        auto input = [&](std::uint32_t component, float* lanes) {
            const int c = static_cast<int>(component);
            for (int k = 0; k < count; ++k)
                lanes[k] = PixelInputAt(in[k], c);
            for (int k = count; k < padded; ++k)
                lanes[k] = 0.0f;
        };
        auto sample = [&](const ShaderInstr& instr, auto) {
            const float* u = reinterpret_cast<const float*>(at(instr.a));
            const float* v = reinterpret_cast<const float*>(at(instr.b));
            samplers.SampleMany(instr.sampler, count, u, v, texels);
            // Lanes past count read what an earlier run left: harmless, they are never output.
            float* out[4];
            const std::uint16_t outs[4] = {instr.dst, instr.c, instr.d, instr.e};
            for (int i = 0; i < 4; ++i)
                out[i] = lanesOr(outs[i] == kShaderNone ? -1 : outs[i]);
            for (int k = 0; k < padded; k += kLanes)
                Transpose(texels[k], texels[k + 1], texels[k + 2], texels[k + 3], out[0] + k, out[1] + k,
                          out[2] + k, out[3] + k);
        };
        mMachine.RunVarying(slots, s, blocks, mInputPrefix, input, sample);
        const float* colour[4];
        for (int i = 0; i < 4; ++i)
            colour[i] =
                reinterpret_cast<const float*>(mMachine.OutputLanes(i, slots, s, blocks, work.uniform[i]));
        const int whole = count / kLanes * kLanes;
        for (int k = 0; k < whole; k += kLanes)
            Transpose(colour[0] + k, colour[1] + k, colour[2] + k, colour[3] + k, rgba[k], rgba[k + 1],
                      rgba[k + 2], rgba[k + 3]);
        if (whole < count) {
            float tail[4][4];
            Transpose(colour[0] + whole, colour[1] + whole, colour[2] + whole, colour[3] + whole, tail[0],
                      tail[1], tail[2], tail[3]);
            for (int k = whole; k < count; ++k)
                std::memcpy(rgba[k], tail[k - whole], sizeof tail[0]);
        }
        mMachine.Output(4, slots, s, blocks, count, [&](int k, float value) {
            if (value == 0.0f) keep[k] = false;
        });
    }

private:
#if defined(BW_WIDE_LANES)
    BW_AVX512 void RunWide(const float (*constants)[4], const D3D9Sampler& samplers,
                           const float* const* input, unsigned shared, int count, float* const rgba[4],
                           std::uint8_t* keep) const {
        RunInLanes<V16>(constants, samplers, input, shared, count, rgba, keep);
    }
#endif

    // One batch of at most kD3D9PixelBatch pixels in lanes of type V.
    template <class V>
    [[gnu::always_inline]] inline void RunInLanes(const float (*constants)[4], const D3D9Sampler& samplers,
                                                  const float* const* input, unsigned shared, int count,
                                                  float* const rgba[4], std::uint8_t* keep) const {
        if (count <= 0) return;
        Workspace& work = ThreadWorkspace();
        constexpr int kWidth = kLanesOf<V>;
        const int blocks = (count + kWidth - 1) / kWidth;
        const int padded = blocks * kWidth;
        const float* s = mMachine.RunUniform(work, constants);
        const std::size_t need = (static_cast<std::size_t>(mMachine.Code().slotCount) * padded + 15) / 16;
        if (work.laneSlots.size() < need) work.laneSlots.resize(need);
        V* slots = reinterpret_cast<V*>(work.laneSlots.data());
        auto lanes = [&](std::uint16_t slot) {
            return reinterpret_cast<float*>(slots + static_cast<std::size_t>(slot) * blocks);
        };
        const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(float);
        auto in = [&](std::uint32_t component, float* to) {
            const float* from = input[component];
            if (!from || shared >> component & 1) {
                V* d = reinterpret_cast<V*>(to);
                const V v = V{} + (from ? *from : 0.0f);
                for (int k = 0; k < blocks; ++k)
                    d[k] = v;
                return;
            }
            std::memcpy(to, from, bytes);
            std::fill(to + count, to + padded, 0.0f);
        };
        auto sample = [&](const ShaderInstr& instr, auto) {
            const float* u = lanes(instr.a);
            const float* v = lanes(instr.b);
            const std::uint16_t outs[4] = {instr.dst, instr.c, instr.d, instr.e};
            float* out[4];
            bool over = false;
            for (int i = 0; i < 4; ++i) {
                out[i] = outs[i] == kShaderNone ? nullptr : lanes(outs[i]);
                over = over || outs[i] == instr.a || outs[i] == instr.b;
            }
            // A sampler may write a channel before it has read every coordinate: those it
            // would write over are read from copies.
            if (over) {
                float* copies[2] = {work.coordinates[0][0].lanes, work.coordinates[1][0].lanes};
                std::memcpy(copies[0], u, bytes);
                std::memcpy(copies[1], v, bytes);
                u = copies[0];
                v = copies[1];
            }
            samplers.SampleLanes(instr.sampler, count, u, v, out);
            // Lanes past count keep what an earlier run left: harmless, they are never output.
        };
        mMachine.RunVarying(slots, s, blocks, 0, in, sample);
        const std::vector<ShaderOutput>& outputs = mMachine.Code().outputs;
        for (int c = 0; c < 4; ++c) {
            const ShaderOutput& o = outputs[static_cast<std::size_t>(c)];
            if (o.varying)
                std::memcpy(rgba[c], lanes(o.source), bytes);
            else
                std::fill(rgba[c], rgba[c] + count, s[o.source]);
        }
        const ShaderOutput& kept = outputs[4];
        if (kept.varying) {
            const float* k = lanes(kept.source);
            for (int i = 0; i < count; ++i)
                if (k[i] == 0.0f) keep[i] = 0;
        } else if (s[kept.source] == 0.0f) {
            std::fill(keep, keep + count, std::uint8_t{0});
        }
    }

    // Each group of four inputs that the leading Input instructions read, turned from one
    // group per pixel into one slot per component; lanes past count are zero.
    template <class Lanes>
    void MoveInputs(const D3D9PixelInput* in, int count, int blocks, Lanes&& lanesOr) const {
        static const float kZero[4] = {0, 0, 0, 0};
        for (int group = 0; group < 3; ++group) {
            const int* slots = mInputSlot + group * 4;
            if (slots[0] < 0 && slots[1] < 0 && slots[2] < 0 && slots[3] < 0) continue;
            float* out[4] = {lanesOr(slots[0]), lanesOr(slots[1]), lanesOr(slots[2]), lanesOr(slots[3])};
            auto row = [&](int k) -> const float* {
                if (k >= count) return kZero;
                return group == 0 ? in[k].color : in[k].texcoord[group - 1];
            };
            for (int k = 0; k < blocks * kLanes; k += kLanes)
                Transpose(row(k), row(k + 1), row(k + 2), row(k + 3), out[0] + k, out[1] + k, out[2] + k,
                          out[3] + k);
        }
    }

    Machine mMachine;
    std::size_t mInputPrefix = 0;
    int mInputSlot[kShaderPixelInputs];
    unsigned mInputMask = 0;
};

class VertexProgram final : public D3D9VertexProgram {
public:
    explicit VertexProgram(ShaderCode code) : mMachine(std::move(code)) {}

    void Run(const float (*constants)[4], const D3D9VertexInput& in, D3D9VertexOutput& out) const override {
        Workspace& work = ThreadWorkspace();
        const float* s = mMachine.RunUniform(work, constants);
        V4* slots = mMachine.Slots(work, 1);
        auto input = [&](std::uint32_t component, float* lanes) {
            lanes[0] = VertexInputAt(in, static_cast<int>(component));
            for (int k = 1; k < kLanes; ++k)
                lanes[k] = 0.0f;
        };
        // Vertex shaders of this profile read no textures; the compiler rejects it.
        auto sample = [](const ShaderInstr&, auto) {};
        mMachine.RunVarying(slots, s, 1, 0, input, sample);
        float values[kShaderVertexOutputs];
        for (int i = 0; i < kShaderVertexOutputs; ++i)
            mMachine.Output(i, slots, s, 1, 1, [&](int, float value) { values[i] = value; });
        for (int i = 0; i < 4; ++i) {
            out.position[i] = values[i];
            out.color[i] = values[4 + i];
            out.texcoord[0][i] = values[8 + i];
            out.texcoord[1][i] = values[12 + i];
        }
    }

private:
    Machine mMachine;
};

} // namespace

std::shared_ptr<const D3D9PixelProgram> ShaderMakePixelProgram(const DWORD* code) {
    ShaderCode decoded;
    if (!DecodeShaderCode(code, false, &decoded)) return nullptr;
    return std::make_shared<PixelProgram>(std::move(decoded));
}

std::shared_ptr<const D3D9VertexProgram> ShaderMakeVertexProgram(const DWORD* code) {
    ShaderCode decoded;
    if (!DecodeShaderCode(code, true, &decoded)) return nullptr;
    return std::make_shared<VertexProgram>(std::move(decoded));
}
