#pragma once

// An image of 32-bit ARGB pixels (premultiplied by default) with a cel grid. Its pixels live in
// up to three places: the bits (after loading or SetBits), the texture pieces it is drawn from
// (built on the drawing thread, after which the bits may be purged) and a render-target surface
// (while it is drawn into). Drawing into an image makes it the renderer's render target and frees
// the bits, which are read back when it stops being the render target unless flag 2 is set.
// Every image registers with the application and with the renderer, which releases and rebuilds
// its device objects when the device is lost. All device work runs under the renderer's device
// lock, so images may be made and filled on loader threads while the main thread draws.

#include "graphics/ImageInterface.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <vector>

class ImageData;
class D3DInterface;
class TexturePieces;

enum ImageFlag : unsigned int {
    kImageFlagMinimalSubdivision = 1, // texture pieces as few as the limits allow
    kImageFlagNoReadBack = 2,         // leaving the render-target role keeps the bits as they are
    kImageFlagSurfaceIsTexture = 4,   // the surface is level 0 of the image's single texture
    kImageFlagRunLengthCels = 8,      // SetBits encodes every cel and drops the bits
};

inline constexpr std::uint32_t kImageSentinel = 0x4BEEFADE;

class Image : public ImageInterface {
public:
    struct RunLengthCel {
        std::vector<std::uint32_t> mWords; // pixels (alpha not 0) and counts of transparent pixels (alpha 0)
    };

    // A render target gets flags 1 | 2 and keeps its pixels on the device only.
    explicit Image(bool renderTarget = false);
    ~Image() override;

    // Sets the size; the pixels are undefined until set or cleared.
    void Create(int width, int height);
    // Copies width x height pixels (note the argument order), premultiplying them when asked.
    void SetBits(int height, int width, const std::uint32_t* source, bool premultiply);
    // As SetBits from the decoded pixels, but the image takes their memory over instead of
    // copying it; the data is left empty. Nothing when the data holds no pixels.
    void TakeBits(ImageData& data, bool premultiply);
    // The pixels, read back from the device when needed; null for run-length images and for
    // render targets that hold their pixels on the device.
    std::uint32_t* GetBits();
    // The pixels changed: the textures and the surface are rebuilt on next use.
    void BitsChanged();
    // Drops the bits once texture pieces hold the pixels.
    void PurgeBits();
    // Transparent black.
    void Clear();
    // Attaches a surface made elsewhere (the swap chain's back buffer).
    void SetSurface(IDirect3DSurface9* surface);
    IDirect3DSurface9* GetSurface();
    // For a device loss: secures the pixels, then frees textures and surface.
    void ReleaseDeviceObjects();
    void ReleaseSurface();
    void FreeTexturePieces();
    bool SetAsRenderTarget();
    void SetDrawnInto();

    // Drawing slots (see ImageInterface).
    void PolyFill(const IntPoint* points, int count, const FRect* clip, const Color& color,
                  const DrawState* state, int offsetX, int offsetY) override;
    void FillRect(const Rect& rect, const Color& color, const DrawState* state) override;
    void ClearRect(const Rect& rect) override;
    void DrawLine(float x1, float y1, float x2, float y2, const Color& color,
                  const DrawState* state) override;
    void PolyLine(const std::vector<FloatPoint>& points, const FRect* clip, const Color& color,
                  const DrawState* state) override;
    void DrawLineAA(float x1, float y1, float x2, float y2, const Color& color,
                    const DrawState* state) override;
    void Blt(Image* image, float x, float y, const FRect& source, const Color& color,
             const DrawState* state) override;
    void BltF(Image* image, float x, float y, const FRect& source, const FRect& clip, const Color& color,
              const DrawState* state) override;
    void BltRotated(Image* image, float x, float y, const FRect& source, const FRect& clip,
                    const Color& color, const DrawState* state, float angle, float centerX,
                    float centerY) override;
    void StretchBlt(Image* image, const FRect& dest, const FRect& source, const FRect& clip,
                    const Color& color, const DrawState* state) override;
    void BltMatrix(Image* image, float x, float y, const Matrix4& matrix, const FRect& clip,
                   const Color& color, const DrawState* state, const FRect& source) override;
    void BltTrianglesTex(Image* image, const TexturedTriangle* triangles, int count, const FRect& clip,
                         const Color& color, const DrawState* state, float x, float y) override;
    void BltMirror(Image* image, float x, float y, const FRect& source, const Color& color,
                   const DrawState* state) override;
    void StretchBltMirror(Image* image, const FRect& dest, const FRect& source, const FRect& clip,
                          const Color& color, const DrawState* state) override;
    void BltWithSecondImage(Image* image, float x, float y, const FRect& source, Image* second,
                            const FRect& secondSource, const Color& color, const DrawState* state) override;
    void BltWithSecondImageClipped(Image* image, float x, float y, const FRect& source, const FRect& clip,
                                   Image* second, const FRect& secondSource, const Color& color,
                                   const DrawState* state) override;
    void DrawTriangles(Image* image, const std::vector<BatchQuad>& quads, const DrawState* state) override;
    void DrawTrianglesTwoTextures(Image* image, Image* second, const std::vector<BatchPairQuad>& quads,
                                  const DrawState* state) override;
    void BltMatrixVertices(Image* image, const Matrix4& matrix, const FRect& source, int columns, int rows,
                           const FRect& clip, const Color& color, const DrawState* state, float x,
                           float y) override;

    // Owned, from malloc: width * height + 1 words, the last one kImageSentinel.
    std::uint32_t* mBits = nullptr;
    int mVersion = 0;                        // incremented whenever the pixels change
    TexturePieces* mTexturePieces = nullptr; // owned
    unsigned int mFlags = 0;
    bool mPremultiplied = true;
    bool mPurgePending = false;
    D3DInterface* mRenderer;               // not owned; the application's renderer at construction
    IDirect3DSurface9* mSurface = nullptr; // one reference held
    D3DSURFACE_DESC mSurfaceDesc{};
    D3DFORMAT mSurfaceFormat;
    bool mExternalSurface = false; // attached with SetSurface; not the image's to rebuild
    bool mSurfaceOnly = false;     // the pixels live on the device only
    bool mDrawnInto = false;       // the surface holds drawing newer than the bits
    bool mTexturesStale = false;   // the texture pieces must be uploaded again
    bool mHasDrawOffset = false;   // plain quad draws are displaced by the draw offset
    float mDrawOffsetX = 0.0f;
    float mDrawOffsetY = 0.0f;
    std::vector<RunLengthCel> mRunLengthCels; // one per cel with flag 8
    bool mRenderTarget;

private:
    // Allocates the bits for the current size, sentinel set, contents undefined.
    void AllocateBits();
    void FreeBits();
    // After the bits were set: the run-length cels, when the flags ask for them, and the change.
    void FinishSetBits();
    bool CreateSurface();
    // Copies a surface of the image (its own, or its texture's level) into the bits, allocating
    // them; false when it cannot.
    bool ReadSurface(IDirect3DSurface9* surface);
    // Render targets: secures the pixels held on the device in the bits.
    void SaveDevicePixels();
    // Fills a freshly made surface from the bits.
    void UploadBits(IDirect3DSurface9* surface);
    void DropSurface();
    // The common frame of every drawing slot: a ready renderer, the sources' textures, the
    // device lock, this image as render target, then the draw, then drawn-into.
    template <class DrawFn> void DrawInto(Image* source, Image* second, DrawFn&& draw);
};

// The image file (found by extension, in the pack or loose) as a new image with the given cels
// and flags, its pixels handed to the renderer when it first draws; null when it cannot be
// read. The caller owns it.
Image* LoadImageFile(const std::string& path, bool premultiply, int columns, int rows, unsigned int flags);
// A new image with a copy of the pixels, the cel layout and the premultiplied flag; the caller
// owns it. Null for a null source. A render target's or a run-length image's pixels cannot be
// read: the copy stays clear.
Image* CopyImagePixels(Image* image);
