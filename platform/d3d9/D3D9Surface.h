#pragma once
// A surface of the software device: 32-bit pixels in memory, rows of exactly width
// pixels (pitch = width * 4 bytes), filled with 0 when made. X8R8G8B8 surfaces always hold
// 0xFF in their unused byte, so their pixels read as opaque.

#include "platform/LargeBlocks.h"
#include "platform/d3d9/D3D9Core.h"
#include "platform/d3d9/d3d9.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

class D3D9Surface final : public IDirect3DSurface9 {
public:
    // Null with *result set when the memory cannot be had. container: a texture whose
    // reference count the surface shares (its level), or null.
    static D3D9Surface* Create(std::shared_ptr<D3D9Core> core, UINT width, UINT height, D3DFORMAT format,
                               DWORD usage, D3DPOOL pool, IUnknown* container, HRESULT* result);
    // Ours, or null.
    static D3D9Surface* From(IDirect3DSurface9* surface);

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    // For the device, under the core's lock.
    std::uint32_t* Bits() const { return mBits.get(); }
    std::uint32_t* Row(int y) const { return mBits.get() + static_cast<std::size_t>(y) * mWidth; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    D3DFORMAT Format() const { return mFormat; }
    DWORD Usage() const { return mUsage; }
    D3DPOOL Pool() const { return mPool; }
    bool IsLocked() const { return mLocked; }
    bool IsRenderTarget() const { return (mUsage & D3DUSAGE_RENDERTARGET) != 0; }
    bool IsOpaqueFormat() const { return mFormat == D3DFMT_X8R8G8B8; }
    const std::shared_ptr<D3D9Core>& Core() const { return mCore; }

    // Every pixel has alpha 255 (found out on first asking after a change).
    bool IsOpaque() const;
    // The pixels are about to change or have changed. Never while queued draws that read
    // the surface are being made: those are made first.
    void Written() {
        mOpaque = Opacity::Unknown;
        mPairsMade.store(false, std::memory_order_relaxed);
    }
    // The pixels as D3D9Spans::MakeRowPairs lays them out, made on first asking after a
    // change by whichever thread making queued draws asks first; null where the surface
    // does not fit D3D9Spans::RowPairsFit.
    const std::uint64_t* RowPairs() const;

    // The renderer's marks: queued work of its queue `epoch` reads or writes the surface;
    // the queue holds a reference to it.
    void MarkQueued(std::uint64_t epoch, bool write) { (write ? mQueuedWrite : mQueuedRead) = epoch; }
    bool QueuedRead(std::uint64_t epoch) const { return mQueuedRead == epoch; }
    bool QueuedWrite(std::uint64_t epoch) const { return mQueuedWrite == epoch; }
    bool QueuedBy(std::uint64_t epoch) const { return mQueuedRead == epoch || mQueuedWrite == epoch; }
    bool HeldBy(std::uint64_t epoch) const { return mHeld == epoch; }
    void MarkHeld(std::uint64_t epoch) { mHeld = epoch; }

    // For the texture that owns its level.
    void Destroy() { delete this; }

    struct FreeBits {
        void operator()(std::uint32_t* bits) const { LargeBlocks::Free(bits); }
    };

private:
    D3D9Surface() = default;
    ~D3D9Surface() override;

    std::shared_ptr<D3D9Core> mCore;
    IUnknown* mContainer = nullptr; // not owned; shares its count
    std::atomic<ULONG> mRefs{1};
    std::unique_ptr<std::uint32_t[], FreeBits> mBits;
    int mWidth = 0;
    int mHeight = 0;
    D3DFORMAT mFormat = D3DFMT_UNKNOWN;
    DWORD mUsage = 0;
    D3DPOOL mPool = D3DPOOL_DEFAULT;
    bool mLocked = false;
    bool mLockedReadOnly = false;
    RECT mLockedRect{};
    enum class Opacity : std::uint8_t { Unknown, Opaque, Translucent };
    mutable Opacity mOpaque = Opacity::Unknown;
    std::uint64_t mQueuedRead = 0;
    std::uint64_t mQueuedWrite = 0;
    std::uint64_t mHeld = 0;
    mutable std::mutex mPairsMutex;
    mutable std::vector<std::uint64_t> mPairs;
    mutable std::atomic<bool> mPairsMade{false};
};
