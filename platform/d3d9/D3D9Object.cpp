/*
 * Answers a program's questions about the display adapters from a table filled once in the
 * constructor, so the answers hold for the object's life. The queries check the adapter index
 * before using it, and then the device type and formats where they matter. CreateDevice makes the
 * same first checks and hands the rest to D3D9Device, passing this object along.
 */
#include "platform/d3d9/D3D9Object.h"

#include "platform/d3d9/D3D9Device.h"
#include "platform/d3d9/D3D9Settings.h"

#include <SDL.h>
#include <algorithm>
#include <new>

namespace {

bool Contains(const std::vector<D3DFORMAT>& formats, D3DFORMAT format) {
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

} // namespace

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    // The caller owns the one reference the object starts with.
    return new (std::nothrow) D3D9Object;
}

D3D9Object::D3D9Object() {
    // Display modes come from SDL; without a video driver the default adapter stands in.
    mVideoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    // Asked after the video start, as SDL lists displays only while its video subsystem runs.
    mAdapters = D3D9Settings::Adapters();
}

D3D9Object::~D3D9Object() {
    // SDL counts starts of a subsystem, so a quit without a successful start of our own would take
    // away someone else's.
    if (mVideoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

ULONG D3D9Object::Release() {
    // Kept in a local: the members are gone after the delete, and another thread may drop the last
    // reference once ours is given up.
    const ULONG left = --mRefs;
    if (left == 0) delete this;
    return left;
}

HRESULT D3D9Object::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (adapter >= mAdapters.size() || !mode) return D3DERR_INVALIDCALL;
    if (mAdapters[adapter].currentModeFails) return D3DERR_NOTAVAILABLE;
    *mode = mAdapters[adapter].currentMode;
    return D3D_OK;
}

UINT D3D9Object::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
    // Other formats count no modes, in step with EnumAdapterModes, which refuses them: with 3
    // modes, indices 0 to 2 succeed and 3 is an invalid call.
    if (adapter >= mAdapters.size() || format != D3DFMT_X8R8G8B8) return 0;
    return static_cast<UINT>(mAdapters[adapter].modes.size());
}

HRESULT D3D9Object::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) {
    if (adapter >= mAdapters.size() || !out) return D3DERR_INVALIDCALL;
    if (format != D3DFMT_X8R8G8B8) return D3DERR_NOTAVAILABLE;
    if (mode >= mAdapters[adapter].modes.size()) return D3DERR_INVALIDCALL;
    *out = mAdapters[adapter].modes[mode];
    return D3D_OK;
}

HRESULT D3D9Object::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                    D3DFORMAT backBufferFormat, BOOL windowed) {
    if (adapter >= mAdapters.size()) return D3DERR_INVALIDCALL;
    const D3D9Adapter& a = mAdapters[adapter];
    if (type != D3DDEVTYPE_HAL || !Contains(a.displayFormats, displayFormat)) return D3DERR_NOTAVAILABLE;
    // A window shares the desktop's format, while full screen may take any listed one. With the
    // current mode unreadable there is nothing to compare.
    if (windowed && !a.currentModeFails && displayFormat != a.currentMode.Format) return D3DERR_NOTAVAILABLE;
    // The one mismatch allowed is an alpha back buffer on an X8R8G8B8 display.
    const bool alphaBack = backBufferFormat == D3DFMT_A8R8G8B8 && displayFormat == D3DFMT_X8R8G8B8 &&
                           Contains(a.resourceFormats, D3DFMT_A8R8G8B8);
    if (backBufferFormat != displayFormat && !alphaBack) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT D3D9Object::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
    if (adapter >= mAdapters.size()) return D3DERR_INVALIDCALL;
    const D3D9Adapter& a = mAdapters[adapter];
    if (type != D3DDEVTYPE_HAL || !Contains(a.displayFormats, adapterFormat)) return D3DERR_NOTAVAILABLE;
    if (resourceType != D3DRTYPE_SURFACE && resourceType != D3DRTYPE_TEXTURE) return D3DERR_NOTAVAILABLE;
    // Zero or the render target bit alone passes; any other bit survives the mask and is refused.
    if ((usage & ~D3DUSAGE_RENDERTARGET) != 0) return D3DERR_NOTAVAILABLE;
    return Contains(a.resourceFormats, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT D3D9Object::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
    if (adapter >= mAdapters.size() || !caps) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    *caps = mAdapters[adapter].caps;
    return D3D_OK;
}

HRESULT D3D9Object::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) {
    // Cleared before the other checks, so that their failures leave the caller a null device.
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter >= mAdapters.size() || !parameters) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    return D3D9Device::Create(this, adapter, focusWindow, behaviorFlags, parameters, device);
}
