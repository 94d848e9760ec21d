/*
 * Builds shader programs from text and tracks which one the device runs. LoadShaderProgram fetches
 * the text and hands it to the constructor, which makes a stage for each entry point it finds and
 * registers the program with the renderer. Activate sets the stages and records the program in
 * gCurrentProgram, so that activating it again can return early. Methods call each other with the
 * device lock held, so that lock must be reentrant.
 */
#include "graphics/ShaderProgram.h"

#include "base/CriticalSection.h"
#include "base/PakInterface.h"
#include "graphics/D3DInterface.h"
#include "graphics/TextureLimits.h"

#include <map>
#include <mutex>

namespace {

// The program whose stages are set on the device; changed under the device lock.
ShaderProgram* gCurrentProgram = nullptr;

std::mutex gSourceMutex;
std::map<std::string, std::string> gSourceCache; // under gSourceMutex

CriticalSection* DeviceLock() {
    D3DInterface* renderer = ShaderRenderer();
    return renderer ? &renderer->mDeviceLock : nullptr;
}

} // namespace

std::string ReadShaderSource(const std::string& fileName) {
    // Held through the whole read, so two threads asking for the same file cannot both append to
    // its entry.
    std::lock_guard<std::mutex> lock(gSourceMutex);
    // Creates an empty entry for a new name; an entry that stays empty does not count as cached.
    std::string& text = gSourceCache[fileName];
    if (!text.empty()) return text;
    PakFileHandle* file = PakFile::OpenText("properties/" + fileName);
    if (!file) return text;
    char line[512];
    while (PakFile::GetS(line, static_cast<int>(sizeof line), file))
        text += line;
    PakFile::Close(file);
    return text;
}

ShaderProgram* LoadShaderProgram(const std::string& name) {
    if (!gShadersSupported) return nullptr;
    const std::string text = ReadShaderSource(name + ".hlsl");
    if (text.empty()) return nullptr;
    // One text serves both stages: "overlay" reads "properties/overlay.hlsl" and may define PS, VS
    // or both.
    return new ShaderProgram(text, text);
}

void SetShaderConstant(float value, const std::string& name, ShaderProgram* program) {
    ShaderProgram::SetConstant(name, program, &value);
}

ShaderProgram::ShaderProgram(const std::string& pixelSource, const std::string& vertexSource) {
    ScopedLock lock(DeviceLock());
    if (D3DInterface* renderer = ShaderRenderer()) renderer->AddShaderProgram(this);
    // The blank keeps longer names out: "float4 PS(" matches, "float4 BlurPS(" does not.
    if (pixelSource.find(" PS(") != std::string::npos) {
        mPixelStage = new PixelShader(pixelSource);
        mPixelStage->Compile();
    }
    if (vertexSource.find(" VS(") != std::string::npos) {
        mVertexStage = new VertexShader(vertexSource);
        if (mPixelStage) {
            // Linked before the vertex stage compiles, so that it can compare its message with one
            // the pixel stage has already shown.
            mVertexStage->mPartner = mPixelStage;
            mPixelStage->mPartner = mVertexStage;
        }
        mVertexStage->Compile();
    }
    Create();
}

ShaderProgram::~ShaderProgram() {
    ScopedLock lock(DeviceLock());
    // Its shaders leave the device with it: the next draw without a program would still
    // run them, as switching no program off touches nothing.
    if (gCurrentProgram == this) Deactivate();
    ReleaseDeviceObjects();
    delete mPixelStage;
    delete mVertexStage;
    if (D3DInterface* renderer = ShaderRenderer()) renderer->RemoveShaderProgram(this);
}

void ShaderProgram::Create() {
    if (mCreated) return;
    ScopedLock lock(DeviceLock());
    D3DInterface* renderer = ShaderRenderer();
    mDevice = renderer ? renderer->mDevice : nullptr;
    if (mDevice) mDevice->AddRef();
    // A stage that is already compiled returns at once, so only one that was released or failed
    // earlier does any work here.
    if (mPixelStage) mPixelStage->Compile();
    if (mVertexStage) mVertexStage->Compile();
    mCreated = true;
}

void ShaderProgram::ReleaseDeviceObjects() {
    if (!mCreated) return;
    ScopedLock lock(DeviceLock());
    mCreated = false;
    if (mPixelStage) mPixelStage->Release();
    if (mVertexStage) mVertexStage->Release();
    if (mDevice) mDevice->Release();
    mDevice = nullptr;
}

void ShaderProgram::Activate() {
    ScopedLock lock(DeviceLock());
    if (!mCreated) Create();
    if (gCurrentProgram == this) return;
    if (mPixelStage)
        mPixelStage->Set();
    else
        PixelShader::Disable();
    if (mVertexStage)
        mVertexStage->Set();
    else
        VertexShader::Disable();
    gCurrentProgram = this;
}

void ShaderProgram::Deactivate() {
    ScopedLock lock(DeviceLock());
    if (!gCurrentProgram) return;
    PixelShader::Disable();
    VertexShader::Disable();
    // With no current program recorded, the next Activate sets its stages even if it is the
    // program just switched off.
    gCurrentProgram = nullptr;
}

void ShaderProgram::ReapplyProjection() {
    ScopedLock lock(DeviceLock());
    // Activating the current program again would return early and leave the old projection in its
    // vertex stage.
    if (gCurrentProgram && gCurrentProgram->mVertexStage) gCurrentProgram->mVertexStage->SetProjection();
}

void ShaderProgram::SetConstant(const std::string& name, ShaderProgram* program, const void* value) {
    if (!program) return;
    // The size is that of one float; a stage whose constant table lacks the name ignores the call.
    if (program->mPixelStage) ShaderStage::SetConstant(name, program->mPixelStage, value, 4);
    if (program->mVertexStage) ShaderStage::SetConstant(name, program->mVertexStage, value, 4);
}

ShaderProgram* ShaderProgram::Current() {
    return gCurrentProgram;
}
