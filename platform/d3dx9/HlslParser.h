#pragma once
// The second stage of the shader compiler: tokens to a syntax tree. Nesting is bounded so
// that neither parsing nor the later walks over the tree can exhaust the stack.

#include "platform/d3dx9/HlslLexer.h"
#include "platform/d3dx9/HlslSyntax.h"

#include <string>
#include <vector>

inline constexpr int kHlslMaxNesting = 128;   // brackets, blocks and unary chains
inline constexpr int kHlslMaxTreeDepth = 256; // of one expression's tree

// Whether name is one of the built-in type words ("float3", "half4x4", "sampler2D", ...).
bool HlslIsBuiltinType(const std::string& name);

// Throws HlslError.
HlslProgram HlslParse(const std::vector<HlslToken>& tokens);
