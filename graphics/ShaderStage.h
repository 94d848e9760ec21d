#pragma once
// One stage of a shader program: the HLSL source, compiled for the renderer's device with
// its constant table, and every named constant set through it, kept so that a new
// compilation (after a device loss) finds and sets them again.
//
// All device work runs under the renderer's device lock. A source that does not compile
// shows its message once (a message box without caption; once per program when both
// stages fail alike) and leaves the stage uncompiled: setting it then switches that kind
// of shader off, and compilation is tried again, silently, at the next Set.

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/D3DXShader.h"

#include <map>
#include <string>
#include <vector>

class D3DInterface;

class ShaderStage {
public:
    explicit ShaderStage(std::string source);
    virtual ~ShaderStage();
    ShaderStage(const ShaderStage&) = delete;
    ShaderStage& operator=(const ShaderStage&) = delete;

    // Slot order: destructor, Compile, Release, Set.
    virtual void Compile();
    virtual void Release();
    virtual void Set();

    // Sets name (size bytes of data) at once when the stage's code reads it, and stores it.
    static void SetConstant(const std::string& name, ShaderStage* stage, const void* data, int size);
    // Finds every stored constant in a new constant table by its name; drops the others.
    void ResolveConstants();
    // The table's defaults, then every stored constant.
    void Apply();

    // D3DXCompileShader with the entry point and profile; on success the table is kept, the
    // device referenced and the code (one reference) handed back. The caller holds the lock.
    ID3DXBuffer* CompileSource(const char* entry, const char* profile);

    struct StoredConstant {
        std::vector<unsigned char> data; // its size is the constant's size in bytes
        std::string name;
    };

    ID3DXConstantTable* mConstantTable = nullptr; // one reference; null when not compiled
    bool mCompiled = false;
    std::string mSource;
    IDirect3DDevice9* mDevice = nullptr; // one reference while compiled
    std::map<D3DXHANDLE, StoredConstant> mStoredConstants;
    std::string mShownMessage; // the compile message, once shown
    // The program's other stage: a message it showed already (the same source failing the
    // same way) is not shown again.
    const ShaderStage* mPartner = nullptr;
};

class PixelShader : public ShaderStage {
public:
    using ShaderStage::ShaderStage;
    ~PixelShader() override;

    void Compile() override;
    void Release() override;
    void Set() override;
    // No pixel shader on the renderer's device.
    static void Disable();

    IDirect3DPixelShader9* mPixelShader = nullptr; // one reference
};

class VertexShader : public ShaderStage {
public:
    using ShaderStage::ShaderStage;
    ~VertexShader() override;

    void Compile() override;
    void Release() override;
    void Set() override;
    // "ProjMatrix": the projection the renderer set with its current render target.
    void SetProjection();
    // No vertex shader on the renderer's device.
    static void Disable();

    IDirect3DVertexShader9* mVertexShader = nullptr; // one reference
};

// The application's renderer, or null; the stages and programs work on it.
D3DInterface* ShaderRenderer();
