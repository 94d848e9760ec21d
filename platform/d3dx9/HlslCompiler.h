#pragma once
// The last stage of the shader compiler: a syntax tree and an entry point to code. Every
// call is inlined into the entry, vectors become their components, branches become
// selections (both sides are computed, each lane keeps its own side), loops are unrolled,
// and what the outputs do not need is dropped, constants included: the constant table
// lists only the constants the code reads.
//
// Constants live in float4 registers, each array element from a register of its own;
// matrices take one register per column unless declared row_major. Registers named with
// register(cN) or register(sN) are kept; the others are given in declaration order, each
// the lowest free range. ps_2_0 has 32 constant registers, vs_2_0 256; both 16 samplers.

#include "platform/d3dx9/HlslSyntax.h"
#include "platform/d3dx9/ShaderCode.h"

#include <string>
#include <vector>

struct HlslConstant {
    std::string name;
    bool sampler = false;
    bool integer = false;  // int and bool constants take their values as 32-bit integers
    int registerIndex = 0; // the first c (or s) register
    int registerCount = 0;
    int rows = 1; // of one element
    int columns = 1;
    int elements = 1;
    bool rowMajor = false;       // a matrix whose registers hold rows (else columns)
    std::vector<float> defaults; // of the initialiser, in declaration order; empty without one
};

struct HlslCompiled {
    ShaderCode code;
    std::vector<HlslConstant> constants; // those the code reads, in declaration order
};

// Throws HlslError.
HlslCompiled HlslCompile(const HlslProgram& program, const std::string& entry, bool vertex);
