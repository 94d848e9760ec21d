#include "platform/d3dx9/ShaderCode.h"

#include "platform/d3dx9/ShaderMath.h"

#include <cstring>

namespace {

constexpr DWORD kPixelVersion = 0xFFFF0200u;
constexpr DWORD kVertexVersion = 0xFFFE0200u;
constexpr DWORD kTag = 0x48535742u; // "BWSH"
constexpr DWORD kEndToken = 0x0000FFFFu;
constexpr std::size_t kHeaderWords = 9;
constexpr std::size_t kInstrWords = 5;
constexpr std::size_t kOutputWords = 2;
constexpr std::size_t kMaxWords = 1u << 20;

DWORD Checksum(const DWORD* words, std::size_t count) {
    DWORD hash = 2166136261u;
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= words[i];
        hash *= 16777619u;
    }
    return hash;
}

DWORD FloatBits(float f) {
    DWORD bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

float BitsFloat(DWORD bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void Put(std::vector<DWORD>& out, const ShaderInstr& in) {
    out.push_back(static_cast<DWORD>(in.op) | static_cast<DWORD>(in.sampler) << 8 |
                  static_cast<DWORD>(in.dst) << 16);
    out.push_back(in.a | static_cast<DWORD>(in.b) << 16);
    out.push_back(in.c | static_cast<DWORD>(in.d) << 16);
    out.push_back(in.e);
    out.push_back(in.op == ShaderOp::Literal ? FloatBits(in.value) : in.index);
}

ShaderInstr Get(const DWORD* w) {
    ShaderInstr in;
    in.op = static_cast<ShaderOp>(w[0] & 0xFF);
    in.sampler = static_cast<std::uint8_t>((w[0] >> 8) & 0xFF);
    in.dst = static_cast<std::uint16_t>(w[0] >> 16);
    in.a = static_cast<std::uint16_t>(w[1] & 0xFFFF);
    in.b = static_cast<std::uint16_t>(w[1] >> 16);
    in.c = static_cast<std::uint16_t>(w[2] & 0xFFFF);
    in.d = static_cast<std::uint16_t>(w[2] >> 16);
    in.e = static_cast<std::uint16_t>(w[3] & 0xFFFF);
    if (in.op == ShaderOp::Literal)
        in.value = BitsFloat(w[4]);
    else
        in.index = w[4];
    return in;
}

bool IsArithmetic(ShaderOp op) {
    return op >= ShaderOp::Negate && op <= ShaderOp::MulSubFrom;
}

bool ValidUniform(const ShaderInstr& in, int scalars) {
    if (in.dst >= scalars) return false;
    if (in.op == ShaderOp::Literal) return true;
    if (in.op == ShaderOp::Constant) return in.index < kShaderConstantRegisters * 4u;
    if (!IsArithmetic(in.op)) return false;
    const std::uint16_t operands[] = {in.a, in.b, in.c};
    for (int i = 0; i < ShaderOperandCount(in.op); ++i)
        if (operands[i] >= scalars) return false;
    return true;
}

bool ValidVarying(const ShaderInstr& in, int scalars, int slots, bool vertex) {
    if (in.dst >= slots && !(in.op == ShaderOp::Sample && in.dst == kShaderNone)) return false;
    switch (in.op) {
    case ShaderOp::Input:
        return in.index < static_cast<std::uint32_t>(vertex ? kShaderVertexInputs : kShaderPixelInputs);
    case ShaderOp::Broadcast:
        return in.a < scalars;
    case ShaderOp::Sample:
        for (const std::uint16_t s : {in.c, in.d, in.e})
            if (s != kShaderNone && s >= slots) return false;
        return in.a < slots && in.b < slots && in.sampler < kShaderSamplers;
    default:
        break;
    }
    if (!IsArithmetic(in.op)) return false;
    const std::uint16_t operands[] = {in.a, in.b, in.c};
    for (int i = 0; i < ShaderOperandCount(in.op); ++i)
        if (operands[i] >= slots) return false;
    return true;
}

} // namespace

std::vector<DWORD> EncodeShaderCode(const ShaderCode& code) {
    std::vector<DWORD> out = {code.vertex ? kVertexVersion : kPixelVersion,
                              kTag,
                              0,
                              0,
                              static_cast<DWORD>(code.scalarCount),
                              static_cast<DWORD>(code.slotCount),
                              static_cast<DWORD>(code.uniformCode.size()),
                              static_cast<DWORD>(code.varyingCode.size()),
                              static_cast<DWORD>(code.outputs.size())};
    for (const ShaderInstr& in : code.uniformCode)
        Put(out, in);
    for (const ShaderInstr& in : code.varyingCode)
        Put(out, in);
    for (const ShaderOutput& o : code.outputs) {
        out.push_back(o.varying ? 1 : 0);
        out.push_back(o.source);
    }
    out.push_back(kEndToken);
    out[2] = static_cast<DWORD>(out.size());
    out[3] = Checksum(out.data() + 4, out.size() - 4);
    return out;
}

bool DecodeShaderCode(const DWORD* code, bool vertex, ShaderCode* out) {
    if (!code || code[0] != (vertex ? kVertexVersion : kPixelVersion) || code[1] != kTag) return false;
    const std::size_t length = code[2];
    if (length < kHeaderWords + 1 || length > kMaxWords) return false;
    if (code[length - 1] != kEndToken || Checksum(code + 4, length - 4) != code[3]) return false;
    ShaderCode c;
    c.vertex = vertex;
    const DWORD scalars = code[4], slots = code[5], uniform = code[6], varying = code[7], outputs = code[8];
    if (scalars > kShaderMaxScalars || slots > kShaderMaxSlots || uniform > kShaderMaxInstructions ||
        varying > kShaderMaxInstructions)
        return false;
    if (outputs != static_cast<DWORD>(vertex ? kShaderVertexOutputs : kShaderPixelOutputs)) return false;
    if (length != kHeaderWords + kInstrWords * (uniform + varying) + kOutputWords * outputs + 1) return false;
    c.scalarCount = static_cast<int>(scalars);
    c.slotCount = static_cast<int>(slots);
    const DWORD* w = code + kHeaderWords;
    for (DWORD i = 0; i < uniform; ++i, w += kInstrWords) {
        c.uniformCode.push_back(Get(w));
        if (!ValidUniform(c.uniformCode.back(), c.scalarCount)) return false;
    }
    for (DWORD i = 0; i < varying; ++i, w += kInstrWords) {
        c.varyingCode.push_back(Get(w));
        if (!ValidVarying(c.varyingCode.back(), c.scalarCount, c.slotCount, vertex)) return false;
    }
    for (DWORD i = 0; i < outputs; ++i, w += kOutputWords) {
        ShaderOutput o;
        if (w[0] > 1 || w[1] > 0xFFFF) return false;
        o.varying = w[0] == 1;
        o.source = static_cast<std::uint16_t>(w[1]);
        if (o.source >= (o.varying ? c.slotCount : c.scalarCount)) return false;
        c.outputs.push_back(o);
    }
    *out = std::move(c);
    return true;
}

float ShaderEvaluate(ShaderOp op, float a, float b, float c) {
    if (op == ShaderOp::Select) return a != 0.0f ? b : c;
    if (op == ShaderOp::MulAdd) return a * b + c;
    if (op == ShaderOp::MulSubFrom) return c - a * b;
    if (ShaderOperandCount(op) == 2) return ShaderMath::Binary(op, a, b);
    return ShaderMath::Unary(op, a);
}
