/*
 * Runs a Direct3D 9 device for 2D drawing: pictures build up in a screen image, and Present puts
 * that image, scaled or offset if needed, and the cursor on the back buffer. Init picks formats
 * and sizes, then makes the device and its images; Cleanup takes device objects from the
 * registered images, fonts and programs, so that Init can run again. PreDraw opens a scene on
 * demand, and SetupDrawMode sends states when they differ from its cache. Where mDeviceLock and
 * mImageSetLock are held together, mDeviceLock comes first; Init re-enters both through Cleanup,
 * so they must be recursive.
 */
#include "graphics/D3DInterface.h"

#include "base/Utilities.h"
#include "graphics/Graphics.h"
#include "graphics/GraphicsHost.h"
#include "graphics/Image.h"
#include "graphics/ScratchPool.h"
#include "graphics/ShaderProgram.h"
#include "graphics/SysFont.h"
#include "graphics/TextureLimits.h"
#include "graphics/TexturePieces.h"
#include "graphics/VertexFormats.h"
#include "platform/win32/WinGdiBitmap.h"
#include "platform/win32/WinGdiFont.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Keyed by image name. Having an entry is what makes SetCursorImage build a system cursor; an
// image without one is drawn by the renderer, with its centre as the hot spot.
std::map<std::string, POINT> gCursorHotSpots;

namespace {

D3DMATRIX IdentityMatrix() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Direct3D multiplies row vectors, our matrices column vectors: the device gets the transpose.
D3DMATRIX Transposed(const Matrix4& matrix) {
    // The device's x translation sits in row 3, column 0, and is read from index 0 * 4 + 3 = 3,
    // the last element of the first row of our matrix.
    D3DMATRIX m{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m.m[row][column] = matrix.m[column * 4 + row];
    return m;
}

void SetState(IDirect3DDevice9* device, D3DRENDERSTATETYPE state, DWORD value) {
    CheckD3DError("SetRenderState", device->SetRenderState(state, value));
}

// Drops the fraction towards zero, so 10.9 gives 10. The clamp to plus or minus 2^30 comes first
// because converting a float outside the range of LONG is undefined behaviour.
LONG Truncated(float value) {
    return static_cast<LONG>(std::clamp(value, -1073741824.0f, 1073741824.0f));
}

// Reports 0 x 0 for a null window or a failed query. MeasureDisplay takes that as a reason to
// fail, FitDisplayToWindow as a reason to leave the display size alone.
void ClientSize(HWND window, unsigned int* width, unsigned int* height) {
    RECT client{};
    if (window && GetClientRect(window, &client)) {
        *width = static_cast<unsigned int>(std::max<LONG>(0, client.right - client.left));
        *height = static_cast<unsigned int>(std::max<LONG>(0, client.bottom - client.top));
        return;
    }
    *width = 0;
    *height = 0;
}

void DesktopSize(IDirect3D9* d3d, UINT adapter, unsigned int* width, unsigned int* height) {
    (void)d3d;
    (void)adapter;
    *width = static_cast<unsigned int>(std::max(0, GetSystemMetrics(SM_CXSCREEN)));
    *height = static_cast<unsigned int>(std::max(0, GetSystemMetrics(SM_CYSCREEN)));
}

} // namespace

std::string GetD3DResultName(int code) {
    switch (code) {
    case RESULT_OK:
        return "RESULT_OK";
    case RESULT_FAIL:
        return "RESULT_FAIL";
    case RESULT_DIRECTX_CREATE_FAIL:
        return "RESULT_DIRECTX_CREATE_FAIL";
    case RESULT_SURFACE_FAIL:
        return "RESULT_SURFACE_FAIL";
    case RESULT_EXCLUSIVE_FAIL:
        return "RESULT_EXCLUSIVE_FAIL";
    case RESULT_DISPCHANGE_FAIL:
        return "RESULT_DISPCHANGE_FAIL";
    case RESULT_INVALID_COLORDEPTH:
        return "RESULT_INVALID_COLORDEPTH";
    default:
        return "RESULT_UNKNOWN";
    }
}

// The switch runs on the unsigned value because HRESULT is signed and labels such as 0x80004005u
// would not fit it. A code without a text comes back as bare lower-case hex: 0x8876086D gives
// "8876086d".
std::string DirectXErrorText(HRESULT result) {
    switch (static_cast<std::uint32_t>(result)) {
    case 0x00000000u:
        return "No error occurred.";
    case 0x80004002u:
        return "DSERR_NOINTERFACE";
    case 0x80004005u:
        return "DSERR_GENERIC";
    case 0x80040110u:
        return "DSERR_NOAGGREGATION";
    case 0x8007000Eu:
        return "Direct3D could not allocate sufficient memory to complete the call.";
    case 0x80070057u:
        return "An invalid parameter was passed to the returning function ";
    case 0x8876017Cu:
        return "Direct3D does not have enough display memory to perform the operation.";
    case 0x88760818u:
        return "The pixel format of the texture surface is not valid.";
    case 0x88760819u:
        return "The device does not support a specified texture-blending operation for color values.";
    case 0x8876081Au:
        return "The device does not support a specified texture-blending argument for color values.";
    case 0x8876081Bu:
        return "The device does not support a specified texture-blending operation for the alpha channel.";
    case 0x8876081Cu:
        return "The device does not support a specified texture-blending argument for the alpha channel.";
    case 0x8876081Du:
        return "The application is requesting more texture-filtering operations than the device supports.";
    case 0x8876081Eu:
        return "The current texture filters cannot be used together.";
    case 0x8876081Fu:
        return "The device does not support the specified texture factor value.";
    case 0x88760821u:
        return "The currently set render states cannot be used together.";
    case 0x88760822u:
        return "The device does not support the specified texture filter.";
    case 0x88760826u:
        return "The current textures cannot be used simultaneously. This generally occurs when a "
               "multitexture "
               "device requires that all palletized textures simultaneously enabled also share the same "
               "palette.";
    case 0x88760827u:
        return "Internal driver error.";
    case 0x88760866u:
        return "The requested item was not found.";
    case 0x88760867u:
        return "There is more data available than the specified buffer size can hold.";
    case 0x88760868u:
        return "The device is lost and cannot be restored at the current time, so rendering is not possible.";
    case 0x88760869u:
        return "The device cannot be reset.";
    case 0x8876086Au:
        return "This device does not support the queried technique.";
    case 0x8876086Bu:
        return "The requested device type is not valid.";
    case 0x8876086Cu:
        return "The method call is invalid. For example, a method's parameter may have an invalid value.";
    case 0x88760B59u:
        return "The data is invalid.";
    case 0x8878000Au:
        return "DSERR_ALLOCATED";
    case 0x8878001Eu:
        return "DSERR_CONTROLUNAVAIL";
    case 0x88780032u:
        return "DSERR_INVALIDCALL";
    case 0x88780046u:
        return "DSERR_PRIOLEVELNEEDED";
    case 0x88780064u:
        return "DSERR_BADFORMAT";
    case 0x88780078u:
        return "DSERR_NODRIVER";
    case 0x88780082u:
        return "DSERR_ALREADYINITIALIZED";
    case 0x88780096u:
        return "DSERR_BUFFERLOST";
    case 0x887800A0u:
        return "DSERR_OTHERAPPHASPRIO";
    case 0x887800AAu:
        return "DSERR_UNINITIALIZED";
    default:
        return FormatString("%x", static_cast<unsigned int>(result));
    }
}

// Returns true on failure, the reverse of SUCCEEDED, so callers can write "if (CheckD3DError(...))
// return". Success codes other than S_OK count as success. Failures are written under one value
// name; with no host the return value is the only sign.
bool CheckD3DError(const char* callName, HRESULT result) {
    if (SUCCEEDED(result)) return false;
    if (gGraphicsHost)
        gGraphicsHost->RegistryWriteString("Test3D\\RuntimeError", std::string(callName ? callName : "") +
                                                                       ": " + DirectXErrorText(result));
    return true;
}

D3DInterface::D3DInterface(GraphicsHost* app) : mApp(app) {
    // No draw mode has the value -1, so the first SetupDrawMode cannot match the cache and sends
    // its states.
    mDrawStateCache.mDrawMode = -1;
}

// Walks a copy of the set, because deleting a program erases it from mProgramSet and would
// invalidate the iterator of a loop over the set itself. Programs go before Release, while the
// device still exists.
D3DInterface::~D3DInterface() {
    // Each program removes itself from the set as it goes.
    const std::set<ShaderProgram*> programs = mProgramSet;
    for (ShaderProgram* program : programs)
        delete program;
    Release();
    // Images that outlive the renderer must not reach it any more.
    ScopedLock deviceLock(mDeviceLock);
    ScopedLock setLock(mImageSetLock);
    for (Image* image : mImageSet)
        image->mRenderer = nullptr;
    mImageSet.clear();
}

// Picks in three steps: a mode of exactly the desktop's size, else the widest with the desktop's
// aspect, else the largest. With a 1920 x 1080 desktop and only 1280 x 720, 1600 x 900 and 1600 x
// 1200 on offer, 1600 x 900 wins as the widest 16:9 mode. If nothing passes the refresh filter it
// returns false and leaves *chosen untouched.
bool D3DInterface::ChooseFullScreenMode(const std::vector<D3DDISPLAYMODE>& modes, unsigned int desktopWidth,
                                        unsigned int desktopHeight, unsigned int desktopRefresh,
                                        bool anyRefresh, D3DDISPLAYMODE* chosen) {
    Fraction desktopAspect;
    desktopAspect.SetReduced(static_cast<int>(desktopWidth), static_cast<int>(desktopHeight));
    const D3DDISPLAYMODE* widestOfAspect = nullptr;
    const D3DDISPLAYMODE* largest = nullptr;
    for (const D3DDISPLAYMODE& mode : modes) {
        // Modes at another refresh rate are passed over unless the caller could not learn the
        // desktop's rate; then desktopRefresh is only a stand-by figure and must not filter.
        if (!anyRefresh && mode.RefreshRate != desktopRefresh) continue;
        if (mode.Width == desktopWidth && mode.Height == desktopHeight) {
            *chosen = mode;
            return true;
        }
        Fraction aspect;
        aspect.SetReduced(static_cast<int>(mode.Width), static_cast<int>(mode.Height));
        if (aspect == desktopAspect && (!widestOfAspect || mode.Width > widestOfAspect->Width))
            widestOfAspect = &mode;
        // A mode replaces the largest only if it is at least as big in both directions. After 1600
        // x 900, a 1280 x 1024 mode is not taken, although it is higher; of two equal sizes the
        // later one stays.
        if (!largest || (mode.Width >= largest->Width && mode.Height >= largest->Height)) largest = &mode;
    }
    if (widestOfAspect)
        *chosen = *widestOfAspect;
    else if (largest)
        *chosen = *largest;
    else
        return false;
    return true;
}

// The steps build on each other: the formats are needed to list modes, the sizes to create the
// device, and the device's caps to set shader support and texture limits. mSourceRect must be set
// before SetupDrawRect compares with it and CreateScreenImages takes its size. Returns RESULT_OK
// or a failure code.
int D3DInterface::Init(HWND window, bool windowed, bool stretchToFill) {
    ScopedLock deviceLock(mDeviceLock);
    ScopedLock setLock(mImageSetLock);
    // A failed earlier attempt, or a retry without Cleanup, may have left objects behind; the
    // images' textures of the old device would draw nothing on the new one.
    if (mD3D || mDevice || mScreenImage || mBackBufferImage || mIntermediateImage) Cleanup();
    mWindow = window;
    mWindowed = windowed;

    mD3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!mD3D) return RESULT_DIRECTX_CREATE_FAIL;
    // Releasing the device and the Direct3D object is enough on these paths, since
    // CreateScreenImages, the last step that can fail, returns false only before it has made an
    // image.
    auto fail = [this](int result) {
        ReleaseDevice();
        return result;
    };
    if (!FindAdapterFormats(windowed)) return fail(RESULT_INVALID_COLORDEPTH);
    if (!MeasureDisplay(window, windowed)) return fail(RESULT_DIRECTX_CREATE_FAIL);
    ChooseDisplayMode(windowed);
    if (!CreateDevice(window, windowed)) return fail(RESULT_DIRECTX_CREATE_FAIL);
    if (!windowed && !FitDisplayToWindow(window)) return fail(RESULT_DIRECTX_CREATE_FAIL);

    const D3DMATRIX identity = IdentityMatrix();
    CheckD3DError("SetTransform", mDevice->SetTransform(D3DTS_WORLD, &identity));
    CheckD3DError("SetTransform", mDevice->SetTransform(D3DTS_VIEW, &identity));
    // The low word of a shader version holds major and minor number, so 0x0200 is 2.0. Both pixel
    // and vertex shaders must reach it; otherwise SetupDrawMode leaves programs alone and draws
    // with the fixed pipeline.
    gShadersSupported =
        (mCaps.PixelShaderVersion & 0xFFFF) >= 0x0200 && (mCaps.VertexShaderVersion & 0xFFFF) >= 0x0200;

    // The source is the application's own screen size, whatever the window or display mode
    // measures. Without an application it is empty.
    mSourceRect = Rect(0, 0, mApp ? mApp->GetScreenWidth() : 0, mApp ? mApp->GetScreenHeight() : 0);
    SetupDrawRect(stretchToFill);
    SetupDeviceStates();
    SetupTextureLimits();

    // Without A8R8G8B8 textures nothing could be drawn: a failure, not a renderer that never presents.
    if (FAILED(mD3D->CheckDeviceFormat(mAdapter, D3DDEVTYPE_HAL, mDisplayFormat, 0, D3DRTYPE_TEXTURE,
                                       D3DFMT_A8R8G8B8)))
        return fail(RESULT_INVALID_COLORDEPTH);
    CheckD3DError("SetFVF", mDevice->SetFVF(kTexVertexFVF));
    if (!CreateScreenImages()) return fail(RESULT_FAIL);

    mScissorOn = false;
    mScissorKnown = false;
    // Must be set before the Present below, which returns at once while the renderer is not ready.
    mReady = true;
    // Through SetAsRenderTarget, so that viewport and projection are the screen image's.
    mCurrentRenderTarget = nullptr;
    mScreenImage->SetAsRenderTarget();
    for (Image* image : mImageSet)
        image->PurgeBits();
    Present();
    return RESULT_OK;
}

// The first combination that works wins, and the adapter is the outermost loop: an earlier adapter
// that offers only a 16-bit display is taken before a later one with 32 bits. Within an adapter
// the 32-bit display is tried first, and for surfaces 8 bits of alpha before 4. The members are
// written only on success.
bool D3DInterface::FindAdapterFormats(bool windowed) {
    const UINT adapters = mD3D->GetAdapterCount();
    for (UINT adapter = 0; adapter < adapters; ++adapter) {
        for (D3DFORMAT display : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
            if (FAILED(mD3D->CheckDeviceType(adapter, D3DDEVTYPE_HAL, display, display, windowed))) continue;
            for (D3DFORMAT surface : {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4}) {
                if (SUCCEEDED(mD3D->CheckDeviceFormat(adapter, D3DDEVTYPE_HAL, display, 0, D3DRTYPE_SURFACE,
                                                      surface))) {
                    mAdapter = adapter;
                    mDisplayFormat = display;
                    mSurfaceFormat = surface;
                    return true;
                }
            }
        }
    }
    return false;
}

// Fills the draw buffer size, from the client area for a window and from the application's screen
// size in full screen, and the desktop size with its aspect. Returns false if either side of the
// draw buffer is 0, which also keeps the later divisions by its height and width valid.
bool D3DInterface::MeasureDisplay(HWND window, bool windowed) {
    if (windowed) {
        ClientSize(window, &mDrawBufferWidth, &mDrawBufferHeight);
    } else {
        mDrawBufferWidth = mApp ? static_cast<unsigned int>(std::max(mApp->GetScreenWidth(), 0)) : 0;
        mDrawBufferHeight = mApp ? static_cast<unsigned int>(std::max(mApp->GetScreenHeight(), 0)) : 0;
    }
    // A minimised window has no client area: there is nothing to make a back buffer of yet.
    if (mDrawBufferWidth == 0 || mDrawBufferHeight == 0) return false;
    mDrawBufferAspect.SetReduced(static_cast<int>(mDrawBufferWidth), static_cast<int>(mDrawBufferHeight));
    DesktopSize(mD3D, mAdapter, &mDesktopWidth, &mDesktopHeight);
    mDesktopAspect.SetReduced(static_cast<int>(mDesktopWidth), static_cast<int>(mDesktopHeight));
    // The display starts out as large as the draw buffer. In full screen ChooseDisplayMode and
    // FitDisplayToWindow may replace that size; a windowed device keeps it.
    mDisplayWidth = mDrawBufferWidth;
    mDisplayHeight = mDrawBufferHeight;
    mDisplayAspect = mDrawBufferAspect;
    mDisplayIsWindow = false;

    return true;
}

// Reads the desktop's refresh rate, chooses the full-screen size and sets the frame period. The
// host is told that vsync is broken when the rate could not be read or had to be moved into
// 60..100.
void D3DInterface::ChooseDisplayMode(bool windowed) {
    bool vsyncBroken = false;
    D3DDISPLAYMODE desktopMode{};
    if (FAILED(mD3D->GetAdapterDisplayMode(mAdapter, &desktopMode))) {
        vsyncBroken = true;
        mRefreshRate = 60;
    } else {
        mRefreshRate = desktopMode.RefreshRate;
    }

    if (!windowed) {
        std::vector<D3DDISPLAYMODE> modes;
        const UINT count = mD3D->GetAdapterModeCount(mAdapter, mDisplayFormat);
        for (UINT i = 0; i < count; ++i) {
            D3DDISPLAYMODE mode{};
            if (SUCCEEDED(mD3D->EnumAdapterModes(mAdapter, mDisplayFormat, i, &mode))) modes.push_back(mode);
        }
        D3DDISPLAYMODE chosen{};
        // Runs before the rate is limited below, because the modes carry the true rate: on a 144
        // Hz desktop, filtering by 100 would pass over the 144 Hz modes. If no mode qualifies, the
        // display keeps the draw buffer's size.
        if (ChooseFullScreenMode(modes, mDesktopWidth, mDesktopHeight, mRefreshRate, vsyncBroken, &chosen)) {
            mDisplayWidth = chosen.Width;
            mDisplayHeight = chosen.Height;
            mDisplayAspect.SetReduced(static_cast<int>(mDisplayWidth), static_cast<int>(mDisplayHeight));
        }
    }

    // Keeps the rate within 60..100. A driver that reports 0 ends up at 60 here, so the division
    // below never sees 0.
    if (mRefreshRate < 60) {
        mRefreshRate = 60;
        vsyncBroken = true;
    } else if (mRefreshRate > 100) {
        mRefreshRate = 100;
        vsyncBroken = true;
    }
    // Whole milliseconds, rounded down: 60 Hz gives 16, 75 Hz gives 13 and 100 Hz gives 10.
    mFramePeriod = 1000 / mRefreshRate;
    if (mApp) mApp->SetVSyncBroken(vsyncBroken);
}

// Creates the device from the adapter, format and display size that earlier steps stored, so those
// members must be up to date. Also fills mCaps. On failure mDevice is null, which ReleaseDevice
// accepts. Two blend stages are required because SetupDeviceStates programs stages 0 and 1.
bool D3DInterface::CreateDevice(HWND window, bool windowed) {
    if (FAILED(mD3D->GetDeviceCaps(mAdapter, D3DDEVTYPE_HAL, &mCaps)) || mCaps.MaxTextureBlendStages < 2)
        return false;
    // Vertices are processed in software if the adapter has no hardware transform. The
    // multithreaded flag is needed because textures are also built on a loading thread.
    const DWORD behaviour =
        ((mCaps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0 ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                                               : D3DCREATE_SOFTWARE_VERTEXPROCESSING) |
        D3DCREATE_MULTITHREADED;
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = mDisplayWidth;
    parameters.BackBufferHeight = mDisplayHeight;
    parameters.BackBufferFormat = mDisplayFormat;
    parameters.BackBufferCount = 1;
    parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    parameters.MultiSampleQuality = 0;
    // With this swap effect the back buffer's contents are undefined after a Present, so
    // PresentFrame has to draw the whole picture again each time.
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    parameters.Windowed = windowed;
    parameters.EnableAutoDepthStencil = FALSE;
    parameters.Flags = 0;
    // 0 asks for the adapter's default rate in full screen and is the only value allowed for a
    // windowed device.
    parameters.FullScreen_RefreshRateInHz = 0;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    if (FAILED(mD3D->CreateDevice(mAdapter, D3DDEVTYPE_HAL, window, behaviour, &parameters, &mDevice)) ||
        !mDevice) {
        mDevice = nullptr;
        return false;
    }
    return true;
}

// A full-screen device has asked for the display; an X server without a window manager
// leaves the window as it was. The picture then goes into the window the system gave: the
// back buffer becomes the window's size. (A window larger than the mode is the desktop
// without a mode of its own size: the mode's frames are scaled into it as they are.)
bool D3DInterface::FitDisplayToWindow(HWND window) {
    mDisplayIsWindow = false;
    unsigned int width = 0;
    unsigned int height = 0;
    ClientSize(window, &width, &height);
    // Nothing to do when the window cannot be measured or covers the mode in both directions. If
    // it is smaller in just one, its size is taken: a 1920 x 1080 mode in a 1920 x 1050 window
    // gets a 1920 x 1050 back buffer.
    if (width == 0 || height == 0 || (width >= mDisplayWidth && height >= mDisplayHeight)) return true;
    mDisplayWidth = width;
    mDisplayHeight = height;
    mDisplayAspect.SetReduced(static_cast<int>(width), static_cast<int>(height));
    mDisplayIsWindow = true;
    // Made while the first device still holds the window in full screen, at the size it got.
    IDirect3DDevice9* displaySized = mDevice;
    // CreateDevice writes to mDevice, so the old pointer is kept in the local variable. The old
    // device is released whether or not the new one could be made; on failure mDevice stays null
    // and Init gives up.
    mDevice = nullptr;
    const bool made = CreateDevice(window, false);
    displaySized->Release();
    return made;
}

// A new device starts with Direct3D's default states, so this must follow each device creation and
// come before the first draw.
void D3DInterface::SetupDeviceStates() {
    for (DWORD sampler = 0; sampler < 2; ++sampler) {
        mDevice->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        mDevice->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        mDevice->SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        // Clamping stops linear filtering at an edge from mixing in texels of the opposite edge.
        mDevice->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        mDevice->SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    // Stage 0 passes on only its first alpha argument by default. Modulating lets the vertex
    // colour's alpha fade a texture as well. Stage 1 then multiplies a second texture into that
    // result.
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    mDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    mDevice->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    mDevice->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    mDevice->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    mDevice->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    mDevice->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    mDevice->SetTexture(0, nullptr);
    mDevice->SetTexture(1, nullptr);
    SetState(mDevice, D3DRS_DITHERENABLE, FALSE);
    SetState(mDevice, D3DRS_SPECULARENABLE, FALSE);
    SetState(mDevice, D3DRS_ZWRITEENABLE, FALSE);
    SetState(mDevice, D3DRS_ZENABLE, FALSE);
    // Lighting is on by default and would replace the vertex colours with computed ones.
    SetState(mDevice, D3DRS_LIGHTING, FALSE);
    SetState(mDevice, D3DRS_CULLMODE, D3DCULL_NONE);
    // The cache describes the previous device's states at this point. A mode of -1 makes the next
    // SetupDrawMode send them all again.
    mDrawStateCache = DrawState();
    mDrawStateCache.mDrawMode = -1;
    mErrorDetail.clear();
}

// Turns the caps into gTextureLimits, so it needs the mCaps that CreateDevice filled. Init calls
// it before it makes the first images.
void D3DInterface::SetupTextureLimits() {
    TextureLimits limits;
    // A card with conditional support for other sizes is not held to powers of two. One of
    // Direct3D's conditions for it is clamped addressing, which SetupDeviceStates selects.
    limits.mPowerOfTwoOnly = (mCaps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0 &&
                             (mCaps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) == 0;
    limits.mMaxWidth = static_cast<int>(mCaps.MaxTextureWidth);
    limits.mMaxHeight = static_cast<int>(mCaps.MaxTextureHeight);
    limits.mMinWidth = 2;
    limits.mMinHeight = 2;
    // An aspect limit of 0 in the caps means no limit, so it becomes a ratio large enough not to
    // matter.
    limits.mMaxAspect =
        mCaps.MaxTextureAspectRatio == 0 ? 65536 : static_cast<int>(mCaps.MaxTextureAspectRatio);
    // Caps that give no maximum size lead to one fixed shape: minimum and maximum are both 64 and
    // the aspect is 1, which leaves only 64 x 64.
    if (mCaps.MaxTextureWidth == 0) {
        limits.mMaxWidth = limits.mMaxHeight = limits.mMinWidth = limits.mMinHeight = 64;
        limits.mMaxAspect = 1;
    }
    gTextureLimits = limits;
}

// Wraps the device's back buffer in an image and makes two images of the source size: the screen
// image that takes the drawing and the intermediate one that Present copies it to when a cursor
// has to be drawn. Can return false only before the first image exists.
bool D3DInterface::CreateScreenImages() {
    IDirect3DSurface9* backBuffer = nullptr;
    const HRESULT backBufferResult = mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    if (CheckD3DError("GetBackBuffer", backBufferResult) || !backBuffer) return false;
    mBackBufferImage = new Image(false);
    mBackBufferImage->SetSurface(backBuffer);
    // GetBackBuffer added a reference for the caller, and this gives it back. Without it the
    // surface would keep one reference too many and hold on to the device.
    backBuffer->Release();
    // Like the render targets: never read back, never rebuilt from pieces.
    mBackBufferImage->mFlags |= kImageFlagMinimalSubdivision | kImageFlagNoReadBack;
    mBackBufferImage->mSurfaceOnly = true;
    mIntermediateImage = new Image(true);
    mIntermediateImage->Create(mSourceRect.width, mSourceRect.height);
    mScreenImage = new Image(true);
    mScreenImage->Create(mSourceRect.width, mSourceRect.height);

    return true;
}

// Works out where on the display the picture goes. By default it fills the display; only in full
// screen without stretching is the aspect kept, with bars on two sides. A windowed device always
// fills its client area. Ends by telling the host both rectangles for scaling the mouse.
void D3DInterface::SetupDrawRect(bool stretchToFill) {
    DebugPrint("Application requests %4lu x %4lu [%2d:%2d]\n", static_cast<unsigned long>(mDrawBufferWidth),
               static_cast<unsigned long>(mDrawBufferHeight), mDrawBufferAspect.mNumerator,
               mDrawBufferAspect.mDenominator);
    mDestRect = Rect(0, 0, static_cast<int>(mDisplayWidth), static_cast<int>(mDisplayHeight));
    if (mWindowed) {
        DebugPrint("Window is            %4lu x %4lu [%2d:%2d]\n", static_cast<unsigned long>(mDisplayWidth),
                   static_cast<unsigned long>(mDisplayHeight), mDisplayAspect.mNumerator,
                   mDisplayAspect.mDenominator);
    } else {
        DebugPrint("Desktop is           %4lu x %4lu [%2d:%2d]\n", static_cast<unsigned long>(mDesktopWidth),
                   static_cast<unsigned long>(mDesktopHeight), mDesktopAspect.mNumerator,
                   mDesktopAspect.mDenominator);
        DebugPrint("Display is           %4lu x %4lu [%2d:%2d]\n", static_cast<unsigned long>(mDisplayWidth),
                   static_cast<unsigned long>(mDisplayHeight), mDisplayAspect.mNumerator,
                   mDisplayAspect.mDenominator);
        if (!stretchToFill && mDrawBufferHeight > 0 && mDrawBufferWidth > 0) {
            // The desktop's proportions are the screen's; a window's pixels show as they are.
            const Fraction& shown = mDisplayIsWindow ? mDisplayAspect : mDesktopAspect;
            const std::int64_t a = mDrawBufferAspect.mNumerator;
            const std::int64_t b = mDrawBufferAspect.mDenominator;
            const std::int64_t c = shown.mNumerator;
            const std::int64_t d = shown.mDenominator;
            // Cross-multiplied aspects in whole numbers: f is the width the draw buffer's shape
            // has at the shown height d, g the width the shown shape has at the buffer's height b.
            // For 4:3 on 16:9, f = 4 * 9 / 3 = 12 and g = 16 * 3 / 9 = 5. As c is whole, f < c is
            // exact despite the rounding down, and so is g < a.
            const std::int64_t f = b != 0 ? a * d / b : 0;
            const std::int64_t g = d != 0 ? c * b / d : 0;
            const std::int64_t displayWidth = mDisplayWidth;
            const std::int64_t displayHeight = mDisplayHeight;
            // An 800 x 600 picture on a 1920 x 1080 display becomes 1080 * 800 / 600 = 1440 wide
            // and starts at (1920 - 1440) / 2 = 240. In the other branch 1280 x 720 on 1280 x 1024
            // stays 720 high and starts at 152. Equal aspects enter neither branch and fill the
            // display.
            if (f < c || g > a) {
                // Narrower than the desktop: bars left and right.
                const std::int64_t width = displayHeight * mDrawBufferWidth / mDrawBufferHeight;
                mDestRect = Rect(static_cast<int>((displayWidth - width) / 2), 0, static_cast<int>(width),
                                 static_cast<int>(displayHeight));
            } else if (g < a || c < f) {
                // Wider: bars above and below.
                const std::int64_t height = displayWidth * mDrawBufferHeight / mDrawBufferWidth;
                mDestRect = Rect(0, static_cast<int>((displayHeight - height) / 2),
                                 static_cast<int>(displayWidth), static_cast<int>(height));
            }
        }
    }
    Fraction destAspect;
    destAspect.SetReduced(mDestRect.width, mDestRect.height);
    DebugPrint("Draw buffer is       %4lu x %4lu [%2d:%2d]\n", static_cast<unsigned long>(mDestRect.width),
               static_cast<unsigned long>(mDestRect.height), destAspect.mNumerator, destAspect.mDenominator);
    // The two flags differ for a picture that is moved but keeps its size, such as 1280 x 720
    // centred on 1280 x 1024: PresentFrame then clears the bars but can use the plain Blt.
    mOffsetOrScaled = !(mDestRect == mSourceRect);
    mScaled = mDestRect.width != mSourceRect.width || mDestRect.height != mSourceRect.height;
    if (mApp) mApp->SetMouseScaling(mSourceRect, mDestRect);
}

// Shows the screen image, with the cursor on top if the renderer draws it. Returns false when the
// renderer is not ready or the device refuses, for instance because it is lost. The lock is held
// for the whole frame, so the cursor image and drawer cannot change in the middle.
bool D3DInterface::Present() {
    ScopedLock lock(mDeviceLock);
    if (!mReady || !mDevice || !mScreenImage || !mBackBufferImage) return false;
    // With neither cursor image nor cursor drawer there is no cursor to draw.
    const bool drawCursor = mSoftwareCursor && (mCursorImage || mCursorDrawer);
    if (drawCursor && mIntermediateImage) {
        DrawState copy;
        copy.mDrawMode = kDrawModeCopy;
        mIntermediateImage->Blt(mScreenImage, 0.0f, 0.0f, FRect::FromRect(mSourceRect), Color::White, &copy);
    }
    PresentFrame(drawCursor);
    // Direct3D forbids Present between BeginScene and EndScene. It also means that the next draw
    // passes through PreDraw in full and binds its target again.
    EndScene();
    return SUCCEEDED(mDevice->Present(nullptr, nullptr, nullptr, nullptr));
}

// Draws one frame into the back buffer: bars, picture, cursor. The cursor goes only here, so the
// screen image stays free of it and needs no repair when the pointer moves.
void D3DInterface::PresentFrame(bool drawCursor) {
    Image* source = drawCursor && mIntermediateImage ? mIntermediateImage : mScreenImage;
    const FRect whole(0.0f, 0.0f, static_cast<float>(mDisplayWidth), static_cast<float>(mDisplayHeight));
    // The picture does not cover the bars, and the back buffer's old contents cannot be relied on,
    // so the whole buffer is cleared when the picture is offset or scaled.
    if (mOffsetOrScaled && mBackBufferImage->SetAsRenderTarget())
        mBackBufferImage->ClearRect(
            Rect(0, 0, static_cast<int>(mDisplayWidth), static_cast<int>(mDisplayHeight)));
    DrawState copy;
    copy.mDrawMode = kDrawModeCopy;
    const FRect sourceRect = FRect::FromRect(mSourceRect);
    if (mScaled)
        mBackBufferImage->StretchBlt(source, FRect::FromRect(mDestRect), sourceRect, whole, Color::White,
                                     &copy);
    else
        mBackBufferImage->Blt(source, static_cast<float>(mDestRect.x), static_cast<float>(mDestRect.y),
                              sourceRect, Color::White, &copy);
    if (!drawCursor) return;
    // SetCursorPos stores the two values without a lock, so a frame may pair a new x with an old
    // y; the next frame puts it right. The position is used directly in back buffer pixels,
    // without the picture's scaling.
    const int x = mCursorX.load(std::memory_order_relaxed);
    const int y = mCursorY.load(std::memory_order_relaxed);
    mLastCursorX.store(x, std::memory_order_relaxed);
    mLastCursorY.store(y, std::memory_order_relaxed);
    // An image is placed so that its hot spot lies on the pointer: with the hot spot at 16 and the
    // pointer at 100, the left edge is at 84. A drawer gets the pointer position itself.
    if (mCursorImage) {
        DrawState normal;
        mBackBufferImage->Blt(mCursorImage, static_cast<float>(x - mHotSpotX),
                              static_cast<float>(y - mHotSpotY),
                              FRect(0.0f, 0.0f, static_cast<float>(mCursorImage->mWidth),
                                    static_cast<float>(mCursorImage->mHeight)),
                              Color::White, &normal);
    } else if (mCursorDrawer) {
        Graphics g(mBackBufferImage);
        mCursorDrawer(&g, x, y);
    }
}

// Takes the device away but keeps the registered images, fonts and programs, whose own device
// objects are released first. Init may then be called again. The loops walk the live sets, so the
// release calls must not add or remove members.
void D3DInterface::Cleanup() {
    ScopedLock deviceLock(mDeviceLock);
    ScopedLock setLock(mImageSetLock);
    EndScene();
    mReady = false;
    mCurrentRenderTarget = nullptr;
    // The renderer's own images are deleted by Release and made again by Init.
    for (Image* image : mImageSet) {
        if (image == mScreenImage || image == mIntermediateImage || image == mBackBufferImage ||
            image == mScratchImage1 || image == mScratchImage2)
            continue;
        image->ReleaseDeviceObjects();
    }
    for (SysFont* font : mFontSet)
        font->ReleaseD3DXFont();
    // No program may still be active on the device when its shader objects are released.
    ShaderProgram::Deactivate();
    for (ShaderProgram* program : mProgramSet)
        program->ReleaseDeviceObjects();
    Release();
}

// Gives up everything the renderer itself owns. The scene is ended first, then batches, pooled
// scratch objects and images go, and only then the device they were made on. Can be called
// repeatedly, since the pointers are null afterwards.
void D3DInterface::Release() {
    ScopedLock lock(mDeviceLock);
    EndScene();
    FreeVertexBatches();
    DrainScratchPool();
    mReady = false;
    mCurrentRenderTarget = nullptr;
    for (Image** image :
         {&mScratchImage1, &mScratchImage2, &mScreenImage, &mIntermediateImage, &mBackBufferImage}) {
        // The member is cleared before the delete, so code that the image's destructor calls in
        // this class no longer finds the doomed image through it.
        Image* doomed = *image;
        *image = nullptr;
        delete doomed;
    }
    mCurrentRenderTarget = nullptr;
    ReleaseDevice();
    DestroyCursors();
    // Until another cursor image is set, the current one is drawn by the renderer.
    mSoftwareCursor = true;
}

// Also serves Init's failure paths, where either pointer may still be null. The device goes before
// the Direct3D object that created it, and mInScene is cleared so that a later EndScene does
// nothing.
void D3DInterface::ReleaseDevice() {
    mInScene = false;
    if (mDevice) mDevice->Release();
    mDevice = nullptr;
    if (mD3D) mD3D->Release();
    mD3D = nullptr;
}

// The surface cannot be locked for reading by the CPU and belongs to the caller, who has to
// release it. Without a device the result is an error code, so a FAILED test covers that case too.
HRESULT D3DInterface::CreateRenderTargetSurface(IDirect3DSurface9** surface, int width, int height,
                                                D3DFORMAT format) {
    ScopedLock lock(mDeviceLock);
    if (!mDevice) return D3DERR_NOTFOUND;
    return mDevice->CreateRenderTarget(static_cast<UINT>(width), static_cast<UINT>(height), format,
                                       D3DMULTISAMPLE_NONE, 0, FALSE, surface, nullptr);
}

void D3DInterface::AddImage(Image* image) {
    ScopedLock lock(mImageSetLock);
    mImageSet.insert(image);
}

// Removes every trace of an image from the renderer: render target, cached cursor, current cursor
// and set entry. The inner block gives up the device lock before the set lock is taken, so this
// function never waits for one lock while it has itself taken the other.
void D3DInterface::RemoveImage(Image* image) {
    {
        ScopedLock lock(mDeviceLock);
        if (mCurrentRenderTarget == image) {
            // The scene belongs to this image's surface.
            EndScene();
            mCurrentRenderTarget = nullptr;
        }
        // A later image at the same address must not show this one's cursor.
        auto cached = mCursorCache.find(image);
        if (cached != mCursorCache.end()) {
            if (cached->second) DestroyCursor(cached->second);
            mCursorCache.erase(cached);
        }
        if (mCursorImage == image) mCursorImage = nullptr;
    }
    ScopedLock lock(mImageSetLock);
    mImageSet.erase(image);
}

// Fonts and programs are guarded by the device lock, not by the image set lock, as Cleanup walks
// both sets while holding it. Adding a member twice has no effect.
void D3DInterface::AddSysFont(SysFont* font) {
    ScopedLock lock(mDeviceLock);
    mFontSet.insert(font);
}

void D3DInterface::RemoveSysFont(SysFont* font) {
    ScopedLock lock(mDeviceLock);
    mFontSet.erase(font);
}

void D3DInterface::AddShaderProgram(ShaderProgram* program) {
    ScopedLock lock(mDeviceLock);
    mProgramSet.insert(program);
}

void D3DInterface::RemoveShaderProgram(ShaderProgram* program) {
    ScopedLock lock(mDeviceLock);
    mProgramSet.erase(program);
    // A program made later at the same address must still be set by its first draw.
    if (mDrawStateCache.mShaderProgram == program) mDrawStateCache.mDrawMode = -1;
}

// Divides the alpha factor out of premultiplied pixels, rounding to nearest: 0x80402010 becomes
// 0x80804020, as (64 * 255 + 64) / 128 = 128. Alpha 0 is handled apart to avoid a division by
// zero, and 255 needs no change. Each pixel is read before its slot is written, so pixels and out
// may be the same buffer.
void ToStraightAlpha(const std::uint32_t* pixels, std::size_t count, std::uint32_t* out) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = pixels[i];
        const std::uint32_t a = p >> 24;
        if (a == 0) {
            out[i] = 0;
        } else if (a == 255) {
            out[i] = p;
        } else {
            // A channel larger than its alpha would come out above 255 and spill into the next
            // byte: 200 at alpha 128 gives 398, which is cut to 255.
            auto channel = [a](std::uint32_t c) {
                return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a);
            };
            out[i] =
                a << 24 | channel((p >> 16) & 0xFF) << 16 | channel((p >> 8) & 0xFF) << 8 | channel(p & 0xFF);
        }
    }
}

bool D3DInterface::SetCursorImage(Image* image, bool* software) {
    ScopedLock lock(mDeviceLock);
    // Setting the current image again costs nothing and presents nothing. For the same reason a
    // hot spot registered under its name afterwards is not noticed by this call.
    if (image == mCursorImage) {
        if (software) *software = mSoftwareCursor;
        return mSoftwareCursor;
    }
    mCursorImage = image;
    if (!image) {
        if (software) *software = mSoftwareCursor;
        mSoftwareCursor = false;
        return true;
    }
    // Image and drawer exclude each other: choosing an image drops the drawer, and SetCursorDrawer
    // drops the image when it gets a drawer.
    mCursorDrawer = nullptr;
    const auto hotSpot = gCursorHotSpots.find(image->mName);
    mSoftwareCursor = hotSpot == gCursorHotSpots.end();
    if (mSoftwareCursor) {
        mHotSpotX = image->mWidth / 2;
        mHotSpotY = image->mHeight / 2;
        if (software) *software = true;
        // A cursor drawn by the renderer appears only with a frame, so one is shown at once. The
        // system cursor below needs none.
        Present();
        return true;
    }
    mHotSpotX = hotSpot->second.x;
    mHotSpotY = hotSpot->second.y;
    if (software) *software = false;
    // Cursors are kept per image address, which is why RemoveImage must erase the entry. If making
    // one failed, the entry stays null and is tried again the next time the image is set.
    HCURSOR& cursor = mCursorCache[image];
    if (!cursor) cursor = MakeSystemCursor(image);
    ShowSystemCursor(cursor);
    return false;
}

// Builds a cursor from the image's pixels and the current mHotSpotX and mHotSpotY, so the caller
// must set those first. Returns null for an image without pixels or size, or when a GDI call
// fails. The caller owns the cursor; SetCursorImage keeps it in mCursorCache until RemoveImage or
// DestroyCursors destroys it.
HCURSOR D3DInterface::MakeSystemCursor(Image* image) {
    const std::uint32_t* bits = image->GetBits();
    if (!bits || image->mWidth <= 0 || image->mHeight <= 0) return nullptr;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = image->mWidth;
    header.bV5Height = image->mHeight; // bottom-up
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0xFF0000u;
    header.bV5GreenMask = 0xFF00u;
    header.bV5BlueMask = 0xFFu;
    header.bV5AlphaMask = 0xFF000000u;
    void* colorBits = nullptr;
    HBITMAP color = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                     &colorBits, nullptr, 0);
    HBITMAP mask = CreateBitmap(image->mWidth, image->mHeight, 1, 1, nullptr);
    HCURSOR cursor = nullptr;
    if (color && mask && colorBits) {
        // The image's first row is stored last, so the picture stands upright; system cursors
        // take straight alpha.
        for (int row = 0; row < image->mHeight; ++row) {
            // In an image 32 rows high, row 0 goes to row 31 of the bitmap. With 32 bits per pixel
            // the rows need no padding, so the width alone is the stride in both buffers.
            const std::uint32_t* from = bits + static_cast<std::ptrdiff_t>(row) * image->mWidth;
            std::uint32_t* to = static_cast<std::uint32_t*>(colorBits) +
                                static_cast<std::ptrdiff_t>(image->mHeight - 1 - row) * image->mWidth;
            if (image->mPremultiplied)
                ToStraightAlpha(from, static_cast<std::size_t>(image->mWidth), to);
            else
                std::copy(from, from + image->mWidth, to);
        }
        // FALSE asks for a cursor instead of an icon; only then are the hot spot fields used.
        ICONINFO info{FALSE, static_cast<DWORD>(mHotSpotX), static_cast<DWORD>(mHotSpotY), mask, color};
        cursor = reinterpret_cast<HCURSOR>(CreateIconIndirect(&info));
    }
    // CreateIconIndirect makes its own copies of the bitmaps, so both are deleted whether or not
    // it succeeded.
    if (color) DeleteObject(color);
    if (mask) DeleteObject(mask);
    return cursor;
}

// A null handle leaves the pointer as it is, because SetCursor with null would hide it.
void D3DInterface::ShowSystemCursor(HCURSOR cursor) {
    if (cursor) SetCursor(cursor);
}

void D3DInterface::DestroyCursors() {
    for (auto& entry : mCursorCache)
        if (entry.second) DestroyCursor(entry.second);
    mCursorCache.clear();
}

void D3DInterface::SetCursorDrawer(CursorDrawer drawer) {
    ScopedLock lock(mDeviceLock);
    mCursorDrawer = std::move(drawer);
    mSoftwareCursor = mCursorDrawer != nullptr;
    if (mCursorDrawer) mCursorImage = nullptr;
    Present();
}

// Takes no lock, so reporting mouse moves does not wait for a frame in progress. Nothing is
// redrawn here; a cursor drawn by the renderer moves with the next Present.
void D3DInterface::SetCursorPos(int x, int y) {
    mCursorX.store(x, std::memory_order_relaxed);
    mCursorY.store(y, std::memory_order_relaxed);
}

// Returns a new image that the caller owns, never null. Before Init or after Release there is no
// screen image, and the result has no contents. Copy mode takes the pixels over unblended, alpha
// included.
Image* D3DInterface::CaptureScreen() {
    ScopedLock lock(mDeviceLock);
    Image* image = new Image(false);
    if (!mScreenImage) return image;
    image->Create(mScreenImage->mWidth, mScreenImage->mHeight);
    DrawState copy;
    copy.mDrawMode = kDrawModeCopy;
    image->Blt(mScreenImage, 0.0f, 0.0f,
               FRect(0.0f, 0.0f, static_cast<float>(mScreenImage->mWidth),
                     static_cast<float>(mScreenImage->mHeight)),
               Color::White, &copy);
    return image;
}

// Makes the image's texture pieces on first use and has them built for the current device. Returns
// false for a null image, without a device or if the build fails, and the caller then has nothing
// to draw with.
bool D3DInterface::EnsureTextures(Image* image) {
    if (!image) return false;
    // Fonts build their images on the loading thread while the main thread draws.
    ScopedLock lock(mDeviceLock);
    if (!mDevice) return false;
    bool created = false;
    if (!image->mTexturePieces) {
        image->mTexturePieces = new TexturePieces();
        created = true;
    }
    const bool built = image->mTexturePieces->Build(image, mDevice, nullptr);
    // A purge requested earlier waits for a successful first build, so the pixels are not dropped
    // before textures hold the picture.
    if (created && built && image->mPurgePending) image->PurgeBits();
    return built;
}

// ---- Scene, draw state and scissor ----

bool D3DInterface::PreDraw() {
    // Answers whether drawing may go ahead, and opens the scene at the first draw after an
    // EndScene. Needs a device and a current target that has a surface.
    if (!mDevice || !mCurrentRenderTarget) return false;
    // Nothing is drawn into the screen while the window is minimised.
    if (mApp && mApp->IsMinimized() && mCurrentRenderTarget == mScreenImage) return false;
    // An open scene is taken to belong to the current target, and the target is not bound again.
    // Whoever changes mCurrentRenderTarget must therefore call EndScene first, as RemoveImage
    // does.
    if (mInScene) return true;
    IDirect3DSurface9* surface = mCurrentRenderTarget->mSurface;
    if (!surface || CheckD3DError("SetRenderTarget", mDevice->SetRenderTarget(0, surface))) return false;
    RenderTargetChanged();
    CheckD3DError("BeginScene", mDevice->BeginScene());
    mInScene = true;
    return true;
}

// Does nothing outside a scene, so Present, Cleanup, Release and RemoveImage can call it without
// checking.
void D3DInterface::EndScene() {
    if (!mInScene) return;
    if (mDevice) CheckD3DError("EndScene", mDevice->EndScene());
    mInScene = false;
    mErrorDetail.clear();
}

// Brings blending, culling, view transform and shader in line with a draw state, or with the
// default one if state is null. The image matters only for its kind of alpha: in normal mode a
// source that is not premultiplied gets the straight blend.
void D3DInterface::SetupDrawMode(const Image* image, const DrawState* state) {
    static const DrawState kDefault;
    if (!state) state = &kDefault;
    int mode = state->mDrawMode;
    if (image && !image->mPremultiplied && mode == kDrawModeNormal) mode = kDrawModeNormalStraight;
    const DrawState& cache = mDrawStateCache;
    // The matrices are compared only when both states have one. Without a transform the cached
    // matrix may be out of date, and that does no harm.
    const bool sameTransform = cache.mHasTransform == state->mHasTransform &&
                               (!state->mHasTransform || cache.mTransform.Equals(state->mTransform));
    // The last test is needed for straight images. If the cache and the state both say normal, the
    // first four tests pass, yet a straight image needs other blend factors; mode then differs
    // from the state's and the states are sent.
    if (cache.mDrawMode == state->mDrawMode && cache.mCull == state->mCull &&
        cache.mShaderProgram == state->mShaderProgram && sameTransform && mode == state->mDrawMode)
        return;
    if (!sameTransform) {
        const D3DMATRIX view = state->mHasTransform ? Transposed(state->mTransform) : IdentityMatrix();
        CheckD3DError("SetTransform", mDevice->SetTransform(D3DTS_VIEW, &view));
    }
    mDrawStateCache.mDrawMode = mode;
    mDrawStateCache.mCull = state->mCull;
    mDrawStateCache.mShaderProgram = state->mShaderProgram;
    mDrawStateCache.mHasTransform = state->mHasTransform;
    if (state->mHasTransform) mDrawStateCache.mTransform = state->mTransform;

    // These four are set for every mode before the switch, whose cases change only what differs.
    // Otherwise the reversed subtraction of one draw or the disabled blending of a copy would
    // carry over to the next.
    SetState(mDevice, D3DRS_ALPHABLENDENABLE, TRUE);
    SetState(mDevice, D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
    SetState(mDevice, D3DRS_BLENDOP, D3DBLENDOP_ADD);
    SetState(mDevice, D3DRS_CULLMODE, state->mCull ? D3DCULL_CW : D3DCULL_NONE);
    switch (mode) {
    case kDrawModeNormal:
    // Shapes and text drawn while a shader mode is selected blend like normal drawing, not
    // with whatever the previous draw left.
    case kDrawModeOverlay:
    case kDrawModeSoftLight:
        // Premultiplied blending: the source is added as it is, and the target keeps the share
        // that the source's alpha leaves. Half-transparent white (128 at alpha 128) over 100 gives
        // 128 + 100 * 127 / 255, about 178.
        SetState(mDevice, D3DRS_SRCBLEND, D3DBLEND_ONE);
        SetState(mDevice, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        break;
    case kDrawModeAdditive:
        SetState(mDevice, D3DRS_SRCBLEND, D3DBLEND_ONE);
        SetState(mDevice, D3DRS_DESTBLEND, D3DBLEND_ONE);
        break;
    case kDrawModeSubtractive:
        SetState(mDevice, D3DRS_SRCBLEND, D3DBLEND_ONE);
        SetState(mDevice, D3DRS_DESTBLEND, D3DBLEND_ONE);
        // Reversed subtraction computes target minus source; the plain one would take the target
        // from the source.
        SetState(mDevice, D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT);
        break;
    // Multiply keeps the states of normal drawing for straight sources, the look the
    // content was made with.
    case kDrawModeMultiply:
    case kDrawModeNormalStraight:
        // Colour is multiplied by the source's alpha here, but the alpha channel uses a factor of
        // one. With the colour's factor, alpha 0.5 drawn on an empty target would be squared to
        // 0.25 instead of staying 0.5.
        SetState(mDevice, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        SetState(mDevice, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        SetState(mDevice, D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
        SetState(mDevice, D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);
        SetState(mDevice, D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
        SetState(mDevice, D3DRS_DESTBLENDALPHA, D3DBLEND_INVSRCALPHA);
        break;
    case kDrawModeCopy:
        // With blending off the source replaces the target, including its alpha.
        SetState(mDevice, D3DRS_ALPHABLENDENABLE, FALSE);
        break;
    default:
        break;
    }
    // Without shader support the state's program is ignored, and overlay and soft light look like
    // normal drawing. Otherwise a state without a program must switch off the one left by an
    // earlier draw.
    if (gShadersSupported) {
        if (state->mShaderProgram)
            state->mShaderProgram->Activate();
        else
            ShaderProgram::Deactivate();
    }
}

// Limits drawing to clip, or lifts the limit if it is null. A clip that covers exactly the current
// target is treated as null, which saves the device calls.
void D3DInterface::SetScissor(const FRect* clip) {
    const Image* target = mCurrentRenderTarget;
    if (clip && target && clip->x == 0.0f && clip->y == 0.0f &&
        clip->width == static_cast<float>(target->mWidth) &&
        clip->height == static_cast<float>(target->mHeight))
        clip = nullptr;
    if (!mScissorOn && !clip) return;
    // Skips the calls when the test is on with this very rectangle. After it has been off, the
    // rectangle is sent again, even if it is the same one.
    if (mScissorOn && clip && mScissorKnown && clip->Equals(mScissorRect)) return;
    mScissorOn = clip != nullptr;
    CheckD3DError("Set Scissor Test",
                  mDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, mScissorOn ? TRUE : FALSE));
    if (!clip) return;
    mScissorRect = *clip;
    mScissorKnown = true;
    // The far edges are truncated after adding, not the size by itself: x = 10.6 with width 5.6
    // gives 10 to 16, while truncating both parts would end at 15. Clips that share an edge thus
    // meet without a gap.
    const RECT rect{Truncated(clip->x), Truncated(clip->y), Truncated(clip->x + clip->width),
                    Truncated(clip->y + clip->height)};
    CheckD3DError("SetScissorRect", mDevice->SetScissorRect(&rect));
}
