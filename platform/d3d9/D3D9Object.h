/*
 * Holds the adapter table behind the IDirect3D9 calls and a reference count that decides when the
 * object goes.
 */
#pragma once
// The Direct3D object: the adapters (from SDL's displays or the model tests set) and the
// device factory.

#include "platform/d3d9/D3D9Control.h"
#include "platform/d3d9/d3d9.h"

#include <atomic>
#include <vector>

class D3D9Object final : public IDirect3D9 {
public:
    D3D9Object();

    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override;
    UINT GetAdapterCount() override { return static_cast<UINT>(mAdapters.size()); }
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                            D3DFORMAT backBufferFormat, BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override;

    // Unlike the interface calls this checks no range: adapter must be below GetAdapterCount().
    // The reference lasts as long as this object, since the table is not changed after
    // construction.
    const D3D9Adapter& Adapter(UINT adapter) const { return mAdapters[adapter]; }

private:
    // Private, so that outside code ends the object through Release, which needs it to have come
    // from new.
    ~D3D9Object() override;

    // Atomic, so that threads may add and release references at once without losing a count.
    std::atomic<ULONG> mRefs{1};
    bool mVideoStarted = false; // this object started SDL's video subsystem
    std::vector<D3D9Adapter> mAdapters;
};
