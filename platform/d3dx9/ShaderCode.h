#pragma once
// The compiled form of a shader: what D3DXCompileShader hands out as the shader's code and
// the device's CreatePixelShader and CreateVertexShader take back.
//
// A program is two lists of instructions over scalars. The uniform part runs once per call
// of the program on single floats (literals, constants and what follows from them alone);
// the varying part runs on slots, each holding one float of every pixel (or vertex) of the
// run, so an instruction is decoded once for a whole run. Vectors, matrices, structures,
// functions and branches are all gone by then: the compiler breaks vectors into their
// components, inlines every call and turns branches into selections.
//
// The code words: the version token (0xFFFF0200 for ps_2_0, 0xFFFE0200 for vs_2_0), a tag,
// the length in words, a checksum of the words after it, the counts, the instructions of
// five words each, the outputs of two words each and the end token 0x0000FFFF. Decoding
// checks all of it, so code that was not made here, or was damaged, makes no program.

#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <vector>

enum class ShaderOp : std::uint8_t {
    // Uniform part only.
    Literal,  // dst = value
    Constant, // dst = constant register index / 4, component index % 4
    // Varying part only.
    Input,     // dst = input component index (ShaderInput)
    Broadcast, // dst slot = uniform scalar a
    Sample,    // dst, c, d, e slots = red, green, blue, alpha (kNone: unused) of sampler index at (a, b)
    // One operand.
    Negate,
    Abs,
    Floor,
    Ceil,
    Truncate,
    Sqrt,
    Rsqrt,
    Exp,
    Exp2,
    Log,
    Log2,
    Sin,
    Cos,
    Tan,
    Asin,
    Acos,
    Atan,
    Saturate,
    Not,
    Sign,
    // Two operands.
    Add,
    Subtract,
    Multiply,
    Divide,
    Min,
    Max,
    Pow,
    Atan2,
    Fmod,
    Less,
    LessEqual,
    Equal,
    NotEqual,
    And,
    Or,
    // Three operands.
    Select,     // a != 0 ? b : c
    MulAdd,     // a * b + c, rounded after each step as the two operations would be
    MulSubFrom, // c - a * b, likewise
    // Only inside the compiler; never in code.
    Uniform,
    Part,
    Count
};

// How many of a, b, c an instruction reads (Sample: a and b).
constexpr int ShaderOperandCount(ShaderOp op) {
    if (op == ShaderOp::Broadcast) return 1;
    if (op == ShaderOp::Sample) return 2;
    if (op >= ShaderOp::Negate && op <= ShaderOp::Sign) return 1;
    if (op >= ShaderOp::Add && op <= ShaderOp::Or) return 2;
    if (op >= ShaderOp::Select && op <= ShaderOp::MulSubFrom) return 3;
    return 0;
}

inline constexpr std::uint16_t kShaderNone = 0xFFFF;

// Input components. Pixels: colour r, g, b, a, then the two texture sets of four.
// Vertices: position, normal, colour, then the two texture sets, four each.
inline constexpr int kShaderPixelInputs = 12;
inline constexpr int kShaderVertexInputs = 20;
// Outputs. Pixels: r, g, b, a, then the keep flag. Vertices: position, colour and the
// two texture sets, four each.
inline constexpr int kShaderPixelOutputs = 5;
inline constexpr int kShaderVertexOutputs = 16;

inline constexpr int kShaderMaxSlots = 512;
inline constexpr int kShaderMaxScalars = 16384;
inline constexpr int kShaderMaxInstructions = 16384;
inline constexpr int kShaderSamplers = 16;
inline constexpr int kShaderConstantRegisters = 256;

struct ShaderInstr {
    ShaderOp op = ShaderOp::Literal;
    std::uint8_t sampler = 0;
    std::uint16_t dst = 0;
    std::uint16_t a = kShaderNone, b = kShaderNone, c = kShaderNone, d = kShaderNone, e = kShaderNone;
    float value = 0;         // Literal
    std::uint32_t index = 0; // Constant, Input
};

struct ShaderOutput {
    bool varying = false;     // from a slot, else from a uniform scalar
    std::uint16_t source = 0; // slot or scalar
};

struct ShaderCode {
    bool vertex = false;
    int scalarCount = 0;
    int slotCount = 0;
    std::vector<ShaderInstr> uniformCode;
    std::vector<ShaderInstr> varyingCode;
    std::vector<ShaderOutput> outputs; // kShaderPixelOutputs or kShaderVertexOutputs
};

std::vector<DWORD> EncodeShaderCode(const ShaderCode& code);
// False, and nothing in out, unless code holds a whole, valid program of the kind.
bool DecodeShaderCode(const DWORD* code, bool vertex, ShaderCode* out);

// The value of one operation on single floats: the meaning of every operation, shared by
// the compiler's folding and the program's uniform part. The varying part computes the
// same, bit for bit.
float ShaderEvaluate(ShaderOp op, float a, float b, float c);
