#include "graphics/TexturePieces.h"

#include "graphics/D3DInterface.h"
#include "graphics/Image.h"
#include "graphics/TextureLimits.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

TextureLimits gTextureLimits;
bool gShadersSupported = false;

namespace {

bool IsPowerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// A regular piece's side under a power-of-two limit: the next power of two unless that wastes
// more than 64 texels, else the power of two below. Computed on demand, so a device with
// larger limits than the first one needs no bigger table.
int RegularPieceSide(int size) {
    const int p = size == 0 ? 1 : NextPowerOfTwo(size);
    return p - size <= 64 ? p : p / 2;
}

void FitSide(int* side, int maxSide, bool last, bool powerOfTwoOnly, unsigned int flags) {
    if (!powerOfTwoOnly) {
        *side = (*side + 1) & ~1;
        if (*side >= maxSide) *side = maxSide;
    } else if (last || (flags & kImageFlagMinimalSubdivision) != 0) {
        *side = *side < maxSide ? NextPowerOfTwo(*side) : maxSide;
    } else {
        *side = *side < maxSide ? RegularPieceSide(*side) : maxSide;
    }
}

// Writes count pixels of a run into a row-major block of the given width, stopping at its end.
struct CelWriter {
    std::uint32_t* out;
    std::size_t size;
    std::size_t at = 0;
    void Put(std::uint32_t pixel) {
        if (at < size) out[at++] = pixel;
    }
    void Skip(std::size_t count) {
        const std::size_t n = std::min(count, size - at);
        std::fill(out + at, out + at + n, 0u);
        at += n;
    }
    bool Full() const { return at >= size; }
};

// Decodes one run-length cel into width x height pixels. Decoding stops at the cel's size,
// whatever the words say.
void DecodeCel(const std::vector<std::uint32_t>& words, int width, int height,
               std::vector<std::uint32_t>* out) {
    out->assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
    CelWriter writer{out->data(), out->size()};
    for (std::uint32_t word : words) {
        if (writer.Full()) break;
        if ((word >> 24) != 0)
            writer.Put(word);
        else
            writer.Skip(word);
    }
}

// Copies rows of width pixels into the locked texture, then repeats the last column and the
// last row into the texture's spare edge.
void CopyBlockToTexture(const std::uint32_t* source, int sourcePitch, int width, int height,
                        const D3DLOCKED_RECT& locked, int textureWidth, int textureHeight) {
    auto* dest = static_cast<std::uint8_t*>(locked.pBits);
    const int rowPixels = std::min(textureWidth, locked.Pitch / 4);
    const int written = std::min(width + 1, rowPixels);
    for (int row = 0; row < height; ++row) {
        auto* line = reinterpret_cast<std::uint32_t*>(dest + static_cast<std::ptrdiff_t>(row) * locked.Pitch);
        std::memcpy(line, source + static_cast<std::ptrdiff_t>(row) * sourcePitch,
                    static_cast<std::size_t>(width) * 4);
        if (width < rowPixels) line[width] = line[width - 1];
    }
    if (height < textureHeight) {
        std::memcpy(dest + static_cast<std::ptrdiff_t>(height) * locked.Pitch,
                    dest + static_cast<std::ptrdiff_t>(height - 1) * locked.Pitch,
                    static_cast<std::size_t>(written) * 4);
    }
}

} // namespace

int NextPowerOfTwo(int n) {
    if (n <= 0) return 0;
    int p = 1;
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

void FitPieceSize(int* width, int* height, bool lastPiece, bool powerOfTwoOnly, unsigned int imageFlags) {
    const TextureLimits& limits = gTextureLimits;
    FitSide(width, limits.mMaxWidth, lastPiece, powerOfTwoOnly, imageFlags);
    FitSide(height, limits.mMaxHeight, lastPiece, powerOfTwoOnly, imageFlags);
    *width = std::max(*width, limits.mMinWidth);
    *height = std::max(*height, limits.mMinHeight);
    const std::int64_t aspect = std::max(limits.mMaxAspect, 1);
    if (*height < *width) {
        while (*width > aspect * *height)
            *height *= 2;
    } else if (*width < *height) {
        while (*height > aspect * *width)
            *width *= 2;
    }
}

TexturePieces::~TexturePieces() {
    ReleaseTextures();
}

void TexturePieces::ReleaseTextures() {
    for (Piece& piece : mPieces) {
        if (piece.mTexture) piece.mTexture->Release();
        piece.mTexture = nullptr;
    }
    mPieces.clear();
    mByteTotal = 0;
}

void TexturePieces::SetupPieces(int width, int height) {
    const TextureLimits& limits = gTextureLimits;
    const unsigned int flags = mImage ? mImage->mFlags : mFlags;
    int pieceWidth = width;
    int pieceHeight = height;
    if (mImage && (mImage->mRows > 1 || mImage->mColumns > 1) &&
        (flags & kImageFlagMinimalSubdivision) == 0) {
        const int celWidth = mImage->mWidth / std::max(mImage->mColumns, 1);
        const int celHeight = mImage->mHeight / std::max(mImage->mRows, 1);
        // Every cel in pieces of its own, when the limits let a piece be exactly one cel.
        if ((!limits.mPowerOfTwoOnly && celWidth % 2 == 0 && celHeight % 2 == 0) ||
            (IsPowerOfTwo(celWidth) && IsPowerOfTwo(celHeight))) {
            pieceWidth = celWidth;
            pieceHeight = celHeight;
        }
    }
    FitPieceSize(&pieceWidth, &pieceHeight, false, limits.mPowerOfTwoOnly, flags);
    mPieceWidth = pieceWidth;
    mPieceHeight = pieceHeight;

    int lastColumnWidth = pieceWidth;
    int lastColumnHeight = pieceHeight;
    if (width % pieceWidth > 0) {
        lastColumnWidth = width % pieceWidth;
        FitPieceSize(&lastColumnWidth, &lastColumnHeight, true, limits.mPowerOfTwoOnly, flags);
    }
    int lastRowWidth = pieceWidth;
    int lastRowHeight = pieceHeight;
    if (height % pieceHeight > 0) {
        lastRowHeight = height % pieceHeight;
        FitPieceSize(&lastRowWidth, &lastRowHeight, true, limits.mPowerOfTwoOnly, flags);
    }
    int cornerWidth = lastColumnWidth;
    int cornerHeight = lastRowHeight;
    FitPieceSize(&cornerWidth, &cornerHeight, true, limits.mPowerOfTwoOnly, flags);

    mColumns = width > 0 ? (width + pieceWidth - 1) / pieceWidth : 0;
    mRows = height > 0 ? (height + pieceHeight - 1) / pieceHeight : 0;
    mPieces.assign(static_cast<std::size_t>(mColumns) * static_cast<std::size_t>(mRows),
                   Piece{nullptr, pieceWidth, pieceHeight});
    mUScale = static_cast<float>(width) / static_cast<float>(pieceWidth);
    mVScale = static_cast<float>(height) / static_cast<float>(pieceHeight);
    if (mPieces.empty()) return;
    for (int row = 0; row < mRows; ++row) {
        Piece& piece = mPieces[static_cast<std::size_t>(row * mColumns + mColumns - 1)];
        piece.mWidth = lastColumnWidth;
        piece.mHeight = lastColumnHeight;
    }
    for (int column = 0; column < mColumns; ++column) {
        Piece& piece = mPieces[static_cast<std::size_t>((mRows - 1) * mColumns + column)];
        piece.mWidth = lastRowWidth;
        piece.mHeight = lastRowHeight;
    }
    mPieces.back().mWidth = cornerWidth;
    mPieces.back().mHeight = cornerHeight;
}

bool TexturePieces::PickRegion(const Image* image, const float* point, Region* region) {
    *region = Region{0, 0, image->mWidth, image->mHeight};
    if ((image->mFlags & kImageFlagRunLengthCels) == 0) return true;
    const int columns = std::max(image->mColumns, 1);
    const int rows = std::max(image->mRows, 1);
    region->width = image->mWidth / columns;
    region->height = image->mHeight / rows;
    if (region->width <= 0 || region->height <= 0) return false;
    if (point) {
        // Points outside the image pick the nearest cel.
        const int column = std::clamp(static_cast<int>((point[0] + 0.5f) / region->width), 0, columns - 1);
        const int row = std::clamp(static_cast<int>((point[1] + 0.5f) / region->height), 0, rows - 1);
        region->x = column * region->width;
        region->y = row * region->height;
    }
    return true;
}

bool TexturePieces::CreatePieceTexture(IDirect3DDevice9* device, Piece& piece, DWORD usage, D3DPOOL pool,
                                       bool clear) {
    const HRESULT hr =
        device->CreateTexture(static_cast<UINT>(piece.mWidth), static_cast<UINT>(piece.mHeight), 1, usage,
                              D3DFMT_A8R8G8B8, pool, &piece.mTexture, nullptr);
    if (FAILED(hr) || !piece.mTexture) {
        piece.mTexture = nullptr;
        return false;
    }
    if (clear) {
        IDirect3DSurface9* level = nullptr;
        if (!CheckD3DError("GetSurfaceLevel", piece.mTexture->GetSurfaceLevel(0, &level))) {
            CheckD3DError("ColorFill", device->ColorFill(level, nullptr, 0));
            level->Release();
        }
    }
    mByteTotal += piece.mWidth * piece.mHeight * 4;
    return true;
}

void TexturePieces::CopySurfaceToPiece(IDirect3DDevice9* device, IDirect3DSurface9* surface,
                                       const Piece& piece, LONG x, LONG y, const Region& region) {
    IDirect3DSurface9* level = nullptr;
    if (CheckD3DError("GetSurfaceLevel", piece.mTexture->GetSurfaceLevel(0, &level))) return;
    const LONG right = std::min(x + mPieceWidth, region.x + region.width);
    const LONG bottom = std::min(y + mPieceHeight, region.y + region.height);
    const LONG copiedWidth = right - x;
    const LONG copiedHeight = bottom - y;
    const RECT from{x, y, right, bottom};
    const RECT to{0, 0, copiedWidth, copiedHeight};
    CheckD3DError("StretchRect", device->StretchRect(surface, &from, level, &to, D3DTEXF_NONE));
    const bool spareColumn = copiedWidth < piece.mWidth;
    const bool spareRow = copiedHeight < piece.mHeight;
    if (spareColumn) {
        const RECT columnFrom{right - 1, y, right, bottom};
        const RECT columnTo{copiedWidth, 0, copiedWidth + 1, copiedHeight};
        CheckD3DError("StretchRect",
                      device->StretchRect(surface, &columnFrom, level, &columnTo, D3DTEXF_NONE));
    }
    if (spareRow) {
        const RECT rowFrom{x, bottom - 1, right, bottom};
        const RECT rowTo{0, copiedHeight, copiedWidth, copiedHeight + 1};
        CheckD3DError("StretchRect", device->StretchRect(surface, &rowFrom, level, &rowTo, D3DTEXF_NONE));
    }
    if (spareColumn && spareRow) {
        const RECT cornerFrom{right - 1, bottom - 1, right, bottom};
        const RECT cornerTo{copiedWidth, copiedHeight, copiedWidth + 1, copiedHeight + 1};
        CheckD3DError("StretchRect",
                      device->StretchRect(surface, &cornerFrom, level, &cornerTo, D3DTEXF_NONE));
    }
    level->Release();
}

bool TexturePieces::Build(Image* image, IDirect3DDevice9* device, const float* point) {
    if (!image || !device) return false;
    Region region;
    if (!PickRegion(image, point, &region)) return false;
    const bool runLength = (image->mFlags & kImageFlagRunLengthCels) != 0;
    // Without a point a run-length image keeps the cel it holds.
    if (runLength && !point && !mPieces.empty()) return true;
    if (mVersion == image->mVersion && mFormat != D3DFMT_UNKNOWN && region.x == mRegionX &&
        region.y == mRegionY && region.width == mRegionWidth && region.height == mRegionHeight &&
        !image->mDrawnInto && image->mFlags == mFlags)
        return true;
    // The texture is the image's own render target: drawing into it already updated it.
    if ((image->mFlags & kImageFlagSurfaceIsTexture) != 0 && !image->mTexturesStale) return true;

    mImage = image;
    const bool renderTargetUsage = (image->mFlags & kImageFlagNoReadBack) != 0;
    const DWORD usage = renderTargetUsage ? D3DUSAGE_RENDERTARGET : 0;
    const D3DPOOL pool = renderTargetUsage ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;

    bool create = false;
    if (region.width != mRegionWidth || region.height != mRegionHeight || mFormat != D3DFMT_A8R8G8B8 ||
        image->mFlags != mFlags || mPieces.empty()) {
        ReleaseTextures();
        mFormat = D3DFMT_A8R8G8B8;
        mFlags = image->mFlags;
        SetupPieces(region.width, region.height);
        create = true;
    }

    enum class Source { kNone, kSurface, kBits };
    Source source = Source::kNone;
    if (image->mSurface && image->mSurfaceDesc.Format == D3DFMT_A8R8G8B8 && renderTargetUsage)
        source = Source::kSurface;
    // Bits that exist are always current (drawing frees them), so they are uploaded whenever
    // there is no surface to copy from; render targets keep their pixels this way across a
    // device loss.
    else if (!renderTargetUsage || image->mTexturesStale || image->mBits || runLength)
        source = Source::kBits;
    const bool clearNew = create && source == Source::kNone && renderTargetUsage;

    std::size_t index = 0;
    for (int row = 0; row < mRows; ++row) {
        for (int column = 0; column < mColumns; ++column, ++index) {
            Piece& piece = mPieces[index];
            const int x = region.x + column * mPieceWidth;
            const int y = region.y + row * mPieceHeight;
            if (create && !CreatePieceTexture(device, piece, usage, pool, clearNew)) {
                mFormat = D3DFMT_UNKNOWN;
                return false;
            }
            if (source == Source::kSurface) {
                CopySurfaceToPiece(device, image->mSurface, piece, x, y, region);
            } else if (source == Source::kBits) {
                CopyImageToTexture(piece.mWidth, image, piece.mTexture, x, y, piece.mHeight);
            }
        }
    }
    mRegionX = region.x;
    mRegionY = region.y;
    mRegionWidth = region.width;
    mRegionHeight = region.height;
    mVersion = image->mVersion;
    mFormat = D3DFMT_A8R8G8B8;
    image->mTexturesStale = false;
    return true;
}

IDirect3DTexture9* TexturePieces::GetPieceAt(float x, float y, float* width, float* height, float* leftU,
                                             float* topV, float* rightU, float* bottomV, int* index) {
    const float dx = x - static_cast<float>(mRegionX);
    const float dy = y - static_cast<float>(mRegionY);
    if (dx < 0.0f || dy < 0.0f || mPieceWidth <= 0 || mPieceHeight <= 0) return nullptr;
    const int column = static_cast<int>(dx / static_cast<float>(mPieceWidth));
    const int row = static_cast<int>(dy / static_cast<float>(mPieceHeight));
    if (column >= mColumns || row >= mRows) return nullptr;
    const int k = column + row * mColumns;
    if (k < 0 || k >= static_cast<int>(mPieces.size())) return nullptr;
    if (index) *index = k;
    const Piece& piece = mPieces[static_cast<std::size_t>(k)];
    const float px = dx - static_cast<float>(column * mPieceWidth);
    const float py = dy - static_cast<float>(row * mPieceHeight);
    const float textureWidth = static_cast<float>(piece.mWidth);
    const float textureHeight = static_cast<float>(piece.mHeight);
    const float right = std::min(textureWidth, px + *width);
    const float bottom = std::min(textureHeight, py + *height);
    *width = right - px;
    *height = bottom - py;
    *leftU = px / textureWidth;
    *topV = py / textureHeight;
    *rightU = right / textureWidth;
    *bottomV = bottom / textureHeight;
    return piece.mTexture;
}

bool RecoverBits(Image* image) {
    TexturePieces* pieces = image ? image->mTexturePieces : nullptr;
    if (!pieces || image->mSurfaceOnly || ((image->mFlags & kImageFlagNoReadBack) != 0 && image->mSurface) ||
        pieces->mVersion != image->mVersion)
        return false;
    // Run-length pieces hold one cel, not the image.
    if (!image->mBits || pieces->mFormat != D3DFMT_A8R8G8B8 ||
        (image->mFlags & kImageFlagRunLengthCels) != 0 || pieces->mRegionX != 0 || pieces->mRegionY != 0)
        return false;
    for (int i = 0; i < pieces->mRows; ++i) {
        for (int j = 0; j < pieces->mColumns; ++j) {
            const TexturePieces::Piece& piece =
                pieces->mPieces[static_cast<std::size_t>(i * pieces->mColumns + j)];
            if (!piece.mTexture) return false;
            D3DLOCKED_RECT locked{};
            if (CheckD3DError("RecoverBits::LockRect",
                              piece.mTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
                continue;
            const int x = j * pieces->mPieceWidth;
            const int y = i * pieces->mPieceHeight;
            const int columns = std::min(piece.mWidth, image->mWidth - x);
            const int rows = std::min(piece.mHeight, image->mHeight - y);
            for (int row = 0; row < rows && columns > 0; ++row) {
                std::memcpy(image->mBits + static_cast<std::ptrdiff_t>(y + row) * image->mWidth + x,
                            static_cast<const std::uint8_t*>(locked.pBits) +
                                static_cast<std::ptrdiff_t>(row) * locked.Pitch,
                            static_cast<std::size_t>(columns) * 4);
            }
            CheckD3DError("RecoverBits::UnlockRect", piece.mTexture->UnlockRect(0));
        }
    }
    return true;
}

void CopyImageToTexture(int width, Image* image, IDirect3DTexture9* texture, int x, int y, int height) {
    if (!texture || !image) return;
    D3DLOCKED_RECT locked{};
    if (CheckD3DError("CopyImageToTexture::LockRect",
                      texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD)))
        return;
    if ((image->mFlags & kImageFlagRunLengthCels) == 0) {
        const int copiedWidth = std::min(width, image->mWidth - x);
        const int copiedHeight = std::min(height, image->mHeight - y);
        const std::uint32_t* bits = copiedWidth > 0 && copiedHeight > 0 ? image->GetBits() : nullptr;
        if (bits)
            CopyBlockToTexture(bits + static_cast<std::ptrdiff_t>(y) * image->mWidth + x, image->mWidth,
                               copiedWidth, copiedHeight, locked, width, height);
    } else {
        const int columns = std::max(image->mColumns, 1);
        const int celWidth = image->mWidth / columns;
        const int celHeight = image->mHeight / std::max(image->mRows, 1);
        if (celWidth > 0 && celHeight > 0) {
            const int cel = columns * (y / celHeight) + x / celWidth;
            const int insideX = x % celWidth;
            const int insideY = y % celHeight;
            const int copiedWidth = std::min(width, celWidth - insideX);
            const int copiedHeight = std::min(height, celHeight - insideY);
            if (cel >= 0 && cel < static_cast<int>(image->mRunLengthCels.size()) && copiedWidth > 0 &&
                copiedHeight > 0) {
                std::vector<std::uint32_t> pixels;
                DecodeCel(image->mRunLengthCels[static_cast<std::size_t>(cel)].mWords, celWidth, celHeight,
                          &pixels);
                CopyBlockToTexture(pixels.data() + static_cast<std::ptrdiff_t>(insideY) * celWidth + insideX,
                                   celWidth, copiedWidth, copiedHeight, locked, width, height);
            }
        }
    }
    CheckD3DError("CopyImageToTexture::UnlockRect", texture->UnlockRect(0));
}
