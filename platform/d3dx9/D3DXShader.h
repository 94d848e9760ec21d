#pragma once
// D3DX shader compilation as the shader programs use it: HLSL text to "ps_2_0" or
// "vs_2_0" code for the software device, with the constant table that sets the program's
// named constants on a device.
//
// How this compiler behaves (our decisions where the library leaves them open):
// - It knows the HLSL the project's shader files are written in (see HlslCompiler.h): the
//   numeric types up to float4x4, structures, samplers read with tex2D, global uniforms
//   with optional register(cN) / register(sN), user functions, if / else, ?:, loops that
//   run a known number of times, swizzles and write masks, the usual intrinsics, and
//   object-like #define, #ifdef, #ifndef, #else and #endif.
// - It reports the first error only, as one line "(line,col): error: text\n"; it never
//   warns, so message text always means failure. Lines and columns count from 1.
// - Anything else in the source, however malformed, gives such an error; the source is
//   limited to 1 MiB and the program to a few thousand operations per pixel.
// - Compiling makes the device able to create shaders from the code (it installs the
//   device's shader loader, D3D9ShaderHook.h).

#include "platform/d3d9/d3d9.h"

struct D3DXMACRO {
    LPCSTR Name;
    LPCSTR Definition;
};

// Include handlers are not supported: pass null. An #include is an error either way.
struct ID3DXInclude;
using LPD3DXINCLUDE = ID3DXInclude*;

using D3DXHANDLE = LPCSTR;

struct ID3DXBuffer : IUnknown {
    virtual LPVOID GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};
using LPD3DXBUFFER = ID3DXBuffer*;

struct ID3DXConstantTable : IUnknown {
    // Top-level constants only (parent null). Null for a name the code does not read:
    // constants it does not use are not in the table.
    virtual D3DXHANDLE GetConstantByName(D3DXHANDLE parent, LPCSTR name) = 0;
    // data: the constant's floats in declaration order, a matrix row by row as HLSL
    // indexes it ([row][column]) whatever its register layout; int and bool constants take
    // 32-bit integers. Fewer bytes than the constant holds set its first values only; more
    // are ignored. D3DERR_INVALIDCALL without a device or data, for a handle of another
    // table, and for samplers.
    virtual HRESULT SetValue(IDirect3DDevice9* device, D3DXHANDLE constant, LPCVOID data, UINT bytes) = 0;
    // Sets every constant that has an initialiser to it.
    virtual HRESULT SetDefaults(IDirect3DDevice9* device) = 0;
};
using LPD3DXCONSTANTTABLE = ID3DXConstantTable*;

// length: of source in bytes. profile: "ps_2_0" or "vs_2_0"; flags are ignored. D3D_OK
// with the code and the constant table; E_FAIL with the message text when the source
// does not compile; D3DERR_INVALIDCALL without source, function, profile or code pointer.
// Each out pointer may be null when that result is not wanted (the code's never is).
HRESULT D3DXCompileShader(LPCSTR source, UINT length, const D3DXMACRO* defines, LPD3DXINCLUDE include,
                          LPCSTR function, LPCSTR profile, DWORD flags, LPD3DXBUFFER* shader,
                          LPD3DXBUFFER* errors, LPD3DXCONSTANTTABLE* constants);
