#include "platform/d3dx9/ShaderMachine.h"

#include "platform/d3dx9/ShaderCode.h"
#include "platform/d3dx9/ShaderMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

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

// Memory of one thread: the slots and scalars of the program it runs.
struct Workspace {
    std::vector<V4> slots;
    std::vector<float> scalars;
    std::vector<float> texels; // kD3D9PixelBatch x 4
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
    void RunVarying(V4* slots, const float* s, int blocks, Input&& input, Sample&& sample) const {
        auto at = [&](std::uint16_t i) { return slots + static_cast<std::size_t>(i) * blocks; };
        for (const ShaderInstr& in : mCode.varyingCode) {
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
    explicit PixelProgram(ShaderCode code) : mMachine(std::move(code)) {}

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
        auto input = [&](std::uint32_t component, float* lanes) {
            const int c = static_cast<int>(component);
            for (int k = 0; k < count; ++k)
                lanes[k] = PixelInputAt(in[k], c);
            for (int k = count; k < padded; ++k)
                lanes[k] = 0.0f;
        };
        auto sample = [&](const ShaderInstr& instr, auto at) {
            const float* u = reinterpret_cast<const float*>(at(instr.a));
            const float* v = reinterpret_cast<const float*>(at(instr.b));
            samplers.SampleMany(instr.sampler, count, u, v, texels);
            const std::uint16_t outs[4] = {instr.dst, instr.c, instr.d, instr.e};
            for (int i = 0; i < 4; ++i) {
                if (outs[i] == kShaderNone) continue;
                float* lanes = reinterpret_cast<float*>(at(outs[i]));
                for (int k = 0; k < count; ++k)
                    lanes[k] = texels[k][i];
                for (int k = count; k < padded; ++k)
                    lanes[k] = 0.0f;
            }
        };
        mMachine.RunVarying(slots, s, blocks, input, sample);
        for (int i = 0; i < 4; ++i)
            mMachine.Output(i, slots, s, blocks, count, [&](int k, float value) { rgba[k][i] = value; });
        mMachine.Output(4, slots, s, blocks, count, [&](int k, float value) {
            if (value == 0.0f) keep[k] = false;
        });
    }

private:
    Machine mMachine;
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
        mMachine.RunVarying(slots, s, 1, input, sample);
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
