/*
 * Holds a surface's pixels in one heap block and keeps two facts derived from them, whether all
 * are opaque and their row pairs, which are worked out on demand and dropped by Written(). A
 * caller reaches the pixels between LockRect and UnlockRect; the first has queued drawing done
 * beforehand, the second drops the derived facts and restores opaque alpha. Locking state is
 * guarded by the core's mutex, while the row pairs have a mutex of their own.
 */
#include "platform/d3d9/D3D9Surface.h"

#include "platform/d3d9/D3D9Renderer.h"
#include "platform/d3d9/D3D9Spans.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <typeinfo>

D3D9Surface* D3D9Surface::Create(std::shared_ptr<D3D9Core> core, UINT width, UINT height, D3DFORMAT format,
                                 DWORD usage, D3DPOOL pool, IUnknown* container, HRESULT* result) {
    const std::size_t count = static_cast<std::size_t>(width) * height;
    // The block is owned here until it moves into the surface, so the early return below frees it
    // when only the object could not be allocated.
    std::unique_ptr<std::uint32_t[], D3D9Surface::FreeBits> bits(
        static_cast<std::uint32_t*>(LargeBlocks::Allocate(count * sizeof(std::uint32_t))));
    D3D9Surface* surface = bits ? new (std::nothrow) D3D9Surface : nullptr;
    if (!surface) {
        *result = E_OUTOFMEMORY;
        return nullptr;
    }
    const std::uint32_t fill = format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
    // The spans' fill stores many pixels at a time: the compiler's loop stored one, a few
    // milliseconds for a screen-sized target made within a frame.
    for (std::size_t done = 0; done < count;) {
        // FillSpan takes an int count, so the fill goes in pieces of at most 2^30 pixels.
        const int n = static_cast<int>(std::min<std::size_t>(count - done, 1u << 30));
        D3D9Spans::FillSpan(bits.get() + done, fill, n);
        done += static_cast<std::size_t>(n);
    }
    surface->mCore = std::move(core);
    surface->mContainer = container;
    surface->mBits = std::move(bits);
    surface->mWidth = static_cast<int>(width);
    surface->mHeight = static_cast<int>(height);
    surface->mFormat = format;
    surface->mUsage = usage;
    surface->mPool = pool;
    *result = D3D_OK;
    return surface;
}

D3D9Surface::~D3D9Surface() {
    // Balances the increment of LockRect when a surface goes away while still locked.
    if (mLocked) --mCore->lockedSurfaces;
}

// As D3D9Texture::From: the class is final.
D3D9Surface* D3D9Surface::From(IDirect3DSurface9* surface) {
    return surface && typeid(*surface) == typeid(D3D9Surface) ? static_cast<D3D9Surface*>(surface) : nullptr;
}

ULONG D3D9Surface::AddRef() {
    // With a container mRefs stays at 1 and is never consulted: the texture's count decides, and
    // its destructor ends the surface through Destroy().
    if (mContainer) return mContainer->AddRef();
    return ++mRefs;
}

ULONG D3D9Surface::Release() {
    if (mContainer) return mContainer->Release();
    // The result is kept in a local because the members are gone after the delete.
    const ULONG left = --mRefs;
    if (left == 0) delete this;
    return left;
}

HRESULT D3D9Surface::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    std::lock_guard<D3D9Mutex> lock(mCore->mutex);
    *device = mCore->device;
    if (!*device) return D3DERR_INVALIDCALL;
    (*device)->AddRef();
    return D3D_OK;
}

HRESULT D3D9Surface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Format = mFormat;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = mUsage;
    desc->Pool = mPool;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->MultiSampleQuality = 0;
    desc->Width = static_cast<UINT>(mWidth);
    desc->Height = static_cast<UINT>(mHeight);
    return D3D_OK;
}

// Every kind of surface can be locked, render targets included: the memory is ours.
// Discarding keeps the contents. Flags other than these two are ignored.
HRESULT D3D9Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (!locked) return D3DERR_INVALIDCALL;
    std::lock_guard<D3D9Mutex> lock(mCore->mutex);
    if (mLocked) return D3DERR_INVALIDCALL;
    // Queued draws and fills of this surface happen first.
    if (mCore->renderer) mCore->renderer->BeforeAccess(*this);
    RECT area{0, 0, mWidth, mHeight};
    if (rect) {
        // Right and bottom are exclusive and empty rectangles are refused. Nothing has been marked
        // locked yet, so a refused call needs no UnlockRect.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            rect->right > mWidth || rect->bottom > mHeight)
            return D3DERR_INVALIDCALL;
        area = *rect;
    }
    mLocked = true;
    ++mCore->lockedSurfaces;
    mLockedReadOnly = (flags & D3DLOCK_READONLY) != 0;
    mLockedRect = area;
    // The pitch is that of the whole surface even for a partial lock. With a width of 100 and a
    // rectangle at left 10, top 2, pBits points at pixel 210 and the next row starts 400 bytes on.
    locked->Pitch = mWidth * 4;
    locked->pBits = Row(area.top) + area.left;
    return D3D_OK;
}

HRESULT D3D9Surface::UnlockRect() {
    std::lock_guard<D3D9Mutex> lock(mCore->mutex);
    if (!mLocked) return D3DERR_INVALIDCALL;
    mLocked = false;
    --mCore->lockedSurfaces;
    // A read-only lock keeps the known opacity and the row pairs, sparing a new scan of the
    // pixels.
    if (!mLockedReadOnly) Written();
    // A caller may have written the unused byte of an opaque format.
    if (mFormat == D3DFMT_X8R8G8B8 && !mLockedReadOnly) {
        // Only the locked rectangle is gone over, since pixels outside it already hold 0xFF in
        // their top byte.
        for (LONG y = mLockedRect.top; y < mLockedRect.bottom; ++y) {
            std::uint32_t* p = Row(y);
            for (LONG x = mLockedRect.left; x < mLockedRect.right; ++x)
                p[x] |= 0xFF000000u;
        }
    }
    return D3D_OK;
}

const std::uint64_t* D3D9Surface::RowPairs() const {
    const D3D9TextureView view{mBits.get(), mWidth, mHeight, mWidth};
    if (!D3D9Spans::RowPairsFit(view)) return nullptr;
    // Once the pairs are made, callers pass with this one load: the acquire pairs with the release
    // store below, so a thread that sees true also sees the filled vector. Threads that see false
    // queue on the mutex and look again, so only the first of them builds.
    if (!mPairsMade.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(mPairsMutex);
        if (!mPairsMade.load(std::memory_order_relaxed)) {
            D3D9Spans::MakeRowPairs(view, mPairs);
            mPairsMade.store(true, std::memory_order_release);
        }
    }
    return mPairs.data();
}

bool D3D9Surface::IsOpaque() const {
    if (mFormat == D3DFMT_X8R8G8B8) return true;
    if (mOpaque == Opacity::Unknown) {
        const std::uint32_t* p = mBits.get();
        // Alpha is the top byte, so one unsigned comparison tests it whatever the colour:
        // 0xFF000000 passes, 0xFEFFFFFF does not. The scan stops at the first translucent pixel.
        const bool opaque = std::all_of(p, p + static_cast<std::size_t>(mWidth) * mHeight,
                                        [](std::uint32_t c) { return c >= 0xFF000000u; });
        mOpaque = opaque ? Opacity::Opaque : Opacity::Translucent;
    }
    return mOpaque == Opacity::Opaque;
}
