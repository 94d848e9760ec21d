#pragma once
// A shader program: a pixel stage and a vertex stage (each optional) from one HLSL text in
// "properties/", compiled for the renderer's device and switched on for a draw through the
// draw state. Programs keep the values of their named constants, so they survive a device
// loss: the renderer has them release their Direct3D objects, and the next activation
// compiles them again and sets the values again.
//
// A stage exists when the text holds its entry point with a blank before the name
// (" PS(" or " VS("). Programs exist only when the device runs shaders 2.0.
//
// For the engine: its draw-mode table (Graphics::sDrawModePrograms) holds programs made
// by LoadShaderProgram("overlay") and ("softlight"), remade after every renderer start;
// script shaders bind their "Clock" and other floats through SetShaderConstant.

#include "graphics/ShaderStage.h"

#include <string>

class ShaderProgram {
public:
    ShaderProgram(const std::string& pixelSource, const std::string& vertexSource);
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    void Create();
    void ReleaseDeviceObjects();
    // Sets both stages on the device (switching off a kind without a stage) unless this is
    // the current program already.
    void Activate();
    static void Deactivate();
    // After a render-target change: the current program's vertex stage gets the projection.
    static void ReapplyProjection();
    // value: one float, set on both stages by name.
    static void SetConstant(const std::string& name, ShaderProgram* program, const void* value);

    static ShaderProgram* Current();

    IDirect3DDevice9* mDevice = nullptr;  // one reference while created
    PixelShader* mPixelStage = nullptr;   // owned; null without a pixel entry point
    VertexShader* mVertexStage = nullptr; // owned; null without a vertex entry point
    bool mCreated = false;
};

// Null when shaders are not supported or the text of name + ".hlsl" is empty or missing;
// the caller owns the program.
ShaderProgram* LoadShaderProgram(const std::string& name);
// The text of "properties/" + fileName, cached; empty when missing (then read again next time).
std::string ReadShaderSource(const std::string& fileName);
void SetShaderConstant(float value, const std::string& name, ShaderProgram* program);
