/*
 * Supplies the do-nothing defaults behind the drawing interface, so that a subclass overrides just
 * the operations it can carry out. DrawRect and FillScanLines do have bodies: they break their
 * shape into calls of the virtual FillRect, so a subclass that overrides FillRect alone gets
 * outlines and spans as well. The rest is cel arithmetic, where GetCelRect divides the image's
 * size by a grid that CopyCelLayout can take over from another image.
 */
#include "graphics/ImageInterface.h"

void ImageInterface::PolyFill(const IntPoint*, int, const FRect*, const Color&, const DrawState*, int, int) {}

void ImageInterface::FillRect(const Rect&, const Color&, const DrawState*) {}

// With Rect(10, 20, 5, 4) the rows at y 20 and y 24 cover x 10 to 15, and the columns at x 10 and
// x 15 cover y 21 to 23. The columns leave the corners to the rows, since a corner filled twice
// would show in a translucent colour.
void ImageInterface::DrawRect(const Rect& rect, const Color& color, const DrawState* state) {
    FillRect(Rect(rect.x, rect.y, rect.width + 1, 1), color, state);
    FillRect(Rect(rect.x, rect.y + rect.height, rect.width + 1, 1), color, state);
    FillRect(Rect(rect.x, rect.y + 1, 1, rect.height - 1), color, state);
    FillRect(Rect(rect.x + rect.width, rect.y + 1, 1, rect.height - 1), color, state);
}

void ImageInterface::ClearRect(const Rect&) {}

void ImageInterface::DrawLine(float, float, float, float, const Color&, const DrawState*) {}

void ImageInterface::PolyLine(const std::vector<FloatPoint>&, const FRect*, const Color&, const DrawState*) {}

void ImageInterface::DrawLineAA(float, float, float, float, const Color&, const DrawState*) {}

void ImageInterface::FillScanLines(const ScanLine* spans, int count, const Color& color,
                                   const DrawState* state) {
    for (int i = 0; i < count; ++i)
        FillRect(Rect(spans[i].x, spans[i].y, spans[i].width, 1), color, state);
}

void ImageInterface::Blt(Image*, float, float, const FRect&, const Color&, const DrawState*) {}

void ImageInterface::BltF(Image*, float, float, const FRect&, const FRect&, const Color&, const DrawState*) {}

void ImageInterface::BltRotated(Image*, float, float, const FRect&, const FRect&, const Color&,
                                const DrawState*, float, float, float) {}

void ImageInterface::StretchBlt(Image*, const FRect&, const FRect&, const FRect&, const Color&,
                                const DrawState*) {}

void ImageInterface::BltMatrix(Image*, float, float, const Matrix4&, const FRect&, const Color&,
                               const DrawState*, const FRect&) {}

void ImageInterface::BltTrianglesTex(Image*, const TexturedTriangle*, int, const FRect&, const Color&,
                                     const DrawState*, float, float) {}

void ImageInterface::BltMirror(Image*, float, float, const FRect&, const Color&, const DrawState*) {}

void ImageInterface::StretchBltMirror(Image*, const FRect&, const FRect&, const FRect&, const Color&,
                                      const DrawState*) {}

void ImageInterface::BltWithSecondImage(Image*, float, float, const FRect&, Image*, const FRect&,
                                        const Color&, const DrawState*) {}

void ImageInterface::BltWithSecondImageClipped(Image*, float, float, const FRect&, const FRect&, Image*,
                                               const FRect&, const Color&, const DrawState*) {}

void ImageInterface::DrawTriangles(Image*, const std::vector<BatchQuad>&, const DrawState*) {}

void ImageInterface::DrawTrianglesTwoTextures(Image*, Image*, const std::vector<BatchPairQuad>&,
                                              const DrawState*) {}

void ImageInterface::BltMatrixVertices(Image*, const Matrix4&, const FRect&, int, int, const FRect&,
                                       const Color&, const DrawState*, float, float) {}

// Cels are numbered row by row from the top left: in a 100 x 60 image with 4 columns and 2 rows,
// cel 6 is column 2 of row 1, so (50, 30, 25, 30). The caller keeps cel inside the grid, as
// nothing here checks it.
Rect ImageInterface::GetCelRect(int cel) const {
    // A count of zero or less is taken as 1, which keeps the divisions below from dividing by
    // zero.
    const int columns = mColumns > 0 ? mColumns : 1;
    const int rows = mRows > 0 ? mRows : 1;
    const int celWidth = mWidth / columns;
    const int celHeight = mHeight / rows;
    return Rect(celWidth * (cel % columns), celHeight * (cel / columns), celWidth, celHeight);
}

// Copies the counts and not the cel size, which still follows from this image's own width and
// height.
void ImageInterface::CopyCelLayout(const ImageInterface* from) {
    mRows = from->mRows;
    mColumns = from->mColumns;
}
