/*
 * Ties a shared program to a reference-counted Direct3D shader interface. The creator holds the
 * first reference, and the Release that reaches zero deletes the object, while copies of the
 * pointer from GetProgram keep the program alive.
 */
#pragma once
// A pixel or vertex shader object: holds the program the shader stand-in made.

#include "platform/d3d9/D3D9ShaderHook.h"
#include "platform/d3d9/d3d9.h"

#include <atomic>
#include <memory>

template <class Interface, class Program> class D3D9ShaderObject final : public Interface {
public:
    explicit D3D9ShaderObject(std::shared_ptr<const Program> program) : mProgram(std::move(program)) {}

    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override {
        // The decrement's own result is used, as mRefs may already have changed on another thread.
        const ULONG left = --mRefs;
        if (left == 0) delete this;
        return left;
    }

    const std::shared_ptr<const Program>& GetProgram() const { return mProgram; }

private:
    ~D3D9ShaderObject() override = default;

    std::atomic<ULONG> mRefs{1};
    std::shared_ptr<const Program> mProgram;
};

using D3D9PixelShader = D3D9ShaderObject<IDirect3DPixelShader9, D3D9PixelProgram>;
using D3D9VertexShader = D3D9ShaderObject<IDirect3DVertexShader9, D3D9VertexProgram>;
