#include "platform/d3dx9/ShaderMachine.h"

#include "platform/d3dx9/ShaderCode.h"
#include "platform/d3dx9/ShaderMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace {

// Four lanes: one SSE register on every x86-64 machine.
using V4 = float __attribute__((vector_size(16)));
using M4 = std::int32_t __attribute__((vector_size(16)));

constexpr int kLanes = 4;
constexpr int kPixelBlocks = kD3D9PixelBatch / kLanes;
static_assert(kD3D9PixelBatch % kLanes == 0);

inline M4 Bits(V4 v) {
    M4 m;
    std::memcpy(&m, &v, sizeof m);
    return m;
}
inline V4 Floats(M4 m) {
    V4 v;
    std::memcpy(&v, &m, sizeof v);
    return v;
}
inline V4 Splat(float f) {
    return V4{f, f, f, f};
}
// mask lanes are all ones or all zeros.
inline V4 Choose(M4 mask, V4 yes, V4 no) {
    return Floats((mask & Bits(yes)) | (~mask & Bits(no)));
}
inline V4 Truth(M4 mask) {
    return Floats(mask & Bits(Splat(1.0f)));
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

// Memory of one thread: the slots and scalars of the program it runs.
struct Workspace {
    std::vector<V4> slots;
    std::vector<float> scalars;
    std::vector<float> texels; // kD3D9PixelBatch x 4
    V4 spare[kPixelBlocks];    // where unused components go
    V4 uniform[4][kPixelBlocks];
};

Workspace& ThreadWorkspace() {
    static thread_local Workspace work;
    return work;
}

template <class F> void PerLane(V4* d, const V4* a, int blocks, F f) {
    for (int k = 0; k < blocks; ++k)
        for (int l = 0; l < kLanes; ++l)
            d[k][l] = f(a[k][l]);
}

template <class F> void PerLane2(V4* d, const V4* a, const V4* b, int blocks, F f) {
    for (int k = 0; k < blocks; ++k)
        for (int l = 0; l < kLanes; ++l)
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
    template <class Input, class Sample>
    void RunVarying(V4* slots, const float* s, int blocks, std::size_t first, Input&& input,
                    Sample&& sample) const {
        auto at = [&](std::uint16_t i) { return slots + static_cast<std::size_t>(i) * blocks; };
        for (std::size_t i = first; i < mCode.varyingCode.size(); ++i) {
            const ShaderInstr& in = mCode.varyingCode[i];
            V4* d = at(in.dst);
            const int n = blocks;
            switch (in.op) {
            case ShaderOp::Input:
                input(in.index, reinterpret_cast<float*>(d));
                break;
            case ShaderOp::Broadcast: {
                const V4 v = Splat(s[in.a]);
                for (int k = 0; k < n; ++k)
                    d[k] = v;
                break;
            }
            case ShaderOp::Sample:
                sample(in, at);
                break;
            case ShaderOp::Negate: {
                const V4* a = at(in.a);
                for (int k = 0; k < n; ++k)
                    d[k] = -a[k];
                break;
            }
            case ShaderOp::Abs: {
                const V4* a = at(in.a);
                const M4 m = Bits(Splat(-0.0f));
                for (int k = 0; k < n; ++k)
                    d[k] = Floats(Bits(a[k]) & ~m);
                break;
            }
            case ShaderOp::Saturate: {
                const V4* a = at(in.a);
                const V4 zero = Splat(0.0f), one = Splat(1.0f);
                for (int k = 0; k < n; ++k) {
                    const V4 t = Choose(a[k] > zero, a[k], zero);
                    d[k] = Choose(t < one, t, one);
                }
                break;
            }
            case ShaderOp::Not: {
                const V4* a = at(in.a);
                const V4 zero = Splat(0.0f);
                for (int k = 0; k < n; ++k)
                    d[k] = Truth(a[k] == zero);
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
                const V4 *a = at(in.a), *b = at(in.b);
                for (int k = 0; k < n; ++k)
                    d[k] = a[k] + b[k];
                break;
            }
            case ShaderOp::Subtract: {
                const V4 *a = at(in.a), *b = at(in.b);
                for (int k = 0; k < n; ++k)
                    d[k] = a[k] - b[k];
                break;
            }
            case ShaderOp::Multiply: {
                const V4 *a = at(in.a), *b = at(in.b);
                for (int k = 0; k < n; ++k)
                    d[k] = a[k] * b[k];
                break;
            }
            case ShaderOp::Divide: {
                const V4 *a = at(in.a), *b = at(in.b);
                for (int k = 0; k < n; ++k)
                    d[k] = a[k] / b[k];
                break;
            }
            case ShaderOp::Min: {
                const V4 *a = at(in.a), *b = at(in.b);
                for (int k = 0; k < n; ++k)
                    d[k] = Choose(a[k] < b[k], a[k], b[k]);
                break;
            }
            case ShaderOp::Max: {
                const V4 *a = at(in.a), *b = at(in.b);
                for (int k = 0; k < n; ++k)
                    d[k] = Choose(a[k] > b[k], a[k], b[k]);
                break;
            }
            case ShaderOp::Less: {
                const V4 *a = at(in.a), *b = at(in.b);
                for (int k = 0; k < n; ++k)
                    d[k] = Truth(a[k] < b[k]);
                break;
            }
            case ShaderOp::LessEqual: {
                const V4 *a = at(in.a), *b = at(in.b);
                for (int k = 0; k < n; ++k)
                    d[k] = Truth(a[k] <= b[k]);
                break;
            }
            case ShaderOp::Equal: {
                const V4 *a = at(in.a), *b = at(in.b);
                for (int k = 0; k < n; ++k)
                    d[k] = Truth(a[k] == b[k]);
                break;
            }
            case ShaderOp::NotEqual: {
                const V4 *a = at(in.a), *b = at(in.b);
                for (int k = 0; k < n; ++k)
                    d[k] = Truth(a[k] != b[k]);
                break;
            }
            case ShaderOp::And: {
                const V4 *a = at(in.a), *b = at(in.b);
                const V4 zero = Splat(0.0f);
                for (int k = 0; k < n; ++k)
                    d[k] = Truth((a[k] != zero) & (b[k] != zero));
                break;
            }
            case ShaderOp::Or: {
                const V4 *a = at(in.a), *b = at(in.b);
                const V4 zero = Splat(0.0f);
                for (int k = 0; k < n; ++k)
                    d[k] = Truth((a[k] != zero) | (b[k] != zero));
                break;
            }
            case ShaderOp::Select: {
                const V4 *a = at(in.a), *b = at(in.b), *c = at(in.c);
                const V4 zero = Splat(0.0f);
                for (int k = 0; k < n; ++k)
                    d[k] = Choose(a[k] != zero, b[k], c[k]);
                break;
            }
            case ShaderOp::MulAdd: {
                const V4 *a = at(in.a), *b = at(in.b), *c = at(in.c);
                for (int k = 0; k < n; ++k)
                    d[k] = a[k] * b[k] + c[k];
                break;
            }
            case ShaderOp::MulSubFrom: {
                const V4 *a = at(in.a), *b = at(in.b), *c = at(in.c);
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
