/*
 * Compiles HLSL text to shader code and returns it with a table that writes named constants into
 * device registers. D3DXCompileShader runs the source through tokenizing, parsing, compiling and
 * encoding in turn, and an error on the way becomes a text buffer. The code and the messages
 * travel in Buffer, while ConstantTable keeps the compiler's constant list and whether the program
 * is a vertex shader. SetValue and SetDefaults both end in Store, which maps values in declaration
 * order to register slots.
 */
#include "platform/d3dx9/D3DXShader.h"

#include "platform/d3d9/D3D9ShaderHook.h"
#include "platform/d3dx9/HlslCompiler.h"
#include "platform/d3dx9/HlslLexer.h"
#include "platform/d3dx9/HlslParser.h"
#include "platform/d3dx9/ShaderMachine.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

class Buffer final : public ID3DXBuffer {
public:
    explicit Buffer(std::vector<unsigned char> bytes) : mBytes(std::move(bytes)) {}

    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override {
        const ULONG left = --mRefs;
        if (left == 0) delete this;
        return left;
    }
    LPVOID GetBufferPointer() override { return mBytes.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(mBytes.size()); }

private:
    ~Buffer() override = default;

    std::atomic<ULONG> mRefs{1};
    std::vector<unsigned char> mBytes;
};

class ConstantTable final : public ID3DXConstantTable {
public:
    ConstantTable(std::vector<HlslConstant> constants, bool vertex)
        : mConstants(std::move(constants)), mVertex(vertex) {}

    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override {
        const ULONG left = --mRefs;
        if (left == 0) delete this;
        return left;
    }

    // The handle is the stored name's own character pointer, so it is good only while this table
    // lives.
    D3DXHANDLE GetConstantByName(D3DXHANDLE parent, LPCSTR name) override {
        if (parent || !name) return nullptr;
        for (const HlslConstant& c : mConstants)
            if (c.name == name) return c.name.c_str();
        return nullptr;
    }

    HRESULT SetValue(IDirect3DDevice9* device, D3DXHANDLE handle, LPCVOID data, UINT bytes) override {
        const HlslConstant* c = Find(handle);
        if (!device || !data || !c || c->sampler) return D3DERR_INVALIDCALL;
        // Leftover bytes that don't fill a 4-byte value are dropped: 10 bytes give 2 values.
        std::vector<float> values(bytes / 4);
        const auto* raw = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Registers hold floats, so integer input is converted by value, not copied bit for
            // bit. memcpy lets the caller's data be unaligned.
            if (c->integer) {
                std::int32_t v;
                std::memcpy(&v, raw + 4 * i, 4);
                values[i] = static_cast<float>(v);
            } else {
                std::memcpy(&values[i], raw + 4 * i, 4);
            }
        }
        return Store(device, *c, values);
    }

    HRESULT SetDefaults(IDirect3DDevice9* device) override {
        if (!device) return D3DERR_INVALIDCALL;
        for (const HlslConstant& c : mConstants)
            if (!c.sampler && !c.defaults.empty()) {
                // The first failure ends the loop, and constants already written keep their
                // defaults.
                const HRESULT hr = Store(device, c, c.defaults);
                if (FAILED(hr)) return hr;
            }
        return D3D_OK;
    }

private:
    ~ConstantTable() override = default;

    // Compares pointers, not text: a caller's own string with the right name finds nothing, nor
    // does another table's handle.
    const HlslConstant* Find(D3DXHANDLE handle) const {
        for (const HlslConstant& c : mConstants)
            if (c.name.c_str() == handle) return &c;
        return nullptr;
    }

    // The first values.size() floats of the constant, the rest of its registers kept.
    HRESULT Store(IDirect3DDevice9* device, const HlslConstant& c, const std::vector<float>& values) const {
        const std::size_t total = static_cast<std::size_t>(c.elements) * c.rows * c.columns;
        // Surplus values are cut off here, and no values at all is a success that leaves the
        // device untouched.
        const std::size_t n = std::min(values.size(), total);
        if (n == 0) return D3D_OK;
        std::vector<float> registers(static_cast<std::size_t>(c.registerCount) * 4);
        const UINT first = static_cast<UINT>(c.registerIndex), count = static_cast<UINT>(c.registerCount);
        // The current registers are read first because whole registers are written back; slots
        // that get no new value must keep what they held.
        HRESULT hr = mVertex ? device->GetVertexShaderConstantF(first, registers.data(), count)
                             : device->GetPixelShaderConstantF(first, registers.data(), count);
        if (FAILED(hr)) return hr;
        const std::size_t perElement = static_cast<std::size_t>(c.rows) * c.columns;
        const int perRegisters = c.registerCount / c.elements;
        for (std::size_t k = 0; k < n; ++k) {
            const int element = static_cast<int>(k / perElement);
            const int r = static_cast<int>((k % perElement) / c.columns),
                      col = static_cast<int>(k % c.columns);
            // A row-major constant has one register per row, otherwise one per column. For 3 rows
            // and 4 columns in column order, value 6 is row 1, column 2 and lands in register 2,
            // slot 1. In a second element, value 18 has the same place, 4 registers further on, in
            // register 6.
            const int reg = element * perRegisters + (c.rowMajor ? r : col);
            registers[static_cast<std::size_t>(reg) * 4 + static_cast<std::size_t>(c.rowMajor ? col : r)] =
                values[k];
        }
        hr = mVertex ? device->SetVertexShaderConstantF(first, registers.data(), count)
                     : device->SetPixelShaderConstantF(first, registers.data(), count);
        return hr;
    }

    std::atomic<ULONG> mRefs{1};
    std::vector<HlslConstant> mConstants;
    bool mVertex;
};

ID3DXBuffer* TextBuffer(const std::string& text) {
    std::vector<unsigned char> bytes(text.begin(), text.end());
    // The terminator counts towards GetBufferSize, which is thus one more than the text length.
    bytes.push_back('\0');
    return new (std::nothrow) Buffer(std::move(bytes));
}

} // namespace

HRESULT D3DXCompileShader(LPCSTR source, UINT length, const D3DXMACRO* defines, LPD3DXINCLUDE,
                          LPCSTR function, LPCSTR profile, DWORD, LPD3DXBUFFER* shader, LPD3DXBUFFER* errors,
                          LPD3DXCONSTANTTABLE* constants) {
    // Results are cleared before any check, so a failed call leaves no stale pointers with the
    // caller.
    if (shader) *shader = nullptr;
    if (errors) *errors = nullptr;
    if (constants) *constants = nullptr;
    if (!source || !function || !profile || !shader) return D3DERR_INVALIDCALL;
    const bool vertex = std::strcmp(profile, "vs_2_0") == 0;
    std::string message;
    try {
        // Tested inside the try, so that a wrong profile is reported as message text like an error
        // in the source.
        if (!vertex && std::strcmp(profile, "ps_2_0") != 0)
            HlslFail(HlslPos{}, std::string("unsupported profile '") + profile + "'");
        std::vector<HlslDefine> macros;
        // The macro array ends at the entry with a null Name; a null Definition counts as empty
        // text.
        for (const D3DXMACRO* m = defines; m && m->Name; ++m)
            macros.push_back({m->Name, m->Definition ? m->Definition : ""});
        const std::vector<HlslToken> tokens = HlslTokenize(source, length, macros);
        const HlslProgram program = HlslParse(tokens);
        HlslCompiled compiled = HlslCompile(program, function, vertex);
        const std::vector<DWORD> words = EncodeShaderCode(compiled.code);
        std::vector<unsigned char> bytes(words.size() * 4);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        *shader = new (std::nothrow) Buffer(std::move(bytes));
        if (constants) *constants = new (std::nothrow) ConstantTable(std::move(compiled.constants), vertex);
        // Both results or neither: if one allocation fails, the other object is released and its
        // pointer cleared again.
        if (!*shader || (constants && !*constants)) {
            if (*shader) (*shader)->Release();
            *shader = nullptr;
            if (constants && *constants) (*constants)->Release();
            if (constants) *constants = nullptr;
            return E_OUTOFMEMORY;
        }
        // Installed before the code reaches the caller, who may create a shader from it at once.
        D3D9SetShaderLoader({ShaderMakePixelProgram, ShaderMakeVertexProgram});
        return D3D_OK;
    } catch (const HlslError& error) {
        // Large enough for two 32-bit integers of 11 characters each plus the fixed text, 35 bytes
        // with the terminator.
        char position[48];
        std::snprintf(position, sizeof position, "(%d,%d): error: ", error.pos.line, error.pos.column);
        message = position + error.message + "\n";
    } catch (const std::bad_alloc&) {
        // Running out of memory has no source position, so 1,1 stands in to keep the usual message
        // form.
        message = "(1,1): error: out of memory\n";
    }
    if (errors) *errors = TextBuffer(message);
    return E_FAIL;
}
