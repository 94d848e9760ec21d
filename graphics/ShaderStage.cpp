/*
 * Compiles the stages of shader programs and sets them, with their constants, on the device. Set
 * leads through SetStage, which compiles on demand and sets the shader, to Apply, which writes the
 * constants. Compiling runs from CompileStage through CompileSource to the creation of the shader,
 * then matches the stored constants to the new table. Release gives the Direct3D objects back but
 * keeps source and constants, so a later Set can rebuild the stage. The pixel and vertex classes
 * share this path through templates and differ in shader type, entry point and the projection,
 * which only the vertex stage gets.
 */
#include "graphics/ShaderStage.h"

#include "base/CriticalSection.h"
#include "graphics/D3DInterface.h"
#include "graphics/GraphicsHost.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <cstring>

D3DInterface* ShaderRenderer() {
    return gGraphicsHost ? gGraphicsHost->GetRenderer() : nullptr;
}

namespace {

CriticalSection* DeviceLock() {
    D3DInterface* renderer = ShaderRenderer();
    return renderer ? &renderer->mDeviceLock : nullptr;
}

IDirect3DDevice9* RendererDevice() {
    D3DInterface* renderer = ShaderRenderer();
    return renderer ? renderer->mDevice : nullptr;
}

} // namespace

ShaderStage::ShaderStage(std::string source) : mSource(std::move(source)) {}

// Releases nothing itself: the derived destructors call their own Release while their shader
// pointer still exists.
ShaderStage::~ShaderStage() = default;

void ShaderStage::Compile() {
    ResolveConstants();
}

// mStoredConstants stays filled; its handles go stale with the table, but the names beside them
// are enough to find the constants again.
void ShaderStage::Release() {
    if (!mCompiled) return;
    ScopedLock lock(DeviceLock());
    mCompiled = false;
    if (mConstantTable) mConstantTable->Release();
    mConstantTable = nullptr;
    if (mDevice) mDevice->Release();
    mDevice = nullptr;
}

void ShaderStage::Set() {
    Apply();
}

ID3DXBuffer* ShaderStage::CompileSource(const char* entry, const char* profile) {
    IDirect3DDevice9* device = RendererDevice();
    if (!device) return nullptr;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* messages = nullptr;
    ID3DXConstantTable* table = nullptr;
    D3DXCompileShader(mSource.data(), static_cast<UINT>(mSource.size()), nullptr, nullptr, entry, profile, 0,
                      &code, &messages, &table);
    // Messages count as failure even when code was made, so a mere warning also leaves the stage
    // uncompiled.
    if (messages || !code) {
        // Shown once: the stage is compiled again at every Set, that is at every draw.
        if (messages && mShownMessage.empty()) {
            // Recorded even when the box is left out because the partner showed the same text, so
            // this stage stays silent from then on.
            mShownMessage = static_cast<const char*>(messages->GetBufferPointer());
            if (!mPartner || mPartner->mShownMessage != mShownMessage)
                MessageBoxA(nullptr, mShownMessage.c_str(), nullptr, MB_OK);
        }
        if (messages) messages->Release();
        if (code) code->Release();
        if (table) table->Release();
        return nullptr;
    }
    // The device is referenced only by a compiled stage, which Release gives back.
    device->AddRef();
    mDevice = device;
    mConstantTable = table;
    return code;
}

void ShaderStage::SetConstant(const std::string& name, ShaderStage* stage, const void* data, int size) {
    if (!stage || !data || size <= 0) return;
    ScopedLock lock(DeviceLock());
    ID3DXConstantTable* table = stage->mConstantTable;
    if (!table) return;
    const D3DXHANDLE handle = table->GetConstantByName(nullptr, name.c_str());
    if (!handle) return;
    // Storing comes after the device has taken the value, so a missing name, a missing table or a
    // failed call leaves no entry.
    if (FAILED(table->SetValue(stage->mDevice, handle, data, static_cast<UINT>(size)))) return;
    auto entry = stage->mStoredConstants.find(handle);
    if (entry == stage->mStoredConstants.end())
        entry = stage->mStoredConstants
                    .emplace(handle,
                             StoredConstant{std::vector<unsigned char>(static_cast<std::size_t>(size)), name})
                    .first;
    // A later call may pass fewer bytes than the entry holds (a float named like a matrix).
    std::vector<unsigned char>& stored = entry->second.data;
    // The first call fixes the entry's size: a float written to a 64-byte entry replaces 4 bytes
    // and keeps the other 60, and a longer value is cut to the entry.
    std::memcpy(stored.data(), data, std::min(stored.size(), static_cast<std::size_t>(size)));
}

// Handles belong to the table that gave them out, so the map is rebuilt under the new handles,
// with the names as the link between the two.
void ShaderStage::ResolveConstants() {
    std::map<D3DXHANDLE, StoredConstant> resolved;
    for (auto& [handle, constant] : mStoredConstants) {
        const D3DXHANDLE found =
            mConstantTable ? mConstantTable->GetConstantByName(nullptr, constant.name.c_str()) : nullptr;
        if (found) resolved.emplace(found, std::move(constant));
    }
    mStoredConstants.swap(resolved);
}

void ShaderStage::Apply() {
    if (!mConstantTable || !mDevice) return;
    // Defaults go first because they overwrite the table's constants; after the stored values they
    // would wipe them out. Both are written at each Set, since the device's constant registers are
    // shared with other programs.
    CheckD3DError("SetDefaults", mConstantTable->SetDefaults(mDevice));
    for (const auto& [handle, constant] : mStoredConstants)
        CheckD3DError("SetValue", mConstantTable->SetValue(mDevice, handle, constant.data.data(),
                                                           static_cast<UINT>(constant.data.size())));
}

// ---- pixel and vertex stages ----

namespace {

// These overloads let the templates below pick the device call from the type of the shader
// pointer.
HRESULT CreateShader(IDirect3DDevice9* device, const DWORD* code, IDirect3DPixelShader9** shader) {
    return device->CreatePixelShader(code, shader);
}
HRESULT CreateShader(IDirect3DDevice9* device, const DWORD* code, IDirect3DVertexShader9** shader) {
    return device->CreateVertexShader(code, shader);
}
HRESULT SetShader(IDirect3DDevice9* device, IDirect3DPixelShader9* shader) {
    return device->SetPixelShader(shader);
}
HRESULT SetShader(IDirect3DDevice9* device, IDirect3DVertexShader9* shader) {
    return device->SetVertexShader(shader);
}

template <class Shader>
void CompileStage(ShaderStage& stage, Shader*& shader, const char* entry, const char* profile,
                  const char* callName) {
    if (stage.mCompiled) return;
    ScopedLock lock(DeviceLock());
    ID3DXBuffer* code = stage.CompileSource(entry, profile);
    // mCompiled stays false here, which is what makes the next Set try again.
    if (!code) return;
    Shader* made = nullptr;
    // CompileSource has just set stage.mDevice. If creation fails, the shader stays null but the
    // stage still counts as compiled, so it is not tried again until after a Release.
    if (!CheckD3DError(callName, CreateShader(stage.mDevice,
                                              static_cast<const DWORD*>(code->GetBufferPointer()), &made)))
        shader = made;
    code->Release();
    // The qualified name avoids virtual dispatch: a plain Compile would enter the derived override
    // and come back here without end, as mCompiled is not set yet.
    stage.ShaderStage::Compile();
    stage.mCompiled = true;
}

// Compiles when needed and sets the shader (none when it does not compile); false without
// a device. The caller holds the lock.
template <class Shader> bool SetStage(ShaderStage& stage, Shader* const& shader, const char* callName) {
    // Compile fills the member that shader refers to; passed by value, the pointer would still be
    // the null from before the compilation.
    if (!stage.mCompiled) stage.Compile();
    // An uncompiled stage holds no device, so the renderer's is used to set the null shader and
    // switch off whatever shader was there.
    IDirect3DDevice9* device = stage.mCompiled ? stage.mDevice : RendererDevice();
    if (!device) return false;
    CheckD3DError(callName, SetShader(device, shader));
    return true;
}

} // namespace

PixelShader::~PixelShader() {
    PixelShader::Release();
}

void PixelShader::Compile() {
    CompileStage(*this, mPixelShader, "PS", "ps_2_0", "CreatePixelShader");
}

void PixelShader::Release() {
    ScopedLock lock(DeviceLock());
    ShaderStage::Release();
    if (mPixelShader) mPixelShader->Release();
    mPixelShader = nullptr;
}

void PixelShader::Set() {
    // Held over both steps, so no other thread can release the stage between setting the shader
    // and writing its constants.
    ScopedLock lock(DeviceLock());
    if (SetStage(*this, mPixelShader, "SetPixelShader")) ShaderStage::Set();
}

void PixelShader::Disable() {
    ScopedLock lock(DeviceLock());
    if (IDirect3DDevice9* device = RendererDevice())
        CheckD3DError("Disable Pixel Shader", device->SetPixelShader(nullptr));
}

VertexShader::~VertexShader() {
    VertexShader::Release();
}

void VertexShader::Compile() {
    CompileStage(*this, mVertexShader, "VS", "vs_2_0", "CreateVertexShader");
}

void VertexShader::Release() {
    if (!mCompiled) return;
    ScopedLock lock(DeviceLock());
    ShaderStage::Release();
    if (mVertexShader) mVertexShader->Release();
    mVertexShader = nullptr;
}

void VertexShader::Set() {
    ScopedLock lock(DeviceLock());
    if (!SetStage(*this, mVertexShader, "SetVertexShader")) return;
    // SetConstant stores the projection as well as setting it, so it returns with the stored
    // values after Apply has written the defaults.
    SetProjection();
    ShaderStage::Set();
}

void VertexShader::SetProjection() {
    D3DInterface* renderer = ShaderRenderer();
    if (!renderer) return;
    // Copies the whole matrix as it is now; a shader that does not read the name is left alone.
    // Set and ReapplyProjection call this with the device lock held.
    SetConstant("ProjMatrix", this, &renderer->mProjection, static_cast<int>(sizeof renderer->mProjection));
}

void VertexShader::Disable() {
    ScopedLock lock(DeviceLock());
    if (IDirect3DDevice9* device = RendererDevice())
        CheckD3DError("Disable Vertex Shader", device->SetVertexShader(nullptr));
}
