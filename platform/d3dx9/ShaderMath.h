#pragma once
// The meaning of the shader operations on one float each, shared by the compiler's
// folding, the uniform part and the per-lane loops of the varying part, so that a value
// never depends on where it was computed. NaN handling follows the selections written
// here (min and max answer the second operand, saturate answers 0).

#include "platform/d3dx9/ShaderCode.h"

#include <cmath>

namespace ShaderMath {

inline float Saturate(float a) {
    return a > 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f;
}
inline float Min(float a, float b) {
    return a < b ? a : b;
}
inline float Max(float a, float b) {
    return a > b ? a : b;
}
inline float Truth(bool b) {
    return b ? 1.0f : 0.0f;
}
inline float Sign(float a) {
    return a > 0.0f ? 1.0f : (a < 0.0f ? -1.0f : 0.0f);
}
inline float Rsqrt(float a) {
    return 1.0f / std::sqrt(a);
}

inline float Unary(ShaderOp op, float a) {
    switch (op) {
    case ShaderOp::Negate:
        return -a;
    case ShaderOp::Abs:
        return std::fabs(a);
    case ShaderOp::Floor:
        return std::floor(a);
    case ShaderOp::Ceil:
        return std::ceil(a);
    case ShaderOp::Truncate:
        return std::trunc(a);
    case ShaderOp::Sqrt:
        return std::sqrt(a);
    case ShaderOp::Rsqrt:
        return Rsqrt(a);
    case ShaderOp::Exp:
        return std::exp(a);
    case ShaderOp::Exp2:
        return std::exp2(a);
    case ShaderOp::Log:
        return std::log(a);
    case ShaderOp::Log2:
        return std::log2(a);
    case ShaderOp::Sin:
        return std::sin(a);
    case ShaderOp::Cos:
        return std::cos(a);
    case ShaderOp::Tan:
        return std::tan(a);
    case ShaderOp::Asin:
        return std::asin(a);
    case ShaderOp::Acos:
        return std::acos(a);
    case ShaderOp::Atan:
        return std::atan(a);
    case ShaderOp::Saturate:
        return Saturate(a);
    case ShaderOp::Not:
        return Truth(a == 0.0f);
    case ShaderOp::Sign:
        return Sign(a);
    default:
        return 0.0f;
    }
}

inline float Binary(ShaderOp op, float a, float b) {
    switch (op) {
    case ShaderOp::Add:
        return a + b;
    case ShaderOp::Subtract:
        return a - b;
    case ShaderOp::Multiply:
        return a * b;
    case ShaderOp::Divide:
        return a / b;
    case ShaderOp::Min:
        return Min(a, b);
    case ShaderOp::Max:
        return Max(a, b);
    case ShaderOp::Pow:
        return std::pow(a, b);
    case ShaderOp::Atan2:
        return std::atan2(a, b);
    case ShaderOp::Fmod:
        return std::fmod(a, b);
    case ShaderOp::Less:
        return Truth(a < b);
    case ShaderOp::LessEqual:
        return Truth(a <= b);
    case ShaderOp::Equal:
        return Truth(a == b);
    case ShaderOp::NotEqual:
        return Truth(a != b);
    case ShaderOp::And:
        return Truth(a != 0.0f && b != 0.0f);
    case ShaderOp::Or:
        return Truth(a != 0.0f || b != 0.0f);
    default:
        return 0.0f;
    }
}

} // namespace ShaderMath
