/*
 * Keeps the whole Direct3D state as plain members of one class, and turns it into a pipeline only
 * when a draw finds that state changed. Set calls store a value and raise a dirty flag; the draw
 * calls come together in Draw, which works from the pipeline that the renderer holds. Bound
 * surfaces, textures and shaders are kept alive by references that the device owns. Frames leave
 * through the presenter, which also knows when the last one was shown.
 */
#pragma once
// The software Direct3D 9 device. Every call holds the device's one lock. Draws and fills
// are queued by the renderer and made when something needs their pixels, shared out in
// bands of rows to the render threads while the caller waits.

#include "platform/d3d9/D3D9Control.h"
#include "platform/d3d9/D3D9Core.h"
#include "platform/d3d9/D3D9Pipeline.h"
#include "platform/d3d9/D3D9Presenter.h"
#include "platform/d3d9/D3D9Renderer.h"
#include "platform/d3d9/D3D9ShaderObject.h"
#include "platform/d3d9/d3d9.h"

#include <atomic>
#include <memory>

class D3D9Object;
class D3D9Surface;
class D3D9Texture;

class D3D9Device final : public IDirect3DDevice9 {
public:
    // The constructor is private, so a device can only come from here. It starts with a count of
    // one, which belongs to the caller.
    static HRESULT Create(D3D9Object* object, UINT adapter, HWND focusWindow, DWORD behaviorFlags,
                          D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device);
    // Gives null for a null pointer and for an interface that some other class implements. It adds
    // no reference, so the result lives only as long as the caller's own pointer.
    static D3D9Device* From(IDirect3DDevice9* device) { return dynamic_cast<D3D9Device*>(device); }

    // The count is atomic, so this needs no lock. It returns the new count: 2 for the first call
    // on a fresh device.
    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override;

    HRESULT TestCooperativeLevel() override;
    HRESULT GetDirect3D(IDirect3D9** object) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const RGNDATA* dirtyRegion) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* sharedHandle) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                               DWORD multiSampleQuality, BOOL lockable, IDirect3DSurface9** surface,
                               HANDLE* sharedHandle) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* sharedHandle) override;
    HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                          const POINT* destPoint) override;
    // Reads finished pixels, so queued draws to the render target have to be made before the copy.
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) override;
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetScissorRect(const RECT* rect) override;
    HRESULT GetScissorRect(RECT* rect) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    // Vertices lie in the caller's memory, which Direct3D lets the caller reuse once the call
    // returns. A queued draw must therefore not go on pointing at them.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                            UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                   UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                   const void* vertices, UINT stride) override;
    HRESULT CreateVertexShader(const DWORD* code, IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT vector4Count) override;
    HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT vector4Count) override;
    HRESULT CreatePixelShader(const DWORD* code, IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT vector4Count) override;
    HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT vector4Count) override;

    // D3D9Control.h
    void Lose();
    // Returned by value, so the caller gets a snapshot that later draws don't change.
    D3D9DeviceStats Stats();
    std::chrono::steady_clock::time_point LastFrameShown() { return mPresenter.LastFrameShown(); }

private:
    // One more than the highest state value, so that a state can index its array directly; slot 0
    // stays unused. A state of 22 would already lie past the end.
    static constexpr int kRenderStates = 22; // D3DRENDERSTATETYPE values 1..21
    static constexpr int kStageStates = 8;   // D3DTEXTURESTAGESTATETYPE values 1..7
    static constexpr int kSamplerStates = 6; // D3DSAMPLERSTATETYPE values 1..5

    // Leaves mCore null. StateUsable reads through it, so the core has to be set before the first
    // draw.
    D3D9Device() = default;
    ~D3D9Device() override;

    void ResetStates();
    D3D9Surface* Mine(IDirect3DSurface9* surface) const;
    D3D9Texture* Mine(IDirect3DBaseTexture9* texture) const;
    HRESULT MakeSurface(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                        IDirect3DSurface9** surface);
    HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride,
                 const std::uint16_t* indices, UINT minVertexIndex, UINT numVertices);
    bool BuildPipeline(D3D9Pipeline& pipe);
    bool StageTexture(int stage, D3D9TextureView& view);
    bool RebindTextures();
    // Nothing locked is the common case, looked at on every draw.
    bool StateUsable() const {
        // A count of zero settles the question without a call. A higher count only tells that some
        // surface is locked, so NoneLocked then decides. The relaxed load orders no other memory;
        // it reads just the number.
        return mCore->lockedSurfaces.load(std::memory_order_relaxed) == 0 || NoneLocked();
    }
    bool NoneLocked() const;
    // Only raises the flag, so ten state changes between two draws cost one new pipeline. A setter
    // that skips this for a state the pipeline reads would leave the next draw with the old value.
    void Changed() { mStateDirty = true; }
    // Narrows the four edges in place; the caller's values are overwritten.
    void ClipToTargetRect(int& left, int& top, int& right, int& bottom) const;

    std::atomic<ULONG> mRefs{1};
    // Shared ownership lets the core outlive the device while someone else still holds it.
    std::shared_ptr<D3D9Core> mCore;
    D3D9Object* mObject = nullptr; // one reference held
    UINT mAdapter = 0;
    D3DPRESENT_PARAMETERS mParameters{};
    HWND mWindow = nullptr;
    // Atomic, so it can be read or set without the lock.
    std::atomic<bool> mLost{false};
    bool mInScene = false;
    bool mQuadStrips = true; // the caps allow draws of two primitives

    D3D9Surface* mBackBuffer = nullptr;                 // one reference held
    // May be the same surface as mBackBuffer, which then carries two references. When a bound
    // object is replaced, the new one must gain its reference before the old one is released,
    // since both can be the same object.
    D3D9Surface* mRenderTarget = nullptr;               // one reference held
    IDirect3DBaseTexture9* mTextures[kD3D9Stages] = {}; // one reference each
    D3D9PixelShader* mPixelShader = nullptr;            // one reference held
    D3D9VertexShader* mVertexShader = nullptr;          // one reference held

    DWORD mRenderState[kRenderStates] = {};
    DWORD mStageState[kD3D9Stages][kStageStates] = {};
    DWORD mSamplerState[kD3D9Stages][kSamplerStates] = {};
    D3DMATRIX mWorld{};
    D3DMATRIX mView{};
    D3DMATRIX mProjection{};
    // Kept in double although the factors are float, which keeps the rounding of the two
    // multiplications small. The order suits row vectors, with the vertex on the left.
    double mTransform[4][4] = {}; // world * view * projection
    // Starts true because the product above is still all zeros. Setting all three matrices before
    // a draw then needs just one recalculation.
    bool mTransformDirty = true;
    D3DVIEWPORT9 mViewport{};
    RECT mScissor{};
    DWORD mFVF = 0;
    // Must change together with mFVF. For example, D3DFVF_XYZRHW with D3DFVF_DIFFUSE and
    // D3DFVF_TEX1 takes 16 + 4 + 8 = 28 bytes, given a texture coordinate of two floats.
    UINT mVertexSize = 0; // of mFVF
    // One row is one register of four floats, so vector4Count counts rows: 2 vectors from start 3
    // are 8 floats, in rows 3 and 4.
    float mVertexConstants[kD3D9ShaderConstants][4] = {};
    float mPixelConstants[kD3D9ShaderConstants][4] = {};

    // The renderer holds the pipeline of the last draw; a change of any state it reads
    // makes the next draw build a new one.
    bool mStateDirty = true;
    // Can start false, as mStateDirty starts true and a full build covers the textures too.
    bool mTexturesDirty = false;                // only the textures changed since
    // Only the first mUsedLevelCount entries mean anything, with room for one per stage.
    D3D9Surface* mUsedLevels[kD3D9Stages] = {}; // the textures that pipeline reads
    int mUsedLevelCount = 0;
    int mTextureStages = 0; // the stages whose textures that pipeline looked at

    D3D9DeviceStats mStats;
    // Members are destroyed in reverse order: the presenter first, then the renderer, and the
    // device's hold on mCore well after both. Moving these above mCore would turn that round.
    D3D9Renderer mRenderer;
    D3D9Presenter mPresenter;
};
