/*
 * Implements a Direct3D 9 device over a software renderer. Setters check and store state; a draw
 * turns that state into a D3D9Pipeline only when something changed, else it swaps the textures or
 * reuses the pipeline as it is. Drawing and fills are queued in mRenderer, so calls that touch
 * pixels directly flush it first. The core's mutex, shared with the device's resources, guards
 * this state, and a thread may take it again while holding it. Drawing needs an open scene and a
 * vertex format, while Present needs the scene closed.
 */
#include "platform/d3d9/D3D9Device.h"

#include "platform/d3d9/D3D9Blit.h"
#include "platform/d3d9/D3D9Object.h"
#include "platform/d3d9/D3D9Settings.h"
#include "platform/d3d9/D3D9Surface.h"
#include "platform/d3d9/D3D9Texture.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Largest surface side: textures are limited by the caps, other surfaces by this.
constexpr UINT kMaxSurfaceSide = 16384;

using Lock = std::lock_guard<D3D9Mutex>;

// The braces zero the whole matrix, so only the diagonal is left to set.
D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

bool IsPowerOfTwo(UINT n) {
    // n - 1 flips the lowest set bit and those below it: 64 & 63 is 0, 96 & 95 is 64. Zero would
    // pass that test, so it is ruled out first.
    return n != 0 && (n & (n - 1)) == 0;
}

bool ValidBlend(DWORD v) {
    // The enum values run without gaps between these two. Zero is refused, and so are the factors
    // Direct3D numbers after INVDESTCOLOR, such as SRCALPHASAT.
    return v >= D3DBLEND_ZERO && v <= D3DBLEND_INVDESTCOLOR;
}
bool ValidBlendOp(DWORD v) {
    return v >= D3DBLENDOP_ADD && v <= D3DBLENDOP_MAX;
}
bool ValidCmp(DWORD v) {
    return v >= D3DCMP_NEVER && v <= D3DCMP_ALWAYS;
}
bool ValidTextureOp(DWORD v) {
    // Operations numbered after ADD, such as ADDSIGNED, are refused when they are set, so a
    // pipeline never holds one.
    return v >= D3DTOP_DISABLE && v <= D3DTOP_ADD;
}
bool ValidTextureArg(DWORD v) {
    // Admits DIFFUSE, CURRENT, TEXTURE and TFACTOR. The complement and alpha-replicate modifiers
    // are higher bits, so an argument carrying one fails as well.
    return v <= D3DTA_TFACTOR;
}
bool ValidFilter(DWORD v) {
    // NONE, POINT and LINEAR. Serves both the sampler states and the filter of StretchRect.
    return v <= D3DTEXF_LINEAR;
}
bool ValidAddress(DWORD v) {
    return v == D3DTADDRESS_WRAP || v == D3DTADDRESS_CLAMP;
}

// Intersection of a rectangle with a surface; false when it is outside or empty.
bool InsideSurface(const RECT* rect, const D3D9Surface* s, RECT& out) {
    // No rectangle means the whole surface, as Direct3D callers expect.
    if (!rect) {
        out = {0, 0, s->Width(), s->Height()};
        return true;
    }
    // The rectangle must lie wholly inside; it is refused, not cut. On a surface 100 wide, left 90
    // with right 110 fails. Once this passes, the blits can index rows and columns without checks
    // of their own.
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        rect->right > s->Width() || rect->bottom > s->Height())
        return false;
    out = *rect;
    return true;
}

bool Overlap(const RECT& a, const RECT& b) {
    // Right and bottom are exclusive, so rectangles that only share an edge do not overlap: 0-10
    // and 10-20 are apart.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Multiplies in double, so the rounding of float products does not build up over the two
// multiplications that make the full transform.
void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, double out[4][4]) {
    double t[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>(a.m[r][k]) * b.m[k][c];
            t[r][c] = sum;
        }
    std::memcpy(out, t, sizeof t);
}

// The product is gathered in t and copied at the end because BuildPipeline passes mTransform as
// both a and out. Writing straight to out would overwrite elements that later sums still read.
void Multiply(const double a[4][4], const D3DMATRIX& b, double out[4][4]) {
    double t[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[r][k] * b.m[k][c];
            t[r][c] = sum;
        }
    std::memcpy(out, t, sizeof t);
}

} // namespace

// Refuses bad parameters before anything is allocated. Defaults are written back into the caller's
// structure as they are settled: format, size and back buffer count. On success the new device is
// the caller's to release, and it holds a reference on the Direct3D object.
HRESULT D3D9Device::Create(D3D9Object* object, UINT adapter, HWND focusWindow, DWORD behaviorFlags,
                           D3DPRESENT_PARAMETERS* p, IDirect3DDevice9** out) {
    const D3D9Adapter& a = object->Adapter(adapter);
    // Exactly one of the three modes must be asked for. With two of them set, the masked value
    // equals none of the constants below and the call is refused.
    const DWORD processing =
        behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                         D3DCREATE_MIXED_VERTEXPROCESSING);
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_HARDWARE_VERTEXPROCESSING && processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    // Hardware and mixed processing both need an adapter whose caps report hardware transform.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
        !(a.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        return D3DERR_INVALIDCALL;
    if (p->MultiSampleType != D3DMULTISAMPLE_NONE || p->BackBufferCount > 3) return D3DERR_INVALIDCALL;
    if (p->SwapEffect != D3DSWAPEFFECT_DISCARD && p->SwapEffect != D3DSWAPEFFECT_FLIP &&
        p->SwapEffect != D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    if (p->PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT &&
        p->PresentationInterval != D3DPRESENT_INTERVAL_ONE &&
        p->PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE)
        return D3DERR_INVALIDCALL;
    if (p->EnableAutoDepthStencil) return D3DERR_NOTAVAILABLE; // no depth buffers

    // The device window wins over the focus window; the choice is used for the size query, the
    // client size and the presenter.
    HWND window = p->hDeviceWindow ? p->hDeviceWindow : focusWindow;
    if (p->Windowed) {
        if (p->BackBufferFormat == D3DFMT_UNKNOWN) p->BackBufferFormat = D3DFMT_X8R8G8B8;
        // A size of 0 takes the window's.
        if (p->BackBufferWidth == 0 || p->BackBufferHeight == 0) {
            int w = 0, h = 0;
            // Without an SDL window both sizes stay 0, and a back buffer that relies on them is
            // refused below.
            if (SDL_Window* sdl = D3D9Settings::ResolveWindow(window)) D3D9Presenter::WindowSize(sdl, &w, &h);
            if (w <= 0 || h <= 0) return D3DERR_INVALIDCALL;
            // Each side is filled on its own: 800 x 0 in a 1024 x 768 window becomes 800 x 768.
            if (p->BackBufferWidth == 0) p->BackBufferWidth = static_cast<UINT>(w);
            if (p->BackBufferHeight == 0) p->BackBufferHeight = static_cast<UINT>(h);
        }
    } else {
        // A listed mode must match in width and height. The refresh rate counts only when the
        // caller names one; 0 accepts whatever the mode has.
        const bool known = std::any_of(a.modes.begin(), a.modes.end(), [&](const D3DDISPLAYMODE& m) {
            return m.Width == p->BackBufferWidth && m.Height == p->BackBufferHeight &&
                   (p->FullScreen_RefreshRateInHz == 0 || m.RefreshRate == p->FullScreen_RefreshRateInHz);
        });
        // Full screen never changes the display mode; a window the system did not make the
        // display's size may have a back buffer of its own size instead.
        RECT client{};
        // A client rectangle starts at (0, 0), so its right and bottom are the width and height.
        const bool windowSized = window && GetClientRect(window, &client) &&
                                 static_cast<UINT>(client.right) == p->BackBufferWidth &&
                                 static_cast<UINT>(client.bottom) == p->BackBufferHeight;
        if (!known && !windowSized) return D3DERR_INVALIDCALL;
    }
    if (p->BackBufferFormat != D3DFMT_X8R8G8B8 && p->BackBufferFormat != D3DFMT_A8R8G8B8)
        return D3DERR_INVALIDCALL;
    // Tested after the defaults are in, so a size taken from the window is held to the same limit.
    if (p->BackBufferWidth > kMaxSurfaceSide || p->BackBufferHeight > kMaxSurfaceSide)
        return D3DERR_INVALIDCALL;
    if (p->BackBufferCount == 0) p->BackBufferCount = 1;

    D3D9Device* device = new (std::nothrow) D3D9Device;
    if (!device) return E_OUTOFMEMORY;
    // The core is shared with each surface and texture made from it, so its mutex outlives the
    // device for as long as one of them is left.
    device->mCore = std::make_shared<D3D9Core>();
    device->mCore->device = device;
    device->mCore->caps = a.caps;
    device->mCore->resourceFormats = a.resourceFormats;
    device->mObject = object;
    // Balanced by the release in the destructor.
    object->AddRef();
    device->mAdapter = adapter;
    device->mParameters = *p;
    device->mWindow = window;
    HRESULT hr = D3D_OK;
    device->mBackBuffer =
        D3D9Surface::Create(device->mCore, p->BackBufferWidth, p->BackBufferHeight, p->BackBufferFormat,
                            D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, nullptr, &hr);
    // The core forgets the device before it is deleted, so nothing that still holds the core can
    // reach it. ResetStates has not run yet, so there is no render target or texture at this
    // point; the null checks in the destructor cover that.
    if (!device->mBackBuffer) {
        device->mCore->device = nullptr;
        delete device;
        return hr == E_OUTOFMEMORY ? D3DERR_OUTOFVIDEOMEMORY : hr;
    }
    device->mCore->renderer = &device->mRenderer;
    // The shortcut in DrawPrimitiveUP does not test the primitive limit, so whether two triangles
    // fit is settled here once. A limit of 0 means the caps state none.
    device->mQuadStrips = a.caps.MaxPrimitiveCount == 0 || a.caps.MaxPrimitiveCount >= 2;
    // Needs the back buffer, which becomes the first render target.
    device->ResetStates();
    // Any interval other than IMMEDIATE asks for waiting on the display. When the adapter's mode
    // cannot be queried, 60 stands in for its refresh rate.
    device->mPresenter.Configure(window, !p->Windowed,
                                 p->PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE,
                                 a.currentModeFails ? 60u : a.currentMode.RefreshRate);
    *out = device;
    return D3D_OK;
}

// Puts Direct3D's starting values in place. It takes a new reference for mRenderTarget without
// releasing an old one, so it must run while no render target is set, as in Create.
void D3D9Device::ResetStates() {
    // States not named below start at 0, so GetRenderState has a defined answer for each index in
    // range.
    std::fill(std::begin(mRenderState), std::end(mRenderState), 0u);
    mRenderState[D3DRS_ZENABLE] = FALSE;
    mRenderState[D3DRS_ZWRITEENABLE] = TRUE;
    mRenderState[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    mRenderState[D3DRS_ALPHATESTENABLE] = FALSE;
    mRenderState[D3DRS_ALPHAREF] = 0;
    mRenderState[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    mRenderState[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    mRenderState[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    mRenderState[D3DRS_CULLMODE] = D3DCULL_CCW;
    mRenderState[D3DRS_DITHERENABLE] = FALSE;
    mRenderState[D3DRS_ALPHABLENDENABLE] = FALSE;
    mRenderState[D3DRS_SPECULARENABLE] = FALSE;
    mRenderState[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    mRenderState[D3DRS_LIGHTING] = TRUE;
    mRenderState[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    mRenderState[D3DRS_SCISSORTESTENABLE] = FALSE;
    mRenderState[D3DRS_ANTIALIASEDLINEENABLE] = FALSE;
    mRenderState[D3DRS_SEPARATEALPHABLENDENABLE] = FALSE;
    mRenderState[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    mRenderState[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    mRenderState[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
    for (int s = 0; s < kD3D9Stages; ++s) {
        DWORD* st = mStageState[s];
        // Only stage 0 starts enabled. BuildPipeline stops at the first disabled stage when no
        // pixel shader is set, so a new device works with one texture.
        st[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        st[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        st[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        st[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        st[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        st[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Stage s reads coordinate set s until told otherwise.
        st[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(s);
        DWORD* sa = mSamplerState[s];
        sa[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        sa[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        sa[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        sa[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sa[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    }
    mWorld = mView = mProjection = Identity();
    mTransformDirty = true;
    // The back buffer is now referenced twice, as back buffer and as render target.
    // SetRenderTarget gives up the second reference, and the destructor releases each one still
    // held.
    mBackBuffer->AddRef();
    mRenderTarget = mBackBuffer;
    mViewport = {
        0,    0,   static_cast<DWORD>(mBackBuffer->Width()), static_cast<DWORD>(mBackBuffer->Height()),
        0.0f, 1.0f};
    mScissor = {0, 0, mBackBuffer->Width(), mBackBuffer->Height()};
    // No vertex format yet: draws are refused until SetFVF has been given one.
    mFVF = 0;
    mVertexSize = 0;
    Changed();
}

D3D9Device::~D3D9Device() {
    // What was queued still lands in the surfaces, which may outlive the device.
    mRenderer.Finish();
    // Surfaces that outlive the device keep the core. With this pointer cleared they find no
    // renderer instead of a destroyed one. It comes after Finish, so the renderer stays reachable
    // while the last queued work runs.
    mCore->renderer = nullptr;
    // These references were taken by the setters. Resources the application still holds live on
    // with their own references.
    for (IDirect3DBaseTexture9*& t : mTextures)
        if (t) t->Release();
    if (mPixelShader) mPixelShader->Release();
    if (mVertexShader) mVertexShader->Release();
    if (mRenderTarget) mRenderTarget->Release();
    if (mBackBuffer) mBackBuffer->Release();
    if (mObject) mObject->Release();
}

ULONG D3D9Device::Release() {
    // Under the lock, so that a resource's GetDevice never hands out a device being freed.
    std::shared_ptr<D3D9Core> core = mCore; // keeps the mutex alive until it is unlocked
    // Declared after core and so destroyed before it: the mutex is unlocked while the shared
    // pointer still keeps it alive.
    Lock lock(core->mutex);
    const ULONG left = --mRefs;
    if (left != 0) return left;
    // Cleared under the lock before the delete, so a resource that asks for its device afterwards
    // sees null.
    core->device = nullptr;
    delete this;
    return 0;
}

// Resources of this device only: another device's memory is not under this device's lock.
D3D9Surface* D3D9Device::Mine(IDirect3DSurface9* surface) const {
    // The core doubles as the device's identity: two surfaces belong to the same device exactly
    // when they share one.
    D3D9Surface* s = D3D9Surface::From(surface);
    return s && s->Core() == mCore ? s : nullptr;
}

D3D9Texture* D3D9Device::Mine(IDirect3DBaseTexture9* texture) const {
    // A texture is matched through its level's surface, which carries the core. Its other user is
    // SetTexture, which refuses textures of another device.
    D3D9Texture* t = D3D9Texture::From(texture);
    return t && t->Level()->Core() == mCore ? t : nullptr;
}

HRESULT D3D9Device::TestCooperativeLevel() {
    // Answers one of two states. D3DERR_DEVICENOTRESET does not occur: a lost device is replaced
    // by a new one, not reset.
    return mLost ? D3DERR_DEVICELOST : D3D_OK;
}

HRESULT D3D9Device::GetDirect3D(IDirect3D9** object) {
    if (!object) return D3DERR_INVALIDCALL;
    // The caller gets a reference of its own and must release it.
    mObject->AddRef();
    *object = mObject;
    return D3D_OK;
}

HRESULT D3D9Device::GetDeviceCaps(D3DCAPS9* caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = mCore->caps;
    return D3D_OK;
}

HRESULT D3D9Device::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                                  IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // One swap chain with one back buffer is all there is, even when Create was given a
    // BackBufferCount of 2 or 3. The result is already null when this refuses.
    if (swapChain != 0 || backBuffer != 0 || type != D3DBACKBUFFER_TYPE_MONO) return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    mBackBuffer->AddRef();
    *surface = mBackBuffer;
    return D3D_OK;
}

HRESULT D3D9Device::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                            const RGNDATA* dirtyRegion) {
    // The whole back buffer goes to the device's own window; partial presents and other windows
    // are refused.
    if (sourceRect || destRect || destWindowOverride || dirtyRegion) return D3DERR_INVALIDCALL;
    {
        Lock lock(mCore->mutex);
        // The checks run in this order, so an open scene answers D3DERR_INVALIDCALL even on a lost
        // device.
        if (mInScene) return D3DERR_INVALIDCALL;
        if (mLost) return D3DERR_DEVICELOST;
        if (mBackBuffer->IsLocked()) return D3DERR_INVALIDCALL;
        // Queued draws must reach the pixels before the presenter is given them. A locked back
        // buffer was refused just above, because the application may still be writing to it.
        mRenderer.Flush();
        mPresenter.Stage(mBackBuffer->Bits(), mBackBuffer->Width(), mBackBuffer->Height());
        // Counted once the frame is staged, while the lock still protects the counters.
        ++mStats.presents;
    }
    // Showing and waiting for the display happen outside the lock, so loader threads go on.
    mPresenter.Show();
    return D3D_OK;
}

// The shared end of CreateRenderTarget and CreateOffscreenPlainSurface, which have already checked
// usage and pool. The output is null unless a surface was made.
HRESULT D3D9Device::MakeSurface(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                                IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide)
        return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    if (!mCore->SupportsFormat(format)) return D3DERR_INVALIDCALL;
    HRESULT hr = D3D_OK;
    D3D9Surface* s = D3D9Surface::Create(mCore, width, height, format, usage, pool, nullptr, &hr);
    // The code depends on the pool, not on hr: system memory reports E_OUTOFMEMORY, the other
    // pools D3DERR_OUTOFVIDEOMEMORY.
    if (!s) return pool == D3DPOOL_SYSTEMMEM ? E_OUTOFMEMORY : D3DERR_OUTOFVIDEOMEMORY;
    *surface = s;
    return D3D_OK;
}

HRESULT D3D9Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* sharedHandle) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // Textures have a single level: 1 is accepted, and so is 0, which in Direct3D asks for a full
    // chain. Render target is the only usage allowed.
    if (sharedHandle || levels > 1 || (usage & ~D3DUSAGE_RENDERTARGET) != 0) return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM)
        return D3DERR_INVALIDCALL;
    // Direct3D allows render targets in the default pool only.
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if (width == 0 || height == 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide)
        return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    const D3DCAPS9& caps = mCore->caps;
    // A limit the caps report as 0 is no limit.
    if ((caps.MaxTextureWidth && width > caps.MaxTextureWidth) ||
        (caps.MaxTextureHeight && height > caps.MaxTextureHeight))
        return D3DERR_INVALIDCALL;
    // The power-of-two rule holds only when the caps do not soften it: 640 x 480 is refused with
    // POW2 alone, but accepted when NONPOW2CONDITIONAL is set too.
    if ((caps.TextureCaps & D3DPTEXTURECAPS_POW2) &&
        !(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) &&
        (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)))
        return D3DERR_INVALIDCALL;
    // With a limit of 8, 1024 x 128 passes and 1024 x 64 fails, since 1024 is more than 512. The
    // product is taken in 64 bits so that a large limit cannot wrap it. A limit of 0 is skipped.
    if (caps.MaxTextureAspectRatio &&
        (width > height * static_cast<std::uint64_t>(caps.MaxTextureAspectRatio) ||
         height > width * static_cast<std::uint64_t>(caps.MaxTextureAspectRatio)))
        return D3DERR_INVALIDCALL;
    if (!mCore->SupportsFormat(format)) return D3DERR_INVALIDCALL;
    HRESULT hr = D3D_OK;
    D3D9Texture* t = D3D9Texture::Create(mCore, width, height, usage, format, pool, &hr);
    if (!t) return pool == D3DPOOL_SYSTEMMEM ? E_OUTOFMEMORY : D3DERR_OUTOFVIDEOMEMORY;
    *texture = t;
    return D3D_OK;
}

HRESULT D3D9Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                       D3DMULTISAMPLE_TYPE multiSample, DWORD multiSampleQuality,
                                       BOOL /*lockable*/, IDirect3DSurface9** surface, HANDLE* sharedHandle) {
    // MakeSurface clears the output itself, but this refusal returns before it is called, so the
    // output is cleared here too.
    if (multiSample != D3DMULTISAMPLE_NONE || multiSampleQuality != 0 || sharedHandle) {
        if (surface) *surface = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return MakeSurface(width, height, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, surface);
}

HRESULT D3D9Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** surface, HANDLE* sharedHandle) {
    // Plain surfaces may live in the default, system memory or scratch pool. Managed ones are
    // refused, as in Direct3D.
    if (sharedHandle || pool == D3DPOOL_MANAGED ||
        (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH)) {
        if (surface) *surface = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return MakeSurface(width, height, format, 0, pool, surface);
}

HRESULT D3D9Device::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                  const POINT* destPoint) {
    D3D9Surface* src = Mine(source);
    D3D9Surface* dst = Mine(dest);
    if (!src || !dst) return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    // Uploads go one way, from system memory to the default pool, with no format conversion.
    if (src->Pool() != D3DPOOL_SYSTEMMEM || dst->Pool() != D3DPOOL_DEFAULT || src->Format() != dst->Format())
        return D3DERR_INVALIDCALL;
    // While a surface is locked, the application holds a pointer to its pixels and may be using
    // them.
    if (src->IsLocked() || dst->IsLocked()) return D3DERR_INVALIDCALL;
    RECT from;
    if (!InsideSurface(sourceRect, src, from)) return D3DERR_INVALIDCALL;
    const LONG x = destPoint ? destPoint->x : 0;
    const LONG y = destPoint ? destPoint->y : 0;
    // A source of {10, 10, 42, 26} put at (5, 6) covers {5, 6, 37, 22}. Unlike Direct3D's clipping
    // calls, a target area that leaves the surface is refused as a whole.
    const RECT to{x, y, x + (from.right - from.left), y + (from.bottom - from.top)};
    if (x < 0 || y < 0 || to.right > dst->Width() || to.bottom > dst->Height()) return D3DERR_INVALIDCALL;
    // The copy happens at once, so draws queued earlier must finish first: they may still read the
    // old pixels of the destination.
    mRenderer.Flush();
    D3D9Blit::Copy(*src, from, *dst, to.left, to.top);
    return D3D_OK;
}

HRESULT D3D9Device::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) {
    D3D9Surface* src = Mine(renderTarget);
    D3D9Surface* dst = Mine(dest);
    if (!src || !dst) return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    // Reads back a whole render target: size and format must match, as nothing is scaled or
    // converted. A lost device is not refused, so its pixels can still be saved.
    if (!src->IsRenderTarget() || dst->Pool() != D3DPOOL_SYSTEMMEM || src->Format() != dst->Format() ||
        src->Width() != dst->Width() || src->Height() != dst->Height())
        return D3DERR_INVALIDCALL;
    if (src->IsLocked() || dst->IsLocked()) return D3DERR_INVALIDCALL;
    // Everything drawn so far has to be in the surface before it is read.
    mRenderer.Flush();
    D3D9Blit::Copy(*src, RECT{0, 0, src->Width(), src->Height()}, *dst, 0, 0);
    return D3D_OK;
}

HRESULT D3D9Device::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
    D3D9Surface* src = Mine(source);
    D3D9Surface* dst = Mine(dest);
    if (!src || !dst || !ValidFilter(filter)) return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    // Checks the kind of surfaces only; formats may differ, and the blit forces alpha to 255 where
    // the destination has none.
    if (src->Pool() != D3DPOOL_DEFAULT || !dst->IsRenderTarget()) return D3DERR_INVALIDCALL;
    if (src->IsLocked() || dst->IsLocked()) return D3DERR_INVALIDCALL;
    RECT from, to;
    if (!InsideSurface(sourceRect, src, from) || !InsideSurface(destRect, dst, to)) return D3DERR_INVALIDCALL;
    // Source and destination may be one surface as long as the areas are apart. If they
    // overlapped, rows would be read after others had been written over them.
    if (src == dst && Overlap(from, to)) return D3DERR_INVALIDCALL;
    mRenderer.Flush();
    // At equal size filtering changes nothing: the linear position of column k comes out as 256 *
    // k, weight 0. The plain copy gives the same pixels with less work.
    if (from.right - from.left == to.right - to.left && from.bottom - from.top == to.bottom - to.top)
        D3D9Blit::Copy(*src, from, *dst, to.left, to.top);
    else
        D3D9Blit::Stretch(*src, from, *dst, to, filter == D3DTEXF_LINEAR);
    return D3D_OK;
}

HRESULT D3D9Device::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) {
    D3D9Surface* s = Mine(surface);
    if (!s) return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    if (s->Pool() != D3DPOOL_DEFAULT || s->IsLocked()) return D3DERR_INVALIDCALL;
    RECT area;
    if (!InsideSurface(rect, s, area)) return D3DERR_INVALIDCALL;
    // Queued, so it keeps its place among the draws without waiting for them. Viewport and scissor
    // do not apply here, unlike in Clear.
    mRenderer.Fill(*s, area, color);
    return D3D_OK;
}

HRESULT D3D9Device::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    D3D9Surface* s = Mine(surface);
    if (index != 0 || !s) return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    if (!s->IsRenderTarget()) return D3DERR_INVALIDCALL;
    // Taken before the release, so that setting the current target again cannot drop its last
    // reference.
    s->AddRef();
    mRenderTarget->Release();
    mRenderTarget = s;
    // A new target resets viewport and scissor to its full size, as in Direct3D. That also keeps
    // the viewport inside the target, which ClipToTargetRect counts on.
    mViewport = {0, 0, static_cast<DWORD>(s->Width()), static_cast<DWORD>(s->Height()), 0.0f, 1.0f};
    mScissor = {0, 0, s->Width(), s->Height()};
    ++mStats.renderTargetChanges;
    Changed();
    return D3D_OK;
}

HRESULT D3D9Device::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (index != 0) return D3DERR_NOTFOUND;
    Lock lock(mCore->mutex);
    mRenderTarget->AddRef();
    *surface = mRenderTarget;
    return D3D_OK;
}

HRESULT D3D9Device::BeginScene() {
    Lock lock(mCore->mutex);
    // Scenes do not nest. The flag is what Draw requires and Present refuses.
    if (mInScene) return D3DERR_INVALIDCALL;
    mInScene = true;
    return D3D_OK;
}

HRESULT D3D9Device::EndScene() {
    Lock lock(mCore->mutex);
    if (!mInScene) return D3DERR_INVALIDCALL;
    mInScene = false;
    return D3D_OK;
}

// Cuts a rectangle down to the viewport, then the scissor rectangle if its test is on, then the
// target. On a 640-wide target, a viewport from 100 to 300 with a scissor from 250 to 400 leaves
// 250 to 300. When nothing is left the bounds may come out crossed, which callers must handle:
// Clear skips the fill and BuildPipeline raises the right and bottom.
void D3D9Device::ClipToTargetRect(int& left, int& top, int& right, int& bottom) const {
    left = std::max<int>(left, static_cast<int>(mViewport.X));
    top = std::max<int>(top, static_cast<int>(mViewport.Y));
    // The sum cannot wrap: SetViewport accepts only viewports that end inside the target.
    right = std::min<int>(right, static_cast<int>(mViewport.X + mViewport.Width));
    bottom = std::min<int>(bottom, static_cast<int>(mViewport.Y + mViewport.Height));
    if (mRenderState[D3DRS_SCISSORTESTENABLE]) {
        left = std::max<int>(left, mScissor.left);
        top = std::max<int>(top, mScissor.top);
        right = std::min<int>(right, mScissor.right);
        bottom = std::min<int>(bottom, mScissor.bottom);
    }
    // Still needed after the viewport, because the caller's rectangle and the scissor are not
    // bound to the surface.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, mRenderTarget->Width());
    bottom = std::min(bottom, mRenderTarget->Height());
}

HRESULT D3D9Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float /*z*/,
                          DWORD /*stencil*/) {
    // No depth or stencil buffer exists to clear.
    if (flags != D3DCLEAR_TARGET || (count > 0 && !rects)) return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    if (mRenderTarget->IsLocked()) return D3DERR_INVALIDCALL;
    // Counted even on a lost device, which then answers D3D_OK and leaves the pixels alone.
    ++mStats.clears;
    if (mLost) return D3D_OK;
    // No rectangles means one pass over the whole target, which is still clipped to viewport and
    // scissor.
    const DWORD n = count == 0 ? 1 : count;
    for (DWORD i = 0; i < n; ++i) {
        int left = 0, top = 0, right = mRenderTarget->Width(), bottom = mRenderTarget->Height();
        if (count > 0) {
            left = rects[i].x1;
            top = rects[i].y1;
            right = rects[i].x2;
            bottom = rects[i].y2;
        }
        ClipToTargetRect(left, top, right, bottom);
        if (left < right && top < bottom)
            mRenderer.Fill(*mRenderTarget, RECT{left, top, right, bottom}, color);
    }
    return D3D_OK;
}

HRESULT D3D9Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    switch (state) {
    case D3DTS_WORLD:
        mWorld = *matrix;
        break;
    case D3DTS_VIEW:
        mView = *matrix;
        break;
    case D3DTS_PROJECTION:
        mProjection = *matrix;
        break;
    // One world matrix is kept; further world matrices and texture transforms are refused.
    default:
        return D3DERR_INVALIDCALL;
    }
    // The product of the three matrices is left to the next pipeline build, so setting all three
    // before a draw costs one multiplication pass.
    mTransformDirty = true;
    ++mStats.transformChanges;
    Changed();
    return D3D_OK;
}

HRESULT D3D9Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    switch (state) {
    case D3DTS_WORLD:
        *matrix = mWorld;
        break;
    case D3DTS_VIEW:
        *matrix = mView;
        break;
    case D3DTS_PROJECTION:
        *matrix = mProjection;
        break;
    default:
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT D3D9Device::SetViewport(const D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    // Added in 64 bits: in 32, X = 0xFFFFFFFF with a width of 2 would wrap to 1 and pass.
    const std::uint64_t right = static_cast<std::uint64_t>(viewport->X) + viewport->Width;
    const std::uint64_t bottom = static_cast<std::uint64_t>(viewport->Y) + viewport->Height;
    // The depth tests are written as negations so that a NaN, which fails every comparison, is
    // refused too.
    if (right > static_cast<std::uint64_t>(mRenderTarget->Width()) ||
        bottom > static_cast<std::uint64_t>(mRenderTarget->Height()) || !(viewport->MinZ >= 0.0f) ||
        !(viewport->MaxZ <= 1.0f) || !(viewport->MinZ <= viewport->MaxZ))
        return D3DERR_INVALIDCALL;
    mViewport = *viewport;
    Changed();
    return D3D_OK;
}

HRESULT D3D9Device::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    *viewport = mViewport;
    return D3D_OK;
}

HRESULT D3D9Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // Also keeps the index inside mRenderState, which is addressed by the state's own number.
    if (state < 1 || state >= kRenderStates) return D3DERR_INVALIDCALL;
    switch (state) {
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_SRCBLENDALPHA:
    case D3DRS_DESTBLENDALPHA:
        if (!ValidBlend(value)) return D3DERR_INVALIDCALL;
        break;
    case D3DRS_BLENDOP:
    case D3DRS_BLENDOPALPHA:
        if (!ValidBlendOp(value)) return D3DERR_INVALIDCALL;
        break;
    case D3DRS_CULLMODE:
        if (value < D3DCULL_NONE || value > D3DCULL_CCW) return D3DERR_INVALIDCALL;
        break;
    case D3DRS_ZFUNC:
    case D3DRS_ALPHAFUNC:
        if (!ValidCmp(value)) return D3DERR_INVALIDCALL;
        break;
    // The reference is compared with 8-bit alpha, so it is limited to 255.
    case D3DRS_ALPHAREF:
        if (value > 255) return D3DERR_INVALIDCALL;
        break;
    // States without a case are stored unchecked, so the application can read them back.
    default:
        break;
    }
    Lock lock(mCore->mutex);
    // Setting the value already held is no change: it neither counts nor costs the next draw a new
    // pipeline.
    if (mRenderState[state] != value) {
        mRenderState[state] = value;
        ++mStats.renderStateChanges;
        Changed();
    }
    return D3D_OK;
}

HRESULT D3D9Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (state < 1 || state >= kRenderStates || !value) return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    *value = mRenderState[state];
    return D3D_OK;
}

HRESULT D3D9Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (stage >= kD3D9Stages || (texture && !Mine(texture))) return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    // The new reference comes before the old release, so binding the same texture again cannot
    // free it.
    if (texture) texture->AddRef();
    if (mTextures[stage]) mTextures[stage]->Release();
    // Only the textures changed: the next draw keeps the rest of the pipeline.
    if (mTextures[stage] != texture) mTexturesDirty = true;
    mTextures[stage] = texture;
    ++mStats.textureChanges;
    return D3D_OK;
}

HRESULT D3D9Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
    if (stage >= kD3D9Stages || !texture) return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    *texture = mTextures[stage];
    // An unbound stage gives null with D3D_OK; a texture is returned with a reference for the
    // caller.
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

HRESULT D3D9Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= kD3D9Stages || type < 1 || type >= kStageStates) return D3DERR_INVALIDCALL;
    switch (type) {
    case D3DTSS_COLOROP:
    case D3DTSS_ALPHAOP:
        if (!ValidTextureOp(value)) return D3DERR_INVALIDCALL;
        break;
    // Must name a plain coordinate set. Direct3D's flags for generated coordinates sit in the high
    // bits, so values with them are too large.
    case D3DTSS_TEXCOORDINDEX:
        if (value >= kD3D9Stages) return D3DERR_INVALIDCALL;
        break;
    // Types without a case are checked as arguments.
    default:
        if (!ValidTextureArg(value)) return D3DERR_INVALIDCALL;
        break;
    }
    Lock lock(mCore->mutex);
    if (mStageState[stage][type] != value) {
        mStageState[stage][type] = value;
        ++mStats.stageStateChanges;
        Changed();
    }
    return D3D_OK;
}

HRESULT D3D9Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    if (stage >= kD3D9Stages || type < 1 || type >= kStageStates || !value) return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    *value = mStageState[stage][type];
    return D3D_OK;
}

HRESULT D3D9Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    if (sampler >= kD3D9Stages || type < 1 || type >= kSamplerStates) return D3DERR_INVALIDCALL;
    // The U and V addresses take wrap or clamp; the other types are held to the filter range.
    if ((type == D3DSAMP_ADDRESSU || type == D3DSAMP_ADDRESSV) ? !ValidAddress(value) : !ValidFilter(value))
        return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    if (mSamplerState[sampler][type] != value) {
        mSamplerState[sampler][type] = value;
        ++mStats.samplerStateChanges;
        Changed();
    }
    return D3D_OK;
}

HRESULT D3D9Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    if (sampler >= kD3D9Stages || type < 1 || type >= kSamplerStates || !value) return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    *value = mSamplerState[sampler][type];
    return D3D_OK;
}

HRESULT D3D9Device::SetScissorRect(const RECT* rect) {
    // An empty rectangle is allowed, and with the test on it lets nothing through. The rectangle
    // may also reach past the target, since ClipToTargetRect cuts it when it is used.
    if (!rect || rect->left > rect->right || rect->top > rect->bottom) return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    mScissor = *rect;
    Changed();
    return D3D_OK;
}

HRESULT D3D9Device::GetScissorRect(RECT* rect) {
    if (!rect) return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    *rect = mScissor;
    return D3D_OK;
}

HRESULT D3D9Device::SetFVF(DWORD fvf) {
    if (fvf != 0 && !D3D9Renderer::SupportsFVF(fvf)) return D3DERR_INVALIDCALL; // 0: none, draws fail
    Lock lock(mCore->mutex);
    mFVF = fvf;
    // Kept beside the format so that each draw can compare its stride without working the size out
    // again.
    mVertexSize = D3D9Renderer::VertexSize(fvf);
    Changed();
    return D3D_OK;
}

HRESULT D3D9Device::GetFVF(DWORD* fvf) {
    if (!fvf) return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    *fvf = mFVF;
    return D3D_OK;
}

// Gathers all the state a draw needs into one pipeline, noting on the way which texture levels it
// reads. It fails when the target or a texture in use cannot be touched now. Draw then leaves its
// dirty flags set, so the next draw tries again from the start.
bool D3D9Device::BuildPipeline(D3D9Pipeline& pipe) {
    D3D9Surface* target = mRenderTarget;
    if (target->IsLocked()) return false;
    pipe.target = target->Bits();
    pipe.targetSurface = target;
    pipe.targetWidth = target->Width();
    pipe.targetHeight = target->Height();
    pipe.targetPitch = target->Width();
    pipe.targetOpaque = target->IsOpaqueFormat();
    int left = 0, top = 0, right = target->Width(), bottom = target->Height();
    ClipToTargetRect(left, top, right, bottom);
    pipe.clipLeft = left;
    pipe.clipTop = top;
    // An empty clip area becomes one of zero size instead of a negative one: left 300 with right
    // 250 gives 300 to 300.
    pipe.clipRight = std::max(left, right);
    pipe.clipBottom = std::max(top, bottom);
    pipe.vpX = mViewport.X;
    pipe.vpY = mViewport.Y;
    pipe.vpWidth = mViewport.Width;
    pipe.vpHeight = mViewport.Height;
    if (mTransformDirty) {
        // Vectors are rows in Direct3D, so the order is world, view, projection from left to
        // right.
        Multiply(mWorld, mView, mTransform);
        Multiply(mTransform, mProjection, mTransform);
        mTransformDirty = false;
    }
    std::memcpy(pipe.transform, mTransform, sizeof mTransform);
    pipe.fvf = mFVF;
    pipe.cull = mRenderState[D3DRS_CULLMODE];
    pipe.antialiasedLines = mRenderState[D3DRS_ANTIALIASEDLINEENABLE] != 0;
    // Both are filled again by the loop below. NoneLocked and RebindTextures rely on them for
    // later draws that skip this method.
    mUsedLevelCount = 0;
    mTextureStages = 0;
    for (int s = 0; s < kD3D9Stages; ++s) {
        D3D9Stage& stage = pipe.stages[s];
        const DWORD* st = mStageState[s];
        // Copied before the loop can stop, so a disabled stage still reaches the pipeline with its
        // DISABLE operation.
        stage.colorOp = st[D3DTSS_COLOROP];
        stage.colorArg1 = st[D3DTSS_COLORARG1];
        stage.colorArg2 = st[D3DTSS_COLORARG2];
        stage.alphaOp = st[D3DTSS_ALPHAOP];
        stage.alphaArg1 = st[D3DTSS_ALPHAARG1];
        stage.alphaArg2 = st[D3DTSS_ALPHAARG2];
        stage.texcoordIndex = static_cast<int>(st[D3DTSS_TEXCOORDINDEX]);
        // Without a pixel shader, a disabled stage ends the stages: the ones after it are unused.
        if (stage.colorOp == D3DTOP_DISABLE && !mPixelShader) break;
        const DWORD* sa = mSamplerState[s];
        stage.wrapU = sa[D3DSAMP_ADDRESSU] == D3DTADDRESS_WRAP;
        stage.wrapV = sa[D3DSAMP_ADDRESSV] == D3DTADDRESS_WRAP;
        stage.linearMag = sa[D3DSAMP_MAGFILTER] == D3DTEXF_LINEAR;
        stage.linearMin = sa[D3DSAMP_MINFILTER] == D3DTEXF_LINEAR;
        if (!StageTexture(s, stage.texture)) return false;
        // The number of stages walked, with or without a texture bound; RebindTextures goes over
        // the same ones.
        mTextureStages = s + 1;
    }
    pipe.textureFactor = mRenderState[D3DRS_TEXTUREFACTOR];
    D3D9Blend& blend = pipe.blend;
    blend.enabled = mRenderState[D3DRS_ALPHABLENDENABLE] != 0;
    blend.src = mRenderState[D3DRS_SRCBLEND];
    blend.dst = mRenderState[D3DRS_DESTBLEND];
    blend.op = mRenderState[D3DRS_BLENDOP];
    const bool separate = mRenderState[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
    // Unless separate alpha blending is on, alpha follows the colour factors and operation,
    // whatever the alpha states hold.
    blend.srcAlpha = separate ? mRenderState[D3DRS_SRCBLENDALPHA] : blend.src;
    blend.dstAlpha = separate ? mRenderState[D3DRS_DESTBLENDALPHA] : blend.dst;
    blend.opAlpha = separate ? mRenderState[D3DRS_BLENDOPALPHA] : blend.op;
    pipe.alphaTest = mRenderState[D3DRS_ALPHATESTENABLE] != 0;
    pipe.alphaFunc = mRenderState[D3DRS_ALPHAFUNC];
    pipe.alphaRef = static_cast<int>(mRenderState[D3DRS_ALPHAREF]);
    // The pipeline shares ownership of the pixel program, and the plain pointer next to it points
    // to the same program.
    pipe.pixelProgramHeld = mPixelShader ? mPixelShader->GetProgram() : nullptr;
    pipe.pixelProgram = pipe.pixelProgramHeld.get();
    pipe.vertexProgram = mVertexShader ? mVertexShader->GetProgram().get() : nullptr;
    pipe.pixelConstants = mPixelConstants;
    pipe.vertexConstants = mVertexConstants;
    return true;
}

// What stage s reads of its texture, the level noted as used; false when it cannot be read.
bool D3D9Device::StageTexture(int s, D3D9TextureView& view) {
    // An unbound stage is no failure: it keeps this empty view and true is returned.
    view = {};
    if (D3D9Texture* t = mTextures[s] ? D3D9Texture::From(mTextures[s]) : nullptr) {
        D3D9Surface* level = t->Level();
        // A texture being written, or being drawn into, cannot be read.
        if (level->IsLocked() || level == mRenderTarget) return false;
        view = {level->Bits(), level->Width(), level->Height(), level->Width(), level};
        // Cannot overrun: callers reset the count and then come here at most once per stage.
        mUsedLevels[mUsedLevelCount++] = level;
    }
    return true;
}

// The pipeline the renderer holds with the textures bound now: the stages it reads are
// those BuildPipeline looked at.
bool D3D9Device::RebindTextures() {
    if (mRenderTarget->IsLocked()) return false;
    D3D9TextureView views[kD3D9Stages];
    // If a stage fails halfway the list is incomplete, but mTexturesDirty stays set, so the next
    // draw fills it again before it is relied on.
    mUsedLevelCount = 0;
    for (int s = 0; s < mTextureStages; ++s)
        if (!StageTexture(s, views[s])) return false;
    mRenderer.SetTextures(views, mTextureStages);
    return true;
}

// The pipeline the renderer holds can still be drawn with: nothing it reads or writes is
// locked (locks come and go without a state change).
bool D3D9Device::NoneLocked() const {
    if (mRenderTarget->IsLocked()) return false;
    // Only the levels the pipeline reads matter; a locked texture on an unused stage does not stop
    // a draw.
    for (int i = 0; i < mUsedLevelCount; ++i)
        if (mUsedLevels[i]->IsLocked()) return false;
    return true;
}

// The common path of both draw calls. It checks the arguments, narrows the vertex range to what is
// needed, brings the renderer's pipeline up to date by the cheapest way that will do, and queues
// the draw. A refused draw is not counted.
HRESULT D3D9Device::Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride,
                         const std::uint16_t* indices, UINT minVertexIndex, UINT numVertices) {
    // A limit of 0 in the caps falls back to 0xFFFFF primitives.
    const UINT maxPrimitives = mCore->caps.MaxPrimitiveCount ? mCore->caps.MaxPrimitiveCount : 0xFFFFFu;
    if (!vertices || primitiveCount == 0 || primitiveCount > maxPrimitives) return D3DERR_INVALIDCALL;
    if (type != D3DPT_LINELIST && type != D3DPT_LINESTRIP && type != D3DPT_TRIANGLELIST &&
        type != D3DPT_TRIANGLESTRIP && type != D3DPT_TRIANGLEFAN)
        return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    // The stride may be larger than the vertex, for formats padded by the caller, but not smaller,
    // as reads would then run into the next vertex.
    if (!mInScene || mFVF == 0 || stride < mVertexSize) return D3DERR_INVALIDCALL;
    // How many vertices, or indices, the primitives use up: a strip of 2 triangles takes 4, a list
    // of 2 takes 6.
    const UINT needed = D3D9Renderer::VertexCount(type, primitiveCount);
    if (indices) {
        const std::uint64_t maxIndex = mCore->caps.MaxVertexIndex ? mCore->caps.MaxVertexIndex : 0xFFFFu;
        // The last index is added up in 64 bits, so a huge start cannot wrap past the limit. Zero
        // vertices are refused first.
        if (numVertices == 0 || std::uint64_t{minVertexIndex} + numVertices - 1 > maxIndex)
            return D3DERR_INVALIDCALL;
        // Each index must lie in the range given; the first test keeps the subtraction in the
        // second from wrapping. With a start of 10, a count of 1000 and the indices 10, 12 and 11,
        // highest ends at 12 and 3 vertices are fetched.
        UINT highest = 0;
        for (UINT i = 0; i < needed; ++i) {
            if (indices[i] < minVertexIndex || indices[i] - minVertexIndex >= numVertices)
                return D3DERR_INVALIDCALL;
            highest = std::max<UINT>(highest, indices[i]);
        }
        // Only the vertices the indices reach are fetched: the range given may be far larger.
        numVertices = highest - minVertexIndex + 1;
    } else {
        // Without indices the vertices are used in order from the first, so any range passed in is
        // ignored.
        numVertices = needed;
        minVertexIndex = 0;
    }
    // Three ways to a valid pipeline: a full build after a state change, or after a texture change
    // while a pixel shader is set; new textures only; or the held one, if it is still usable. The
    // flags are cleared only after success.
    if (mStateDirty || (mTexturesDirty && mPixelShader)) {
        D3D9Pipeline pipe;
        if (!BuildPipeline(pipe)) return D3DERR_INVALIDCALL;
        mRenderer.SetState(pipe);
        mStateDirty = mTexturesDirty = false;
    } else if (mTexturesDirty) {
        if (!RebindTextures()) return D3DERR_INVALIDCALL;
        mTexturesDirty = false;
    } else if (!StateUsable()) {
        return D3DERR_INVALIDCALL;
    }
    // Counted before the lost check: on a lost device a valid draw succeeds and counts, but draws
    // nothing.
    ++mStats.drawCalls;
    mStats.primitives += primitiveCount;
    if (mLost) return D3D_OK;
    mRenderer.Draw(type, primitiveCount, static_cast<const std::uint8_t*>(vertices), stride, indices,
                   minVertexIndex, numVertices);
    return D3D_OK;
}

HRESULT D3D9Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                    UINT stride) {
    // The 2D renderer's every quad: a strip of two triangles with the state of the draw
    // before. Nothing changed that Draw would check but the scene, the stride and the locks.
    if (type == D3DPT_TRIANGLESTRIP && primitiveCount == 2 && vertices && mQuadStrips) {
        Lock lock(mCore->mutex);
        // Both dirty flags must be clear, because this path never refreshes the pipeline. A lost
        // device goes to Draw as well, which counts the call without drawing.
        if (mInScene && !mStateDirty && !mTexturesDirty && !mLost && mFVF != 0 && stride >= mVertexSize &&
            StateUsable()) {
            // Kept in step with the counting in Draw, so the statistics do not show which path was
            // taken.
            ++mStats.drawCalls;
            mStats.primitives += 2;
            mRenderer.DrawStrip(static_cast<const std::uint8_t*>(vertices), stride);
            return D3D_OK;
        }
        // Held again by this thread, which costs no second exchange.
        return Draw(type, primitiveCount, vertices, stride, nullptr, 0, 0);
    }
    return Draw(type, primitiveCount, vertices, stride, nullptr, 0, 0);
}

HRESULT D3D9Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                           UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                           const void* vertices, UINT stride) {
    // Only 16-bit indices are read. The remaining arguments, the vertex pointer included, are
    // checked in Draw.
    if (!indices || indexFormat != D3DFMT_INDEX16) return D3DERR_INVALIDCALL;
    return Draw(type, primitiveCount, vertices, stride, static_cast<const std::uint16_t*>(indices),
                minVertexIndex, numVertices);
}

HRESULT D3D9Device::CreateVertexShader(const DWORD* code, IDirect3DVertexShader9** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    // Taken once into a local, so the test and the call below use the same loader. Without a
    // vertex loader no shader can be made.
    const D3D9ShaderLoader loader = D3D9Settings::ShaderLoader();
    if (!code || !loader.vertex) return D3DERR_INVALIDCALL;
    std::shared_ptr<const D3D9VertexProgram> program = loader.vertex(code);
    // A null program is the loader's way of refusing the code.
    if (!program) return D3DERR_INVALIDCALL;
    // The shader object takes over the reference to the program. No device state changes until
    // SetVertexShader, so no lock is needed.
    D3D9VertexShader* s = new (std::nothrow) D3D9VertexShader(std::move(program));
    if (!s) return E_OUTOFMEMORY;
    *shader = s;
    return D3D_OK;
}

HRESULT D3D9Device::SetVertexShader(IDirect3DVertexShader9* shader) {
    // The cast turns away objects of another implementation. A null shader is valid and returns
    // the device to fixed vertex processing.
    D3D9VertexShader* s = shader ? dynamic_cast<D3D9VertexShader*>(shader) : nullptr;
    if (shader && !s) return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    // Referenced before the old one is released, for the case that both are the same shader.
    if (s) s->AddRef();
    if (mVertexShader) mVertexShader->Release();
    mVertexShader = s;
    Changed();
    return D3D_OK;
}

HRESULT D3D9Device::GetVertexShader(IDirect3DVertexShader9** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    *shader = mVertexShader;
    // With no shader set the caller gets null and D3D_OK.
    if (mVertexShader) mVertexShader->AddRef();
    return D3D_OK;
}

HRESULT D3D9Device::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
    // Comparing with what is left after start avoids a sum that could wrap. A start equal to the
    // limit passes only with a count of 0.
    if (!data || start > kD3D9ShaderConstants || count > kD3D9ShaderConstants - start)
        return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    // A constant is four floats, so a count of 3 copies 48 bytes. No Changed() here, unlike for
    // pixel constants: BuildPipeline hands over the device's own array, not a snapshot of it.
    std::memcpy(mVertexConstants[start], data, count * 4 * sizeof(float));
    return D3D_OK;
}

HRESULT D3D9Device::GetVertexShaderConstantF(UINT start, float* data, UINT count) {
    if (!data || start > kD3D9ShaderConstants || count > kD3D9ShaderConstants - start)
        return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    std::memcpy(data, mVertexConstants[start], count * 4 * sizeof(float));
    return D3D_OK;
}

HRESULT D3D9Device::CreatePixelShader(const DWORD* code, IDirect3DPixelShader9** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    // Follows CreateVertexShader step by step, but with the loader's pixel half, which may be
    // absent on its own.
    const D3D9ShaderLoader loader = D3D9Settings::ShaderLoader();
    if (!code || !loader.pixel) return D3DERR_INVALIDCALL;
    std::shared_ptr<const D3D9PixelProgram> program = loader.pixel(code);
    if (!program) return D3DERR_INVALIDCALL;
    D3D9PixelShader* s = new (std::nothrow) D3D9PixelShader(std::move(program));
    if (!s) return E_OUTOFMEMORY;
    *shader = s;
    return D3D_OK;
}

HRESULT D3D9Device::SetPixelShader(IDirect3DPixelShader9* shader) {
    D3D9PixelShader* s = shader ? dynamic_cast<D3D9PixelShader*>(shader) : nullptr;
    if (shader && !s) return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    if (s) s->AddRef();
    if (mPixelShader) mPixelShader->Release();
    mPixelShader = s;
    // A full rebuild is needed, as the shader also decides how many stages BuildPipeline walks:
    // with one set, a disabled stage no longer ends them.
    Changed();
    return D3D_OK;
}

HRESULT D3D9Device::GetPixelShader(IDirect3DPixelShader9** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    *shader = mPixelShader;
    if (mPixelShader) mPixelShader->AddRef();
    return D3D_OK;
}

HRESULT D3D9Device::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
    if (!data || start > kD3D9ShaderConstants || count > kD3D9ShaderConstants - start)
        return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    std::memcpy(mPixelConstants[start], data, count * 4 * sizeof(float));
    // Without a shader nothing reads the constants, so the rebuild can wait: SetPixelShader marks
    // the state changed itself and the next build picks up what was stored here.
    if (mPixelShader) Changed(); // the pipeline holds a copy
    return D3D_OK;
}

HRESULT D3D9Device::GetPixelShaderConstantF(UINT start, float* data, UINT count) {
    if (!data || start > kD3D9ShaderConstants || count > kD3D9ShaderConstants - start)
        return D3DERR_INVALIDCALL;
    Lock lock(mCore->mutex);
    std::memcpy(data, mPixelConstants[start], count * 4 * sizeof(float));
    return D3D_OK;
}

// Turns the device into a lost one. Draws and clears then succeed without effect and Present
// answers D3DERR_DEVICELOST, while copies between surfaces go on working.
void D3D9Device::Lose() {
    Lock lock(mCore->mutex);
    mRenderer.Flush(); // what was drawn before stays readable
    mLost = true;
}

D3D9DeviceStats D3D9Device::Stats() {
    Lock lock(mCore->mutex);
    // Returned by value under the lock, so the counters all belong to the same moment.
    return mStats;
}

bool D3D9LoseDevice(IDirect3DDevice9* device) {
    // From answers null for a device of another implementation, which makes the call return false.
    D3D9Device* d = device ? D3D9Device::From(device) : nullptr;
    if (!d) return false;
    d->Lose();
    return true;
}

bool D3D9GetDeviceStats(IDirect3DDevice9* device, D3D9DeviceStats* stats) {
    D3D9Device* d = device ? D3D9Device::From(device) : nullptr;
    if (!d || !stats) return false;
    *stats = d->Stats();
    return true;
}

bool D3D9GetLastFrameShown(IDirect3DDevice9* device, std::int64_t* monotonicUs) {
    D3D9Device* d = device ? D3D9Device::From(device) : nullptr;
    if (!d || !monotonicUs) return false;
    const auto shown = d->LastFrameShown();
    // A default time point marks that no frame has been presented yet, so the output is left
    // untouched.
    if (shown == std::chrono::steady_clock::time_point{}) return false;
    *monotonicUs = std::chrono::duration_cast<std::chrono::microseconds>(shown.time_since_epoch()).count();
    return true;
}
