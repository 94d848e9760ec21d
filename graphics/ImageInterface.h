#pragma once

// The abstract drawing target and drawing source of the renderer: a size, a cel grid and the
// drawing operations a drawing context hands its work to. The base draws nothing (apart from
// the outlines and scan lines it builds from filled rectangles), so a context on a bare
// ImageInterface is harmless; Image draws through the renderer.

#include "graphics/BatchPairQuad.h"
#include "graphics/BatchQuad.h"
#include "graphics/Color.h"
#include "graphics/DrawState.h"
#include "graphics/Rect.h"
#include "graphics/TexturedTriangle.h"

#include <string>
#include <vector>

class Image;
class Matrix4;

struct IntPoint {
    int x = 0;
    int y = 0;
    bool operator==(const IntPoint&) const = default;
};

struct FloatPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// One horizontal span of FillScanLines.
struct ScanLine {
    int y = 0;
    int x = 0;
    int width = 0;
};

class ImageInterface {
public:
    ImageInterface() = default;
    ImageInterface(const ImageInterface&) = delete;
    ImageInterface& operator=(const ImageInterface&) = delete;
    virtual ~ImageInterface() = default;

    // Shapes. Colours are drawn as given (premultiplied on packing).
    virtual void PolyFill(const IntPoint* points, int count, const FRect* clip, const Color& color,
                          const DrawState* state, int offsetX, int offsetY);
    virtual void FillRect(const Rect& rect, const Color& color, const DrawState* state);
    // Four filled rectangles: the outline covers (width + 1) x (height + 1) pixels.
    virtual void DrawRect(const Rect& rect, const Color& color, const DrawState* state);
    // Transparent black over the rectangle, ignoring the draw state.
    virtual void ClearRect(const Rect& rect);
    // Both end points drawn.
    virtual void DrawLine(float x1, float y1, float x2, float y2, const Color& color, const DrawState* state);
    virtual void PolyLine(const std::vector<FloatPoint>& points, const FRect* clip, const Color& color,
                          const DrawState* state);
    virtual void DrawLineAA(float x1, float y1, float x2, float y2, const Color& color,
                            const DrawState* state);
    // One FillRect of height 1 per span.
    virtual void FillScanLines(const ScanLine* spans, int count, const Color& color, const DrawState* state);

    // Images. Sources are rectangles of the source image; clips are in this image's pixels.
    virtual void Blt(Image* image, float x, float y, const FRect& source, const Color& color,
                     const DrawState* state);
    virtual void BltF(Image* image, float x, float y, const FRect& source, const FRect& clip,
                      const Color& color, const DrawState* state);
    // Rotated by angle (radians) about (centre x, centre y) of the source, which lands at
    // (x + centre x, y + centre y).
    virtual void BltRotated(Image* image, float x, float y, const FRect& source, const FRect& clip,
                            const Color& color, const DrawState* state, float angle, float centerX,
                            float centerY);
    virtual void StretchBlt(Image* image, const FRect& dest, const FRect& source, const FRect& clip,
                            const Color& color, const DrawState* state);
    // The source's centre lands at (x, y); the matrix applies about it.
    virtual void BltMatrix(Image* image, float x, float y, const Matrix4& matrix, const FRect& clip,
                           const Color& color, const DrawState* state, const FRect& source);
    virtual void BltTrianglesTex(Image* image, const TexturedTriangle* triangles, int count,
                                 const FRect& clip, const Color& color, const DrawState* state, float x,
                                 float y);
    // Mirrored left to right: source point (px, py) lands at (x + source width - px, y + py).
    virtual void BltMirror(Image* image, float x, float y, const FRect& source, const Color& color,
                           const DrawState* state);
    virtual void StretchBltMirror(Image* image, const FRect& dest, const FRect& source, const FRect& clip,
                                  const Color& color, const DrawState* state);
    // The image multiplied by a second image sampled over its own source across the same area.
    virtual void BltWithSecondImage(Image* image, float x, float y, const FRect& source, Image* second,
                                    const FRect& secondSource, const Color& color, const DrawState* state);
    virtual void BltWithSecondImageClipped(Image* image, float x, float y, const FRect& source,
                                           const FRect& clip, Image* second, const FRect& secondSource,
                                           const Color& color, const DrawState* state);
    // Batched quads of one image: one device draw per texture piece.
    virtual void DrawTriangles(Image* image, const std::vector<BatchQuad>& quads, const DrawState* state);
    virtual void DrawTrianglesTwoTextures(Image* image, Image* second,
                                          const std::vector<BatchPairQuad>& quads, const DrawState* state);
    // The source as a grid of columns x rows quads under the matrix, centred at (x, y).
    virtual void BltMatrixVertices(Image* image, const Matrix4& matrix, const FRect& source, int columns,
                                   int rows, const FRect& clip, const Color& color, const DrawState* state,
                                   float x, float y);

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    // ((width / columns) * (cel % columns), (height / rows) * (cel / columns), cel size).
    Rect GetCelRect(int cel) const;
    void CopyCelLayout(const ImageInterface* from);

    std::string mFileName; // the path the image was loaded from
    std::string mName;     // the asset name
    int mWidth = 0;
    int mHeight = 0;
    int mRows = 1;
    int mColumns = 1;
};
