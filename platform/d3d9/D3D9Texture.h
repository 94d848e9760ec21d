/*
 * Declares the texture the device hands out, which owns its level and answers for the device and
 * pixels through it.
 */
#pragma once
// A texture of one level; the level is a D3D9Surface that shares the texture's count.

#include "platform/d3d9/D3D9Surface.h"
#include "platform/d3d9/d3d9.h"

#include <atomic>
#include <memory>

class D3D9Texture final : public IDirect3DTexture9 {
public:
    // Returns a texture with one reference, the caller's, or null with *result set to the failure.
    static D3D9Texture* Create(std::shared_ptr<D3D9Core> core, UINT width, UINT height, DWORD usage,
                               D3DFORMAT format, D3DPOOL pool, HRESULT* result);
    static D3D9Texture* From(IDirect3DBaseTexture9* texture);

    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override;
    // The texture keeps no core of its own; the level has it.
    HRESULT GetDevice(IDirect3DDevice9** device) override { return mLevel->GetDevice(device); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return 1; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    D3D9Surface* Level() const { return mLevel; }

private:
    D3D9Texture() = default;
    ~D3D9Texture() override;

    std::atomic<ULONG> mRefs{1};
    // Never null once Create has succeeded, so the methods use it unchecked.
    D3D9Surface* mLevel = nullptr; // owned
};
