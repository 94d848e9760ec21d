#pragma once
// Runs compiled shader code (ShaderCode.h) as the software device's programs: the uniform
// part once per call, then the varying part one instruction at a time over every pixel of
// the run, four lanes per step (sixteen in RunLanes where the processor has AVX-512).
// Programs are immutable; each thread works in memory of its own, so one program may run
// on several threads at once.

#include "platform/d3d9/D3D9ShaderHook.h"

#include <memory>

// Null unless code is valid compiled code of that kind.
std::shared_ptr<const D3D9PixelProgram> ShaderMakePixelProgram(const DWORD* code);
std::shared_ptr<const D3D9VertexProgram> ShaderMakeVertexProgram(const DWORD* code);
