/*
 * Keeps an image's pixels in system memory, on a device surface or in texture pieces, and moves
 * them between these as they are needed. The drawing slots go through DrawInto, which prepares the
 * source textures, makes this image the render target, runs one renderer call and then frees the
 * memory copy, now out of date. GetBits brings the pixels back on demand; code that writes through
 * its pointer must call BitsChanged afterwards, so that the version moves on and the old surface
 * goes. Device work runs under the renderer's lock, which nested calls take again.
 */
#include "graphics/Image.h"

#include "base/CriticalSection.h"
#include "base/Matrix4.h"
#include "base/Utilities.h"
#include "graphics/D3DInterface.h"
#include "graphics/GraphicsHost.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "graphics/ImagePrefetch.h"
#include "graphics/ShaderProgram.h"
#include "graphics/TexturePieces.h"
#include "platform/LargeBlocks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Callers hand the result straight to ScopedLock, so an image without a renderer passes null
// there.
CriticalSection* DeviceLockOf(D3DInterface* renderer) {
    return renderer ? &renderer->mDeviceLock : nullptr;
}

// Scales the colour channels by alpha / 255, rounding down. For 0x80FF4000 alpha is 128: red 255
// becomes 128, green 64 becomes 32 (8192 / 255), blue stays 0, giving 0x80802000.
std::uint32_t Premultiply(std::uint32_t p) {
    if (p >= 0xFF000000u) return p;
    // Alpha 0 gives a zero word: whatever colour the transparent pixel carried is lost.
    if (p <= 0x00FFFFFFu) return 0;
    const std::uint32_t a = p >> 24;
    return a << 24 | (((p >> 16) & 0xFF) * a / 255) << 16 | (((p >> 8) & 0xFF) * a / 255) << 8 |
           ((p & 0xFF) * a / 255);
}

// Row-vector matrices as the device takes them.
D3DMATRIX Product(const D3DMATRIX& a, const D3DMATRIX& b) {
    // With row vectors the left factor acts first, so Product(move, frustum) moves a point and
    // then projects it.
    D3DMATRIX out{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[i][k] * b.m[k][j];
            out.m[i][j] = sum;
        }
    return out;
}

// The projection of a render target of width x height pixels whose surface is
// surfaceWidth x surfaceHeight: after a move of (-width / 2, -height / 2, 2 * width), an
// off-centre left-handed perspective frustum maps one unit at z = 0 to one pixel with y growing
// downwards, while z offsets get perspective.
D3DMATRIX RenderTargetProjection(float width, float height, float surfaceWidth, float surfaceHeight) {
    D3DMATRIX move{};
    move._11 = move._22 = move._33 = move._44 = 1.0f;
    move._41 = -width / 2.0f;
    move._42 = -height / 2.0f;
    // Puts the plane z = 0 at depth 2 * width. The frustum is width / 2 wide at depth 1 when
    // measured in units of width, so at this depth the image spans its full width in units.
    move._43 = 2.0f * width;
    const float left = -0.25f;
    // Right and bottom reach past the image when the surface is larger. For width 800 on a 1024
    // surface, right is 0.39 and left -0.25; x = 800 then lands at 0.5625 in clip space, which is
    // pixel 800 of 1024.
    const float right = 0.25f * (2.0f * surfaceWidth - width) / width;
    const float bottom = 0.25f * (2.0f * surfaceHeight - height) / width;
    // Top is negative and bottom positive, which makes _22 negative and so turns y to grow
    // downwards. Both divide by width, not height, to keep the pixels square.
    const float top = -0.25f * height / width;
    const float zNear = 1.0f;
    const float zFar = 100.0f * width;
    D3DMATRIX frustum{};
    frustum._11 = 2.0f * zNear / (right - left);
    frustum._22 = 2.0f * zNear / (top - bottom);
    frustum._31 = (left + right) / (left - right);
    frustum._32 = (top + bottom) / (bottom - top);
    frustum._33 = zFar / (zFar - zNear);
    frustum._34 = 1.0f;
    frustum._43 = zNear * zFar / (zNear - zFar);
    return Product(move, frustum);
}

const DrawState& StateOf(const DrawState* state) {
    // One shared default state stands in for null, so BltF can read mHasTransform without a test
    // of its own.
    static const DrawState kDefault;
    return state ? *state : kDefault;
}

} // namespace

// Takes the renderer the host has at this moment; while it is null the drawing slots do nothing
// and no surface can be made. mSurfaceFormat is computed from mRenderer, so mRenderer has to be
// declared before it: members are initialised in declaration order.
Image::Image(bool renderTarget)
    : mRenderer(gGraphicsHost ? gGraphicsHost->GetRenderer() : nullptr),
      mSurfaceFormat(mRenderer ? mRenderer->mSurfaceFormat : D3DFMT_A8R8G8B8), mRenderTarget(renderTarget) {
    if (renderTarget) {
        mFlags = kImageFlagMinimalSubdivision | kImageFlagNoReadBack;
        // While such an image has a surface, GetBits returns null instead of reading it back;
        // SaveDevicePixels is the way to its pixels.
        mSurfaceOnly = true;
    }
    if (gGraphicsHost) gGraphicsHost->AddImage(this);
    if (mRenderer) mRenderer->AddImage(this);
}

// Undoes the constructor's registrations in reverse order. The surface and textures go under the
// device lock, and DropSurface also clears the renderer's current target if it is this image, so
// no pointer to a dead image stays there. The host is told after the lock is released.
Image::~Image() {
    {
        ScopedLock lock(DeviceLockOf(mRenderer));
        if (mRenderer) mRenderer->RemoveImage(this);
        // The pixels go with the image: nothing is read back.
        DropSurface();
        delete mTexturePieces;
        mTexturePieces = nullptr;
    }
    if (gGraphicsHost) gGraphicsHost->RemoveImage(this);
    FreeBits();
}

// Replaces the block with one of width * height pixels plus a closing sentinel word: a 4 x 3 image
// takes 13 words with the sentinel at index 12. The pixels are left unset for the caller to fill.
// An empty image still gets a block of one word, so mBits is not null afterwards.
void Image::AllocateBits() {
    const std::size_t count = static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight);
    LargeBlocks::Free(mBits);
    // As ImageData allocates the blocks an image may take over.
    mBits = static_cast<std::uint32_t*>(LargeBlocks::Allocate((count + 1) * sizeof(std::uint32_t)));
    if (!mBits) throw std::bad_alloc();
    mBits[count] = kImageSentinel;
}

// The null matters as much as the release: it tells the other methods that the pixels have to come
// from the surface, the textures or the run-length cels.
void Image::FreeBits() {
    LargeBlocks::Free(mBits);
    mBits = nullptr;
}

// Gives up the surface without saving its pixels; ReleaseSurface is the variant that reads them
// back first. Callers hold the device lock.
void Image::DropSurface() {
    if (mRenderer && mRenderer->mCurrentRenderTarget == this) {
        // The device renders into this surface: a later SetAsRenderTarget must set the new one.
        mRenderer->EndScene();
        mRenderer->mCurrentRenderTarget = nullptr;
    }
    if (mSurface) mSurface->Release();
    mSurface = nullptr;
    mExternalSurface = false;
}

// Leaves an image of the new size with no pixels in memory, counting negative sizes as 0. The
// first GetBits or CreateSurface provides the storage.
void Image::Create(int width, int height) {
    ScopedLock lock(DeviceLockOf(mRenderer));
    FreeBits();
    mRunLengthCels.clear();
    // The old pixels are not wanted, so surface and textures go without a read-back (which would
    // copy an old-size surface into the new-size image).
    DropSurface();
    FreeTexturePieces();
    // The drawing this flag stood for went with the old surface.
    mDrawnInto = false;
    mWidth = std::max(width, 0);
    mHeight = std::max(height, 0);
    BitsChanged();
}

// Copies width * height words from source; note that height comes first. A null source, or the
// image's own block, changes nothing. The block is reused when the size is unchanged.
void Image::SetBits(int height, int width, const std::uint32_t* source, bool premultiply) {
    if (!source || source == mBits) return;
    ScopedLock lock(DeviceLockOf(mRenderer));
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width != mWidth || height != mHeight || !mBits) {
        mWidth = width;
        mHeight = height;
        AllocateBits();
    }
    // Records whether the stored words are premultiplied; CopyImagePixels passes the flag on with
    // the pixels.
    mPremultiplied = premultiply;
    const std::size_t count = static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight);
    if (premultiply)
        for (std::size_t i = 0; i < count; ++i)
            mBits[i] = Premultiply(source[i]);
    else
        std::memcpy(mBits, source, count * 4);
    mBits[count] = kImageSentinel;
    FinishSetBits();
}

// Takes over the decoder's block instead of copying it, and premultiplies in place. The block must
// come from LargeBlocks, since FreeBits returns it there, and must have room for one word after
// the pixels, where the sentinel goes. Data without pixels leaves the image as it was.
void Image::TakeBits(ImageData& data, bool premultiply) {
    if (!data.Bits()) return;
    ScopedLock lock(DeviceLockOf(mRenderer));
    FreeBits();
    mWidth = data.Width();
    mHeight = data.Height();
    mBits = data.ReleaseBits();
    mPremultiplied = premultiply;
    const std::size_t count = static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight);
    if (premultiply)
        for (std::size_t i = 0; i < count; ++i)
            mBits[i] = Premultiply(mBits[i]);
    mBits[count] = kImageSentinel;
    FinishSetBits();
}

// Last step of SetBits and TakeBits. With the run-length flag it encodes the pixels cel by cel as
// a mix of pixel words and counts of transparent pixels: five transparent pixels, one 0xFF102030
// and two transparent ones become 5, 0xFF102030, 2. The cel grid and the flags must therefore be
// set before the pixels.
void Image::FinishSetBits() {
    // Old cels go even when the flag is off: GetBits takes a filled list to mean that the pixels
    // exist only in encoded form.
    mRunLengthCels.clear();
    if ((mFlags & kImageFlagRunLengthCels) != 0) {
        const int cels = std::max(mColumns, 1) * std::max(mRows, 1);
        mRunLengthCels.resize(static_cast<std::size_t>(cels));
        for (int cel = 0; cel < cels; ++cel) {
            const Rect rect = GetCelRect(cel);
            std::vector<std::uint32_t>& words = mRunLengthCels[static_cast<std::size_t>(cel)].mWords;
            // Set outside the row loop, so a transparent run carries on from the end of one row
            // into the next but stops at the end of the cel.
            std::uint32_t pending = 0;
            for (int row = 0; row < rect.height; ++row) {
                const std::uint32_t* line = mBits + static_cast<std::size_t>(rect.y + row) * mWidth + rect.x;
                for (int column = 0; column < rect.width; ++column) {
                    const std::uint32_t p = line[column];
                    // Every pixel of alpha 0 is transparent: a decoder tells counts from pixels by
                    // the alpha byte, so such a pixel can never be stored as itself.
                    if ((p >> 24) == 0) {
                        // A count keeps its alpha byte 0.
                        if (pending == 0x00FFFFFFu) {
                            words.push_back(pending);
                            pending = 0;
                        }
                        ++pending;
                        continue;
                    }
                    if (pending > 0) words.push_back(pending);
                    pending = 0;
                    words.push_back(p);
                }
            }
            // Writes the run that reaches the cel's end, so the words account for width * height
            // pixels; a fully transparent cel becomes counts alone.
            if (pending > 0) words.push_back(pending);
        }
        // The encoded cels replace the pixels, and from here GetBits returns null for this image.
        FreeBits();
    }
    BitsChanged();
}

// Returns the pixels in memory, fetching them if needed. Null comes back for run-length images,
// for a surface-only image that has a surface, and when a read-back fails before a block was made,
// so callers must test for it. The pointer stays the image's own and is lost with the next draw
// into it.
std::uint32_t* Image::GetBits() {
    if (mBits || !mRunLengthCels.empty()) return mBits;
    ScopedLock lock(DeviceLockOf(mRenderer));
    if (!mSurface) {
        AllocateBits();
        // With no surface the pixels may still be recoverable; otherwise the image starts out
        // transparent, since AllocateBits leaves the block unset.
        if (!RecoverBits(this))
            std::fill(mBits, mBits + static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight),
                      0u);
        return mBits;
    }
    if (mSurfaceOnly) return nullptr;
    ReadSurface(mSurface);
    return mBits;
}

// Copies a device surface into mBits by way of a system-memory surface of the same size and
// format, as GetRenderTargetData requires. False means that nothing was read; mBits is allocated
// only once the copy has been locked.
bool Image::ReadSurface(IDirect3DSurface9* surface) {
    D3DInterface* renderer = mRenderer;
    if (!surface || !renderer || !renderer->mDevice) return false;
    ScopedLock lock(renderer->mDeviceLock);
    // Draws into this image may belong to a scene still open, so it is ended before their result
    // is read.
    if (mDrawnInto && renderer->mCurrentRenderTarget == this) renderer->EndScene();
    D3DSURFACE_DESC desc{};
    if (FAILED(surface->GetDesc(&desc))) return false;
    IDirect3DSurface9* copy = nullptr;
    if (CheckD3DError("CreateImageSurface",
                      renderer->mDevice->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                                     D3DPOOL_SYSTEMMEM, &copy, nullptr)) ||
        !copy)
        return false;
    bool read = false;
    if (!CheckD3DError("GetBits::GetRenderTargetData",
                       renderer->mDevice->GetRenderTargetData(surface, copy))) {
        D3DLOCKED_RECT locked{};
        if (!CheckD3DError("GetBits::LockRect", copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            if (!mBits) AllocateBits();
            // The surface may be larger than the image (a texture of even or power-of-two size).
            const int columns = std::min(static_cast<int>(desc.Width), mWidth);
            const int rows = std::min(static_cast<int>(desc.Height), mHeight);
            for (int row = 0; row < rows; ++row) {
                // Rows are stepped by Pitch, in bytes, because the device may pad them beyond the
                // width.
                const auto* from = static_cast<const std::uint8_t*>(locked.pBits) +
                                   static_cast<std::ptrdiff_t>(row) * locked.Pitch;
                std::uint32_t* to = mBits + static_cast<std::ptrdiff_t>(row) * mWidth;
                if (desc.Format == D3DFMT_A8R8G8B8) {
                    std::memcpy(to, from, static_cast<std::size_t>(columns) * 4);
                } else if (desc.Format == D3DFMT_X8R8G8B8) {
                    const auto* pixels = reinterpret_cast<const std::uint32_t*>(from);
                    for (int i = 0; i < columns; ++i)
                        to[i] = 0xFF000000u | pixels[i];
                } else if (desc.Format == D3DFMT_A4R4G4B4) {
                    const auto* pixels = reinterpret_cast<const std::uint16_t*>(from);
                    for (int i = 0; i < columns; ++i) {
                        const std::uint32_t p = pixels[i];
                        // Each 4-bit channel goes to the high half of its byte: 0xF8A3 becomes
                        // 0xF080A030. UploadBits keeps just those high halves, so the word
                        // survives a round trip.
                        to[i] = (p >> 12) << 28 | ((p >> 8) & 0xF) << 20 | ((p >> 4) & 0xF) << 12 |
                                (p & 0xF) << 4;
                    }
                }
            }
            CheckD3DError("GetBits::UnlockRect", copy->UnlockRect());
            read = true;
        }
    }
    copy->Release();
    // Drawing does not raise the version itself; it goes up here, once per batch of drawing, when
    // the new pixels reach memory. Textures built from an earlier version can then be told apart
    // by their number.
    if (read && mDrawnInto) {
        ++mVersion;
        mDrawnInto = false;
    }
    return read;
}

// Brings the device's pixels into mBits even for a surface-only image, where GetBits would return
// null. Pixels already in memory are left as they are.
void Image::SaveDevicePixels() {
    if (mBits) return;
    if (mSurface) {
        ReadSurface(mSurface);
        return;
    }
    // Without a surface a texture can serve, provided it is one piece covering the image and its
    // version matches; otherwise it holds a part or older pixels.
    if (mTexturePieces && mTexturePieces->mPieces.size() == 1 && mTexturePieces->mPieces[0].mTexture &&
        mTexturePieces->mVersion == mVersion) {
        IDirect3DSurface9* level = nullptr;
        if (!CheckD3DError("GetSurfaceLevel",
                           mTexturePieces->mPieces[0].mTexture->GetSurfaceLevel(0, &level))) {
            ReadSurface(level);
            // GetSurfaceLevel added a reference that has to be given back.
            level->Release();
        }
    }
}

// To be called after writing into mBits. With the bits in memory ReleaseSurface drops the surface
// without reading it, so old device pixels cannot overwrite the new ones, and the next
// CreateSurface uploads again.
void Image::BitsChanged() {
    ScopedLock lock(DeviceLockOf(mRenderer));
    ++mVersion;
    ReleaseSurface();
    // A render target's surface is its texture: the texture goes too, to be rebuilt from the bits.
    if ((mFlags & kImageFlagSurfaceIsTexture) != 0) FreeTexturePieces();
    if ((mFlags & kImageFlagNoReadBack) != 0 && !mSurfaceOnly && (mBits || mTexturePieces))
        mTexturesStale = true;
}

// Gives back the system memory when textures exist. External surfaces and run-length images are
// left alone.
void Image::PurgeBits() {
    if (mExternalSurface || (mFlags & kImageFlagRunLengthCels) != 0 || !mRunLengthCels.empty()) return;
    ScopedLock lock(DeviceLockOf(mRenderer));
    mPurgePending = true;
    if (mSurface) {
        // The surface is about to go, so its pixels are fetched first.
        if (!mBits) GetBits();
        ReleaseSurface();
    }
    // Without textures the bits may be the sole copy: they stay, and mPurgePending remains set.
    if (mTexturePieces) {
        FreeBits();
        mPurgePending = false;
    }
}

// Makes the image transparent by one of three ways: filling the memory copy when no device is
// ready, filling the existing surface, or a ClearRect, whose DrawInto creates the surface first.
void Image::Clear() {
    D3DInterface* renderer = mRenderer;
    ScopedLock lock(DeviceLockOf(renderer));
    if (!renderer || !renderer->mReady) {
        // No device to clear on: the pixels held here are the image.
        if (mBits) {
            std::fill(mBits, mBits + static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight),
                      0u);
            BitsChanged();
        }
        return;
    }
    if (mSurface && renderer->mDevice) {
        CheckD3DError("ColorFill", renderer->mDevice->ColorFill(mSurface, nullptr, 0));
        SetDrawnInto();
    } else {
        ClearRect(Rect(0, 0, mWidth, mHeight));
    }
}

// Attaches a surface made elsewhere and takes its size and format. The AddRef here is matched by
// the Release in DropSurface. Null just detaches the present surface.
void Image::SetSurface(IDirect3DSurface9* surface) {
    ScopedLock lock(DeviceLockOf(mRenderer));
    DropSurface();
    if (!surface) return;
    // Set after DropSurface, which clears it. It keeps ReleaseDeviceObjects and PurgeBits away
    // from a surface this image did not make.
    mExternalSurface = true;
    surface->AddRef();
    mSurface = surface;
    surface->GetDesc(&mSurfaceDesc);
    mWidth = static_cast<int>(mSurfaceDesc.Width);
    mHeight = static_cast<int>(mSurfaceDesc.Height);
    mSurfaceFormat = mSurfaceDesc.Format;
    mSurfaceOnly = false;
}

// Creates the surface on first use. The pointer is borrowed, without an added reference, and is
// null when creation failed.
IDirect3DSurface9* Image::GetSurface() {
    if (!mSurface) CreateSurface();
    return mSurface;
}

// Makes the surface that draws go to and fills it with the image's pixels, or with transparent
// black if there are none. A plain image gets a separate surface; a render target uses the surface
// of its own texture when it can. True also when a surface already exists.
bool Image::CreateSurface() {
    if (mSurface) return true;
    if (mWidth == 0 || mHeight == 0) return false;
    D3DInterface* renderer = mRenderer;
    if (!renderer || !renderer->mDevice) return false;
    ScopedLock lock(renderer->mDeviceLock);
    IDirect3DSurface9* surface = nullptr;
    if (!mRenderTarget) {
        const HRESULT result = renderer->CreateRenderTargetSurface(&surface, mWidth, mHeight, mSurfaceFormat);
        if (CheckD3DError(FormatString("Error creating surface [%d,%d]", mWidth, mHeight).c_str(), result) ||
            !surface)
            return false;
        mSurface = surface;
        surface->GetDesc(&mSurfaceDesc);
        bool haveBits = mBits != nullptr;
        if (!haveBits && mTexturePieces && mRunLengthCels.empty()) {
            AllocateBits();
            haveBits = RecoverBits(this);
            // A block that was never filled must not be uploaded, nor be taken for valid pixels
            // later.
            if (!haveBits) FreeBits();
        }
        if (haveBits)
            UploadBits(surface);
        else
            CheckD3DError("ColorFill", renderer->mDevice->ColorFill(surface, nullptr, 0));
        return true;
    }

    // A render target draws straight into its single texture: a current one is used as it is.
    TexturePieces* pieces = mTexturePieces;
    // Bits in memory count against the texture too: they may be newer, so the texture is then
    // rebuilt from them.
    const bool current = pieces && pieces->mFormat == D3DFMT_A8R8G8B8 && pieces->mPieces.size() == 1 &&
                         pieces->mPieces[0].mTexture && pieces->mRegionWidth == mWidth &&
                         pieces->mRegionHeight == mHeight && pieces->mVersion == mVersion && !mBits &&
                         (pieces->mFlags & kImageFlagNoReadBack) != 0;
    if (!current) {
        // Saves the old pixels to memory before freeing the device objects, so that EnsureTextures
        // has something to build from.
        ReleaseDeviceObjects();
        renderer->EnsureTextures(this);
        // The earlier pointer is read again because ReleaseDeviceObjects deleted what it pointed
        // to.
        pieces = mTexturePieces;
    }
    if (pieces && pieces->mFormat == D3DFMT_A8R8G8B8 && pieces->mPieces.size() == 1 &&
        pieces->mPieces[0].mTexture) {
        // Level 0 is the texture's own storage: what is drawn there can be sampled without a copy.
        if (CheckD3DError("GetSurfaceLevel", pieces->mPieces[0].mTexture->GetSurfaceLevel(0, &surface)) ||
            !surface)
            return false;
        // Tells BitsChanged to free the texture along with the surface; FreeTexturePieces clears
        // the flag.
        mFlags |= kImageFlagSurfaceIsTexture;
    } else {
        // A texture that cannot be drawn into directly gets a separate surface, in the texture's
        // format when that is known.
        const D3DFORMAT format =
            pieces && pieces->mFormat != D3DFMT_UNKNOWN ? pieces->mFormat : mSurfaceFormat;
        const HRESULT result = renderer->CreateRenderTargetSurface(&surface, mWidth, mHeight, format);
        if (CheckD3DError(FormatString("Error creating render target [%d,%d]", mWidth, mHeight).c_str(),
                          result) ||
            !surface)
            return false;
        if (mBits)
            UploadBits(surface);
        else
            CheckD3DError("ColorFill", renderer->mDevice->ColorFill(surface, nullptr, 0));
    }
    // Assigned last on this path, so the failures above leave mSurface null and a later call tries
    // again.
    mSurface = surface;
    surface->GetDesc(&mSurfaceDesc);
    return true;
}

// Writes mBits to the surface through a system-memory surface of matching size and format, which
// UpdateSurface needs. On a failed step the surface keeps what it had.
void Image::UploadBits(IDirect3DSurface9* surface) {
    D3DInterface* renderer = mRenderer;
    D3DSURFACE_DESC desc{};
    if (!mBits || FAILED(surface->GetDesc(&desc))) return;
    IDirect3DSurface9* staging = nullptr;
    if (CheckD3DError("CreateImageSurface",
                      renderer->mDevice->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                                     D3DPOOL_SYSTEMMEM, &staging, nullptr)) ||
        !staging)
        return;
    D3DLOCKED_RECT locked{};
    if (!CheckD3DError("LockRect", staging->LockRect(&locked, nullptr, D3DLOCK_DISCARD))) {
        const int columns = std::min(static_cast<int>(desc.Width), mWidth);
        const int rows = std::min(static_cast<int>(desc.Height), mHeight);
        auto* dest = static_cast<std::uint8_t*>(locked.pBits);
        // One copy is enough when the rows lie end to end: a width of 100 needs a pitch of 400.
        // With a pitch of 512 the loop below copies row by row.
        if ((desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8) &&
            locked.Pitch == mWidth * 4 && columns == mWidth) {
            std::memcpy(dest, mBits, static_cast<std::size_t>(rows) * static_cast<std::size_t>(mWidth) * 4);
        } else {
            for (int row = 0; row < rows; ++row) {
                const std::uint32_t* from = mBits + static_cast<std::ptrdiff_t>(row) * mWidth;
                std::uint8_t* line = dest + static_cast<std::ptrdiff_t>(row) * locked.Pitch;
                if (desc.Format == D3DFMT_A4R4G4B4) {
                    auto* to = reinterpret_cast<std::uint16_t*>(line);
                    for (int i = 0; i < columns; ++i) {
                        // Keeps the high four bits of each channel: 0x80FF4020 becomes 0x8F42.
                        const std::uint32_t p = from[i];
                        to[i] = static_cast<std::uint16_t>((p >> 28) << 12 | ((p >> 20) & 0xF) << 8 |
                                                           ((p >> 12) & 0xF) << 4 | ((p >> 4) & 0xF));
                    }
                } else {
                    std::memcpy(line, from, static_cast<std::size_t>(columns) * 4);
                }
            }
        }
        CheckD3DError("UnlockRect", staging->UnlockRect());
        // Comes after the unlock, as a locked surface cannot be the source of a copy.
        CheckD3DError("UpdateSurface", renderer->mDevice->UpdateSurface(staging, nullptr, surface, nullptr));
    }
    staging->Release();
}

void Image::ReleaseDeviceObjects() {
    if (mExternalSurface) return;
    ScopedLock lock(DeviceLockOf(mRenderer));
    // Render targets hold their pixels on the device: they are secured too, so that a device loss
    // does not blank them.
    if (mSurfaceOnly)
        SaveDevicePixels();
    else
        GetBits();
    // Textures go after the pixels were secured, because a texture can be their last holder.
    FreeTexturePieces();
    ReleaseSurface();
}

// Reads the pixels back before dropping the surface, unless memory already has them or the surface
// is external. For a surface-only image GetBits yields null here, so SaveDevicePixels must run
// first if the pixels matter.
void Image::ReleaseSurface() {
    if (!mSurface) return;
    ScopedLock lock(DeviceLockOf(mRenderer));
    if (!mBits && !mExternalSurface) GetBits();
    DropSurface();
}

// Does not save pixels: callers that need them fetch them first, as ReleaseDeviceObjects does.
void Image::FreeTexturePieces() {
    ScopedLock lock(DeviceLockOf(mRenderer));
    delete mTexturePieces;
    mTexturePieces = nullptr;
    mFlags &= ~static_cast<unsigned int>(kImageFlagSurfaceIsTexture);
    if ((mFlags & kImageFlagNoReadBack) != 0 && !mSurfaceOnly) mTexturesStale = true;
}

// Makes the device draw into this image and sets viewport and projection to match. On false no
// target was switched and the caller must not draw.
bool Image::SetAsRenderTarget() {
    D3DInterface* renderer = mRenderer;
    if (!renderer || !renderer->mDevice) return false;
    ScopedLock lock(renderer->mDeviceLock);
    if (!GetSurface()) return false;
    // Can be relied on because DropSurface clears the renderer's pointer when the current target
    // loses its surface.
    if (renderer->mCurrentRenderTarget == this) return true;
    renderer->EndScene();
    Image* previous = renderer->mCurrentRenderTarget;
    // The previous target's drawing is finished now, so it is read back to memory at this point,
    // unless its flags rule that out.
    if (previous && (previous->mFlags & kImageFlagNoReadBack) == 0) previous->GetBits();
    renderer->mCurrentRenderTarget = this;
    IDirect3DDevice9* device = renderer->mDevice;
    CheckD3DError("SetRenderTarget", device->SetRenderTarget(0, mSurface));
    renderer->RenderTargetChanged();
    // The whole surface, which the projection below maps to: it may be larger than the image.
    const D3DVIEWPORT9 viewport{0, 0, mSurfaceDesc.Width, mSurfaceDesc.Height, 0.0f, 1.0f};
    CheckD3DError("SetViewport", device->SetViewport(&viewport));
    renderer->mProjection = RenderTargetProjection(static_cast<float>(mWidth), static_cast<float>(mHeight),
                                                   static_cast<float>(mSurfaceDesc.Width),
                                                   static_cast<float>(mSurfaceDesc.Height));
    CheckD3DError("SetTransform", device->SetTransform(D3DTS_PROJECTION, &renderer->mProjection));
    ShaderProgram::ReapplyProjection();
    return true;
}

// Called after a draw: the surface is now newer than mBits, and freeing the bits makes the next
// GetBits read the surface. Doing this before the draw would lose pixels that CreateSurface still
// has to upload.
void Image::SetDrawnInto() {
    mDrawnInto = true;
    FreeBits();
}

// ---- Drawing slots ----

template <class DrawFn> void Image::DrawInto(Image* source, Image* second, DrawFn&& draw) {
    // Runs draw only when the renderer is ready and this image could become its target; otherwise
    // the call returns without drawing and the memory copy survives.
    D3DInterface* renderer = mRenderer;
    if (!renderer) return;
    if (source) renderer->EnsureTextures(source);
    // Loader threads draw too (fonts build their images there): the renderer's state is read
    // under its lock.
    ScopedLock lock(renderer->mDeviceLock);
    if (!renderer->mReady) return;
    if (second) renderer->EnsureTextures(second);
    if (!SetAsRenderTarget()) return;
    draw(renderer);
    SetDrawnInto();
}

void Image::PolyFill(const IntPoint* points, int count, const FRect* clip, const Color& color,
                     const DrawState* state, int offsetX, int offsetY) {
    DrawInto(nullptr, nullptr,
             [&](D3DInterface* r) { r->PolyFill(points, count, clip, color, state, offsetX, offsetY); });
}

void Image::FillRect(const Rect& rect, const Color& color, const DrawState* state) {
    DrawInto(nullptr, nullptr, [&](D3DInterface* r) { r->FillRect(rect, color, state); });
}

void Image::ClearRect(const Rect& rect) {
    DrawInto(nullptr, nullptr, [&](D3DInterface* r) { r->ClearRect(rect); });
}

void Image::DrawLine(float x1, float y1, float x2, float y2, const Color& color, const DrawState* state) {
    DrawInto(nullptr, nullptr, [&](D3DInterface* r) {
        // The setting outlasts a call, and DrawLineAA turns it on, so the plain lines turn it off
        // themselves.
        CheckD3DError("SetRenderState", r->mDevice->SetRenderState(D3DRS_ANTIALIASEDLINEENABLE, FALSE));
        // The extra half pixel lights the end point, which a line strip leaves out.
        const std::vector<FloatPoint> points{{x1, y1}, {x2, y2}, {x2 + 0.5f, y2 + 0.5f}};
        r->PolyLine(points, nullptr, color, state);
    });
}

void Image::PolyLine(const std::vector<FloatPoint>& points, const FRect* clip, const Color& color,
                     const DrawState* state) {
    DrawInto(nullptr, nullptr, [&](D3DInterface* r) {
        CheckD3DError("SetRenderState", r->mDevice->SetRenderState(D3DRS_ANTIALIASEDLINEENABLE, FALSE));
        r->PolyLine(points, clip, color, state);
    });
}

void Image::DrawLineAA(float x1, float y1, float x2, float y2, const Color& color, const DrawState* state) {
    DrawInto(nullptr, nullptr, [&](D3DInterface* r) {
        CheckD3DError("SetRenderState", r->mDevice->SetRenderState(D3DRS_ANTIALIASEDLINEENABLE, TRUE));
        const std::vector<FloatPoint> points{{x1, y1}, {x2, y2}};
        r->PolyLine(points, nullptr, color, state);
    });
}

// Takes no clip: the caller must have trimmed the source already, or use BltF.
void Image::Blt(Image* image, float x, float y, const FRect& source, const Color& color,
                const DrawState* state) {
    if (!image) return;
    DrawInto(image, nullptr, [&](D3DInterface* r) { r->Blt(image, x, y, source, color, state); });
}

void Image::BltF(Image* image, float x, float y, const FRect& source, const FRect& clip, const Color& color,
                 const DrawState* state) {
    if (!image) return;
    DrawInto(image, nullptr, [&](D3DInterface* r) {
        if (StateOf(state).mHasTransform) {
            // Transformed: clipped by the scissor.
            r->BltMatrix(image, &clip, color, state, source, Matrix4(), x, y, false);
            return;
        }
        const FRect dest(x, y, source.width, source.height);
        // Untransformed draws are clipped by trimming. For x = 10, width 50 and a clip starting at
        // 30, the draw moves to x = 30 with width 30, and the source starts 20 further right,
        // since image and destination pixels match one to one.
        const FRect clipped = dest.Intersection(clip);
        if (clipped.Equals(dest)) {
            r->Blt(image, x, y, source, color, state);
        } else if (clipped.width > 0.0f && clipped.height > 0.0f) {
            const FRect trimmed(source.x + clipped.x - x, source.y + clipped.y - y, clipped.width,
                                clipped.height);
            r->Blt(image, clipped.x, clipped.y, trimmed, color, state);
        }
    });
}

void Image::BltRotated(Image* image, float x, float y, const FRect& source, const FRect& clip,
                       const Color& color, const DrawState* state, float angle, float centerX,
                       float centerY) {
    if (!image) return;
    DrawInto(image, nullptr, [&](D3DInterface* r) {
        r->BltRotated(image, x, y, source, &clip, color, state, angle, centerX, centerY);
    });
}

void Image::StretchBlt(Image* image, const FRect& dest, const FRect& source, const FRect& clip,
                       const Color& color, const DrawState* state) {
    if (!image) return;
    DrawInto(image, nullptr,
             [&](D3DInterface* r) { r->StretchBlt(image, dest, source, &clip, color, state, false); });
}

void Image::BltMatrix(Image* image, float x, float y, const Matrix4& matrix, const FRect& clip,
                      const Color& color, const DrawState* state, const FRect& source) {
    if (!image) return;
    DrawInto(image, nullptr,
             [&](D3DInterface* r) { r->BltMatrix(image, &clip, color, state, source, matrix, x, y, true); });
}

void Image::BltTrianglesTex(Image* image, const TexturedTriangle* triangles, int count, const FRect&,
                            const Color& color, const DrawState* state, float x, float y) {
    if (!image) return;
    DrawInto(image, nullptr,
             [&](D3DInterface* r) { r->BltTrianglesTex(image, triangles, count, color, state, x, y); });
}

void Image::BltMirror(Image* image, float x, float y, const FRect& source, const Color& color,
                      const DrawState* state) {
    if (!image) return;
    DrawInto(image, nullptr, [&](D3DInterface* r) { r->BltMirror(image, x, y, source, color, state); });
}

void Image::StretchBltMirror(Image* image, const FRect& dest, const FRect& source, const FRect& clip,
                             const Color& color, const DrawState* state) {
    if (!image) return;
    DrawInto(image, nullptr,
             [&](D3DInterface* r) { r->StretchBlt(image, dest, source, &clip, color, state, true); });
}

void Image::BltWithSecondImage(Image* image, float x, float y, const FRect& source, Image* second,
                               const FRect& secondSource, const Color& color, const DrawState* state) {
    if (!image || !second) return;
    DrawInto(image, second, [&](D3DInterface* r) {
        r->BltWithSecondImage(image, x, y, source, second, secondSource, color, state);
    });
}

void Image::BltWithSecondImageClipped(Image* image, float x, float y, const FRect& source, const FRect& clip,
                                      Image* second, const FRect& secondSource, const Color& color,
                                      const DrawState* state) {
    if (!image || !second) return;
    DrawInto(image, second, [&](D3DInterface* r) {
        // Under a transform the quad's corners move, so trimming its rectangle would cut the
        // wrong part: the device's scissor clips it instead.
        if (state && state->mHasTransform) {
            r->BltWithSecondImage(image, x, y, source, second, secondSource, color, state, &clip);
            return;
        }
        const FRect dest(x, y, source.width, source.height);
        const FRect clipped = dest.Intersection(clip);
        if (clipped.Equals(dest)) {
            r->BltWithSecondImage(image, x, y, source, second, secondSource, color, state);
            return;
        }
        // Nothing is visible, or a zero source size would be a divisor below.
        if (clipped.width <= 0.0f || clipped.height <= 0.0f || source.width <= 0.0f || source.height <= 0.0f)
            return;
        const FRect trimmed(source.x + clipped.x - x, source.y + clipped.y - y, clipped.width,
                            clipped.height);
        // The second source is trimmed in proportion, as it may differ in size. If 20 of 100
        // pixels are cut on the left and the second source is 50 wide, it starts 10 further in and
        // keeps 40.
        const FRect secondTrimmed((clipped.x - x) * secondSource.width / source.width + secondSource.x,
                                  (clipped.y - y) * secondSource.height / source.height + secondSource.y,
                                  clipped.width * secondSource.width / source.width,
                                  clipped.height * secondSource.height / source.height);
        r->BltWithSecondImage(image, clipped.x, clipped.y, trimmed, second, secondTrimmed, color, state);
    });
}

// Draws a whole list of quads in one pass through DrawInto, so textures and target are prepared
// once for the list.
void Image::DrawTriangles(Image* image, const std::vector<BatchQuad>& quads, const DrawState* state) {
    if (!image) return;
    DrawInto(image, nullptr, [&](D3DInterface* r) { r->DrawTriangles(image, quads, state); });
}

void Image::DrawTrianglesTwoTextures(Image* image, Image* second, const std::vector<BatchPairQuad>& quads,
                                     const DrawState* state) {
    if (!image || !second) return;
    DrawInto(image, second,
             [&](D3DInterface* r) { r->DrawTrianglesTwoTextures(image, second, quads, state); });
}

void Image::BltMatrixVertices(Image* image, const Matrix4& matrix, const FRect& source, int columns, int rows,
                              const FRect& clip, const Color& color, const DrawState* state, float x,
                              float y) {
    if (!image) return;
    DrawInto(image, nullptr, [&](D3DInterface* r) {
        r->BltMatrixVertices(image, &clip, color, state, source, matrix, columns, rows, x, y);
    });
}

// Uses the prefetched pixels if there are any, else decodes the file now. Null when that fails;
// otherwise the caller owns the image.
Image* LoadImageFile(const std::string& path, bool premultiply, int columns, int rows, unsigned int flags) {
    std::unique_ptr<ImageData> data;
    if (!TakePrefetchedImage(path, &data)) data = GetImage(path, true);
    if (!data) return nullptr;
    Image* image = new Image(false);
    image->mFileName = path;
    image->mName = path;
    // Grid and flags come before TakeBits, which cuts run-length cels by them.
    image->mColumns = std::max(columns, 1);
    image->mRows = std::max(rows, 1);
    image->mFlags = flags;
    image->TakeBits(*data, premultiply);
    // A new image has no textures yet, so this mainly marks the bits to be freed later; run-length
    // images are skipped.
    image->PurgeBits();
    return image;
}

// Returns a new image that the caller owns, or null for null. If the source cannot supply its
// pixels, the copy keeps what its own GetBits gave it.
Image* CopyImagePixels(Image* image) {
    if (!image) return nullptr;
    Image* copy = new Image(false);
    copy->Create(image->mWidth, image->mHeight);
    std::uint32_t* to = copy->GetBits();
    if (const std::uint32_t* from = image->GetBits())
        std::memcpy(to, from,
                    static_cast<std::size_t>(image->mWidth) * static_cast<std::size_t>(image->mHeight) * 4);
    // Needed because the pixels were written through the raw pointer.
    copy->BitsChanged();
    // The words were copied unchanged, so the flag describing them has to go along.
    copy->mPremultiplied = image->mPremultiplied;
    copy->mRows = image->mRows;
    copy->mColumns = image->mColumns;
    return copy;
}
