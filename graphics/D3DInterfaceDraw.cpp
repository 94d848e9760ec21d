// The renderer's drawing operations: each opens the scene when needed, applies the draw state
// and the scissor, then submits untextured geometry itself or hands textured geometry to the
// image's texture pieces. The calling image slot holds the device lock and has made its image
// the render target.

#include "base/Matrix4.h"
#include "graphics/D3DInterface.h"
#include "graphics/Image.h"
#include "graphics/TexturePieces.h"
#include "graphics/VertexFormats.h"
#include "graphics/VertexList.h"

#include <algorithm>
#include <vector>

namespace {

// A null state stands for one shared default object. It is static, so the returned reference stays
// valid after the call.
const DrawState& StateOf(const DrawState* state) {
    static const DrawState kDefault;
    return state ? *state : kDefault;
}

// The line strip's vertices, kept between draws and never shrunk.
std::vector<TexVertex> gLineVertices;

} // namespace

void D3DInterface::Blt(Image* image, float x, float y, const FRect& source, const Color& color,
                       const DrawState* state) {
    // Drawing is skipped silently when the scene cannot be drawn into or the image has no texture
    // pieces; callers get no result to test.
    if (!PreDraw() || !image || !image->mTexturePieces) return;
    SetupDrawMode(image, &StateOf(state));
    // The device keeps its states from draw to draw, so an operation without a clip passes null
    // explicitly. Without this call the clip of an earlier draw could still cut this one.
    SetScissor(nullptr);
    image->mTexturePieces->Blt(source, mDevice, x, y, color.ToInt());
}

// The matrix steps apply in the order written. The picture is moved left by its width, flipped
// about x = 0, which brings it back to positive x, and then placed. With a width of 10 and x = 100
// the left edge goes 0, -10, 10, 110 and the right edge 10, 0, 0, 100, so the mirrored picture
// fills the same span as the plain one.
void D3DInterface::BltMirror(Image* image, float x, float y, const FRect& source, const Color& color,
                             const DrawState* state) {
    Matrix4 matrix;
    matrix.Translate(-source.width, 0.0f, 0.0f);
    matrix.Scale(-1.0f, 1.0f, 1.0f);
    matrix.Translate(x, y, 0.0f);
    BltMatrix(image, nullptr, color, state, source, matrix, 0.0f, 0.0f, false);
}

void D3DInterface::StretchBlt(Image* image, const FRect& dest, const FRect& source, const FRect* clip,
                              const Color& color, const DrawState* state, bool mirror) {
    // An empty source would make the scale factors below divide by zero.
    if (source.width <= 0.0f || source.height <= 0.0f) return;
    const float sx = dest.width / source.width;
    const float sy = dest.height / source.height;
    Matrix4 matrix;
    if (mirror) {
        // The shift comes before the scaling, so it takes the unscaled source width. For a source
        // 20 wide and a destination 50 wide, sx is 2.5: the left edge goes 0, -20, 50 and the
        // right edge 20, 0, 0.
        matrix.Translate(-source.width, 0.0f, 0.0f);
        matrix.Scale(-sx, sy, 1.0f);
    } else {
        matrix.Scale(sx, sy, 1.0f);
    }
    matrix.Translate(dest.x, dest.y, 0.0f);
    BltMatrix(image, clip, color, state, source, matrix, 0.0f, 0.0f, false);
}

// The centre is given relative to the picture's corner. It is moved to the origin, the rotation
// turns about it, and it is put back at x + centerX, y + centerY. With x = 100 and centerX = 8 the
// pivot stays at 108 for every angle.
void D3DInterface::BltRotated(Image* image, float x, float y, const FRect& source, const FRect* clip,
                              const Color& color, const DrawState* state, float angle, float centerX,
                              float centerY) {
    Matrix4 matrix;
    matrix.Translate(-centerX, -centerY, 0.0f);
    matrix.RotateZ(angle);
    matrix.Translate(x + centerX, y + centerY, 0.0f);
    BltMatrix(image, clip, color, state, source, matrix, 0.0f, 0.0f, false);
}

// BltMirror, StretchBlt and BltRotated end here and rely on its checks of the image. Their
// matrices already hold the position, which is why they pass 0, 0 for x and y; adding the position
// again would move the picture twice.
void D3DInterface::BltMatrix(Image* image, const FRect* clip, const Color& color, const DrawState* state,
                             const FRect& source, const Matrix4& matrix, float x, float y, bool centred) {
    if (!PreDraw() || !image || !image->mTexturePieces) return;
    SetupDrawMode(image, &StateOf(state));
    SetScissor(clip);
    image->mTexturePieces->BltMatrix(source, mDevice, matrix, color.ToInt(), x, y, centred);
}

void D3DInterface::BltWithSecondImage(Image* image, float x, float y, const FRect& source, Image* second,
                                      const FRect& secondSource, const Color& color, const DrawState* state,
                                      const FRect* clip) {
    // Both images need texture pieces, but the draw mode below is set up from the first image
    // alone.
    if (!PreDraw() || !image || !image->mTexturePieces || !second || !second->mTexturePieces) return;
    SetupDrawMode(image, &StateOf(state));
    SetScissor(clip);
    image->mTexturePieces->BltWithSecondImage(color.ToInt(), mDevice, source, x, y, second->mTexturePieces,
                                              secondSource);
}

void D3DInterface::DrawTriangles(Image* image, const std::vector<BatchQuad>& quads, const DrawState* state) {
    if (!PreDraw() || !image || !image->mTexturePieces) return;
    SetupDrawMode(image, &StateOf(state));
    SetScissor(nullptr);
    image->mTexturePieces->DrawTriangles(quads, mDevice);
}

void D3DInterface::DrawTrianglesTwoTextures(Image* image, Image* second,
                                            const std::vector<BatchPairQuad>& quads, const DrawState* state) {
    // The second image must consist of exactly one texture piece; if it was split into several,
    // nothing is drawn. The first image is not limited in this way.
    if (!PreDraw() || !image || !image->mTexturePieces || !second || !second->mTexturePieces ||
        second->mTexturePieces->mPieces.size() != 1)
        return;
    SetupDrawMode(image, &StateOf(state));
    SetScissor(nullptr);
    image->mTexturePieces->DrawTrianglesTwoTextures(mDevice, second->mTexturePieces, quads);
}

void D3DInterface::BltTrianglesTex(Image* image, const TexturedTriangle* triangles, int count,
                                   const Color& defaultColor, const DrawState* state, float x, float y) {
    if (!PreDraw() || !image || !image->mTexturePieces) return;
    SetupDrawMode(image, &StateOf(state));
    SetScissor(nullptr);
    image->mTexturePieces->BltTrianglesTex(mDevice, triangles, count, defaultColor.ToInt(), x, y);
}

void D3DInterface::BltMatrixVertices(Image* image, const FRect* clip, const Color& color,
                                     const DrawState* state, const FRect& source, const Matrix4& matrix,
                                     int columns, int rows, float x, float y) {
    if (!PreDraw() || !image || !image->mTexturePieces) return;
    SetupDrawMode(image, &StateOf(state));
    SetScissor(clip);
    image->mTexturePieces->BltMatrixVertices(source, matrix, color.ToInt(), columns, rows, mDevice, x, y);
}

void D3DInterface::PolyLine(const std::vector<FloatPoint>& points, const FRect* clip, const Color& color,
                            const DrawState* state) {
    // The points are counted before PreDraw, so a line without a segment leaves the device
    // untouched.
    if (points.size() < 2 || !PreDraw()) return;
    SetupDrawMode(nullptr, &StateOf(state));
    SetScissor(clip);
    // The buffer may be longer than this line and hold vertices of an earlier one beyond it. The
    // primitive count below keeps those from being drawn. Sharing the buffer between calls depends
    // on the device lock.
    if (gLineVertices.size() < points.size()) gLineVertices.resize(points.size());
    const DWORD packed = color.ToInt();
    for (std::size_t i = 0; i < points.size(); ++i)
        gLineVertices[i] = TexVertex{points[i].x, points[i].y, 0.0f, packed, 0.0f, 0.0f};
    // A texture left bound by an earlier image draw could otherwise colour the line; the vertices
    // carry only dummy texture coordinates.
    CheckD3DError("SetTexture NULL", mDevice->SetTexture(0, nullptr));
    // A strip of n points has n - 1 segments and does not close itself: an outline must repeat its
    // first point at the end.
    CheckD3DError("DrawPrimitive (Line)",
                  mDevice->DrawPrimitiveUP(D3DPT_LINESTRIP, static_cast<UINT>(points.size() - 1),
                                           gLineVertices.data(), sizeof(TexVertex)));
}

void D3DInterface::FillRect(const Rect& rect, const Color& color, const DrawState* state) {
    // A rectangle of no (or negative) size covers nothing.
    if (rect.width <= 0 || rect.height <= 0 || !PreDraw()) return;
    SetupDrawMode(nullptr, &StateOf(state));
    SetScissor(nullptr);
    // Direct3D 9 puts pixel centres at whole coordinates, so the edges are moved half a pixel to
    // run between pixels. With x = 10 and width 3 they lie at 9.5 and 12.5 and enclose the centres
    // 10, 11 and 12, exactly three columns.
    const float left = static_cast<float>(rect.x) - 0.5f;
    const float top = static_cast<float>(rect.y) - 0.5f;
    const float right = static_cast<float>(rect.x + rect.width) - 0.5f;
    const float bottom = static_cast<float>(rect.y + rect.height) - 0.5f;
    const DWORD packed = color.ToInt();
    // Strip order, left pair before right pair: the two triangles share the diagonal from bottom
    // left to top right. Listing the corners around the rectangle instead would leave part of it
    // uncovered.
    const TexVertex vertices[4] = {
        {left, top, 0.0f, packed, 0.0f, 0.0f},
        {left, bottom, 0.0f, packed, 0.0f, 0.0f},
        {right, top, 0.0f, packed, 0.0f, 0.0f},
        {right, bottom, 0.0f, packed, 0.0f, 0.0f},
    };
    CheckD3DError("SetTexture NULL", mDevice->SetTexture(0, nullptr));
    CheckD3DError("DrawPrimitive (Rect)",
                  mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(TexVertex)));
}

void D3DInterface::ClearRect(const Rect& rect) {
    if (!PreDraw()) return;
    // D3DRECT takes corners, not a size, with the right and bottom edges exclusive: x = 10 and
    // width 3 give 10 to 13.
    const D3DRECT area{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
    // Clear does not blend. It writes 0 to all channels, alpha included, so the area becomes
    // transparent, which filling with a transparent colour under ordinary blending would not
    // achieve.
    CheckD3DError("Clear Rect", mDevice->Clear(1, &area, D3DCLEAR_TARGET, 0, 0.0f, 0));
}

void D3DInterface::PolyFill(const IntPoint* points, int count, const FRect* clip, const Color& color,
                            const DrawState* state, int offsetX, int offsetY) {
    if (!points || count < 3 || !PreDraw()) return;
    SetupDrawMode(nullptr, &StateOf(state));
    SetScissor(clip);
    CheckD3DError("SetTexture NULL", mDevice->SetTexture(0, nullptr));
    const DWORD packed = color.ToInt();
    VertexList vertices;
    for (int i = 0; i < count; ++i)
        vertices.Add(TexVertex{static_cast<float>(points[i].x + offsetX),
                               static_cast<float>(points[i].y + offsetY), 0.0f, packed, 0.0f, 0.0f});
    // In a fan every triangle starts at the first point: four points give (0, 1, 2) and (0, 2, 3),
    // hence count - 2 triangles. This fills convex outlines correctly; a concave one may be
    // covered outside its edge.
    CheckD3DError("DrawPrimitive (FillPoly)",
                  mDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, static_cast<UINT>(count - 2),
                                           vertices.mVertices, sizeof(TexVertex)));
}
