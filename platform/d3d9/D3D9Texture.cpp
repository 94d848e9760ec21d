/*
 * Wraps a single surface as a texture: creation builds the pair, and level calls are passed on to
 * the surface once the level is known to be 0. The texture holds the only count, so both live and
 * die together.
 */
#include "platform/d3d9/D3D9Texture.h"

#include <new>
#include <typeinfo>

D3D9Texture* D3D9Texture::Create(std::shared_ptr<D3D9Core> core, UINT width, UINT height, DWORD usage,
                                 D3DFORMAT format, D3DPOOL pool, HRESULT* result) {
    D3D9Texture* texture = new (std::nothrow) D3D9Texture;
    if (!texture) {
        *result = E_OUTOFMEMORY;
        return nullptr;
    }
    texture->mLevel =
        D3D9Surface::Create(std::move(core), width, height, format, usage, pool, texture, result);
    // The surface's Create has already set *result, and the destructor copes with the null level.
    if (!texture->mLevel) {
        delete texture;
        return nullptr;
    }
    return texture;
}

// Every texture of a draw is looked up: the class is final, so comparing the exact type
// answers what a dynamic_cast would at a fraction of its cost.
D3D9Texture* D3D9Texture::From(IDirect3DBaseTexture9* texture) {
    return texture && typeid(*texture) == typeid(D3D9Texture) ? static_cast<D3D9Texture*>(texture) : nullptr;
}

D3D9Texture::~D3D9Texture() {
    // Destroy rather than Release, which the surface would send back to this texture's count.
    if (mLevel) mLevel->Destroy();
}

ULONG D3D9Texture::Release() {
    const ULONG left = --mRefs;
    if (left == 0) delete this;
    return left;
}

HRESULT D3D9Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level != 0) return D3DERR_INVALIDCALL;
    return mLevel->GetDesc(desc);
}

HRESULT D3D9Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (level != 0 || !surface) return D3DERR_INVALIDCALL;
    // Counting the texture is enough, as the surface's own Release comes back to it.
    AddRef();
    *surface = mLevel;
    return D3D_OK;
}

HRESULT D3D9Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (level != 0) return D3DERR_INVALIDCALL;
    return mLevel->LockRect(locked, rect, flags);
}

HRESULT D3D9Texture::UnlockRect(UINT level) {
    if (level != 0) return D3DERR_INVALIDCALL;
    return mLevel->UnlockRect();
}
