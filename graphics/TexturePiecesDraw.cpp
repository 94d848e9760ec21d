// The geometry that draws requests over an image's texture pieces: one group of quads or
// triangles per piece, with texture coordinates inside that piece. Runs under the renderer's
// device lock, which also guards the shared vertex buffers.

#include "base/CriticalSection.h"
#include "base/Matrix4.h"
#include "graphics/D3DInterface.h"
#include "graphics/GraphicsHost.h"
#include "graphics/Image.h"
#include "graphics/TexturePieces.h"
#include "graphics/VertexFormats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// 16-bit indices reach 65,536 vertices: a draw holds at most this many quads.
constexpr std::size_t kMaxQuadsPerDraw = 65536 / 4;

// Scratch buffers kept between draws, so a draw no larger than an earlier one allocates nothing
// here. They are only ever enlarged, through Grow, until FreeVertexBatches empties them, and each
// draw overwrites the stretch it uses.
std::vector<TexVertex2> gTwoTextureVertices;
std::vector<TexVertex> gBatchVertices;
std::vector<NormalTexVertex> gGridVertices;
std::vector<std::uint16_t> gIndices;     // the quad pattern of QuadIndices
std::vector<std::uint16_t> gGridIndices; // the last grid's

// Throws the old contents away: swapping in an empty vector first means resize has nothing to copy
// and the old block is freed before the new one is allocated. Callers must refill the buffer after
// a growth, and pointers taken before it are dead. A buffer that is already large enough is left
// as it is.
template <class T> void Grow(std::vector<T>& buffer, std::size_t size) {
    if (buffer.size() < size) {
        std::vector<T>().swap(buffer);
        buffer.resize(size);
    }
}

// Indices of quads laid out as four vertices each: base, base + 1, base + 2, base + 2, base + 1,
// base + 3 per quad, for up to kMaxQuadsPerDraw quads.
const std::uint16_t* QuadIndices(std::size_t quads) {
    // The cap keeps the indices within 16 bits: the last quad, 16,383, has base 65,532 and ends at
    // index 65,535. One more quad would wrap round to 0.
    quads = std::min(quads, kMaxQuadsPerDraw);
    // The size doubles as the record of how much of the pattern is filled in, so growing and
    // filling must stay together. Grow drops the old pattern, which is why the loop starts again
    // at quad 0 and not at the first new one.
    if (gIndices.size() < quads * 6) {
        Grow(gIndices, quads * 6);
        for (std::size_t i = 0; i < quads; ++i) {
            const auto base = static_cast<std::uint16_t>(i * 4);
            std::uint16_t* out = gIndices.data() + i * 6;
            out[0] = base;
            out[1] = static_cast<std::uint16_t>(base + 1);
            out[2] = static_cast<std::uint16_t>(base + 2);
            out[3] = static_cast<std::uint16_t>(base + 2);
            out[4] = static_cast<std::uint16_t>(base + 1);
            out[5] = static_cast<std::uint16_t>(base + 3);
        }
    }
    // The pointer holds until a later call with more quads grows the buffer or FreeVertexBatches
    // empties it, so fetch it anew for each draw list.
    return gIndices.data();
}

// Draws quads stored as four vertices each, in draws of at most kMaxQuadsPerDraw quads.
template <class Vertex>
void DrawQuadList(IDirect3DDevice9* device, IDirect3DTexture9* texture, const Vertex* vertices,
                  std::size_t quads, int textureStage) {
    // Pieces that no quad touched arrive here with a count of 0 and cost neither a texture change
    // nor a draw.
    if (quads == 0) return;
    CheckD3DError("SetTexture", device->SetTexture(static_cast<DWORD>(textureStage), texture));
    const std::uint16_t* indices = QuadIndices(quads);
    // Each draw moves the vertex pointer forward and reuses the same indices from 0. With 20,000
    // quads the first draw takes 16,384 and the second 3,616, starting at vertex 65,536, a number
    // that a 16-bit index could not reach.
    for (std::size_t start = 0; start < quads; start += kMaxQuadsPerDraw) {
        const std::size_t count = std::min(kMaxQuadsPerDraw, quads - start);
        CheckD3DError("DrawIndexedPrimitiveUP",
                      device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(count * 4),
                                                     static_cast<UINT>(count * 2), indices, D3DFMT_INDEX16,
                                                     vertices + start * 4, sizeof(Vertex)));
    }
}

// Takes a point of the flat image, with z = 0 and w = 1. Callers use only x, y and z of the
// result; nothing here divides by w.
Vector4 Transform(const Matrix4& matrix, float x, float y) {
    return matrix.TransformVec4(Vector4{x, y, 0.0f, 1.0f});
}

// Reads exactly 16 floats in their stored order, without transposing, so the pointer must have
// that many behind it.
Matrix4 MatrixOf(const float* values) {
    Matrix4 matrix;
    std::copy(values, values + 16, matrix.m);
    return matrix;
}

// One vertex of a textured triangle in the scaled texture space of the pieces (u and v counted
// in regular pieces), with the colour split into channels so that clipping can interpolate it.
struct ClipVertex {
    float x, y, u, v;
    // Channels run from 0 to 255 as floats and stay unrounded until PackColor.
    float a, r, g, b;
};

// Gives p at t = 0 and q at t = 1, moving position, texture coordinates and colour together, so a
// cut edge keeps the gradient it had before the cut.
ClipVertex Lerp(const ClipVertex& p, const ClipVertex& q, float t) {
    return ClipVertex{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.u + (q.u - p.u) * t,
                      p.v + (q.v - p.v) * t, p.a + (q.a - p.a) * t, p.r + (q.r - p.r) * t,
                      p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t};
}

// Keeps the part of the polygon where sign * (coordinate - bound) >= 0 (axis 0: u, 1: v).
void ClipPolygon(std::vector<ClipVertex>& polygon, int axis, float bound, float sign) {
    // Walks the edges in order and so keeps the winding. Cutting a convex polygon along one line
    // adds at most one vertex, which the reserve covers. An empty polygon stays empty.
    std::vector<ClipVertex> out;
    out.reserve(polygon.size() + 2);
    auto value = [&](const ClipVertex& p) { return sign * ((axis == 0 ? p.u : p.v) - bound); };
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const ClipVertex& p = polygon[i];
        const ClipVertex& q = polygon[(i + 1) % polygon.size()];
        const float dp = value(p);
        const float dq = value(q);
        if (dp >= 0.0f) out.push_back(p);
        // The two distances lie on different sides of the bound here, so dp - dq cannot be 0 and t
        // stays within 0..1. With bound 1 and sign 1, an edge from u = 1.5 to u = 0.5 has dp = 0.5
        // and dq = -0.5, giving t = 0.5 and a new vertex at u = 1. A vertex exactly on the bound
        // may be added twice, which only makes a triangle without area.
        if ((dp >= 0.0f) != (dq >= 0.0f)) out.push_back(Lerp(p, q, dp / (dp - dq)));
    }
    polygon.swap(out);
}

std::uint32_t PackColor(const ClipVertex& p) {
    // Rounds to the nearest whole value, so 127.5 becomes 128. The clamp keeps a channel from
    // spilling into the bits of its neighbour.
    auto channel = [](float c) { return static_cast<std::uint32_t>(std::clamp(std::lround(c), 0L, 255L)); };
    return channel(p.a) << 24 | channel(p.r) << 16 | channel(p.g) << 8 | channel(p.b);
}

} // namespace

// Steps over the source from left to right and top to bottom, calling fn once for each textured
// part with that part's offset from the source's top left corner. If a piece border lies at x =
// 256, a source from x = 200 with width 100 gives parts 56 and 44 wide, at offsets 0 and 56.
// Callers add their own origin to the offsets.
template <class PartFn> void TexturePieces::WalkSource(const FRect& source, PartFn&& fn) {
    const float right = source.x + source.width;
    const float bottom = source.y + source.height;
    float offsetY = 0.0f;
    for (float sy = source.y; sy < bottom;) {
        // Starting with all the remaining height matters when the source has no width: the inner
        // loop then never runs, and this value ends the outer loop after one pass.
        float rowHeight = bottom - sy;
        float offsetX = 0.0f;
        for (float sx = source.x; sx < right;) {
            PiecePart part;
            // Width and height go in as the size still wanted and come back as the size this piece
            // can supply.
            part.mWidth = right - sx;
            part.mHeight = bottom - sy;
            part.mTexture = GetPieceAt(sx, sy, &part.mWidth, &part.mHeight, &part.mLeftU, &part.mTopV,
                                       &part.mRightU, &part.mBottomV, &part.mIndex);
            if (part.mWidth <= 0.0f || part.mHeight <= 0.0f) {
                // The point lies past the pieces (a source outside the image): the row ends here.
                part.mTexture = nullptr;
                // Taking all the remaining width carries sx to the right edge. A step of 0 would
                // look up the same point for ever.
                part.mWidth = right - sx;
                part.mHeight = bottom - sy;
            }
            // A part without a texture is not drawn, but the offsets still advance past it, so the
            // parts after it keep their places.
            if (part.mTexture) fn(part, offsetX, offsetY);
            sx += part.mWidth;
            offsetX += part.mWidth;
            rowHeight = part.mHeight;
        }
        sy += rowHeight;
        offsetY += rowHeight;
    }
}

// Draws one part as a two-triangle strip, with the corners in the order left top, left bottom,
// right top, right bottom. It does not set the vertex format and relies on kTexVertexFVF being
// current, which is why the draws that change the format put it back.
void TexturePieces::DrawPlainQuad(IDirect3DDevice9* device, const PiecePart& part, float dx, float dy,
                                  DWORD color, const char* setTextureName, const char* drawName) {
    // Direct3D 9 has its pixel centres at whole coordinates, so the half-pixel shift lines texels
    // up with pixels. At dx = 10 a part 32 wide runs from 9.5 to 41.5 and covers the centres 10 to
    // 41.
    const float left = dx - 0.5f;
    const float top = dy - 0.5f;
    const float right = dx + part.mWidth - 0.5f;
    const float bottom = dy + part.mHeight - 0.5f;
    const TexVertex vertices[4] = {
        {left, top, 0.0f, color, part.mLeftU, part.mTopV},
        {left, bottom, 0.0f, color, part.mLeftU, part.mBottomV},
        {right, top, 0.0f, color, part.mRightU, part.mTopV},
        {right, bottom, 0.0f, color, part.mRightU, part.mBottomV},
    };
    CheckD3DError(setTextureName, device->SetTexture(0, part.mTexture));
    CheckD3DError(drawName, device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(TexVertex)));
}

void TexturePieces::Blt(const FRect& source, IDirect3DDevice9* device, float x, float y, DWORD color) {
    // Images with this flag go through Build on each draw, with the source's corner as the point.
    // It has to come before WalkSource, which looks the pieces up.
    if (mImage && (mImage->mFlags & kImageFlagRunLengthCels) != 0) {
        const float point[2] = {source.x, source.y};
        Build(mImage, device, point);
    }
    // The image's draw offset moves unrotated draws only. BltMatrix, BltMatrixVertices and the
    // matrix quads of DrawTriangles place the image by matrix and position alone.
    if (mImage && mImage->mHasDrawOffset) {
        x += mImage->mDrawOffsetX;
        y += mImage->mDrawOffsetY;
    }
    WalkSource(source, [&](const PiecePart& part, float px, float py) {
        DrawPlainQuad(device, part, x + px, y + py, color, "SetTexture", "DrawPrimitive (Tri)");
    });
}

void TexturePieces::BltMatrix(const FRect& source, IDirect3DDevice9* device, const Matrix4& matrix,
                              DWORD color, float x, float y, bool centred) {
    if (mImage && (mImage->mFlags & kImageFlagRunLengthCels) != 0) {
        const float point[2] = {source.x, source.y};
        Build(mImage, device, point);
    }
    // The matrix turns and scales about its own origin, so this picks the pivot. A centred 64 by
    // 32 source starts at (-32, -16) and turns about its middle; otherwise it turns about its top
    // left corner.
    const float originX = centred ? -source.width / 2.0f : 0.0f;
    const float originY = centred ? -source.height / 2.0f : 0.0f;
    WalkSource(source, [&](const PiecePart& part, float px, float py) {
        const float lx = originX + px;
        const float ly = originY + py;
        // Each part transforms its own corners with the one matrix of the whole source, so
        // neighbouring parts meet along their common border. The order has to match us and vs
        // below and the triangle strip.
        const Vector4 corners[4] = {Transform(matrix, lx, ly), Transform(matrix, lx, ly + part.mHeight),
                                    Transform(matrix, lx + part.mWidth, ly),
                                    Transform(matrix, lx + part.mWidth, ly + part.mHeight)};
        const float us[4] = {part.mLeftU, part.mLeftU, part.mRightU, part.mRightU};
        const float vs[4] = {part.mTopV, part.mBottomV, part.mTopV, part.mBottomV};
        TexVertex vertices[4];
        // x and y are added after the matrix, so they move the finished shape on the screen and
        // are neither turned nor scaled.
        for (int i = 0; i < 4; ++i)
            vertices[i] = TexVertex{
                corners[i].x + x - 0.5f, corners[i].y + y - 0.5f, corners[i].z, color, us[i], vs[i]};
        CheckD3DError("SetTexture gTexture", device->SetTexture(0, part.mTexture));
        CheckD3DError("DrawPrimitive (Tri) 3",
                      device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(TexVertex)));
    });
}

void TexturePieces::BltWithSecondImage(DWORD color, IDirect3DDevice9* device, const FRect& source, float x,
                                       float y, TexturePieces* second, const FRect& secondSource) {
    // The source's size is a divisor further down, so an empty source has to leave here. All the
    // early returns come before the first change of device state, so there is nothing for them to
    // restore.
    if (!second || source.width <= 0.0f || source.height <= 0.0f) return;
    IDirect3DTexture9* secondTexture = nullptr;
    float secondLeft = 0.0f;
    float secondTop = 0.0f;
    float secondRight = 0.0f;
    float secondBottom = 0.0f;
    // With a single piece the coordinates are worked out directly, and the second source may reach
    // past the piece: values outside 0..1 are then left to the texture addressing. On a piece 256
    // wide, a second source at x = 64 with width 128 gives 0.25 to 0.75.
    if (second->mPieces.size() == 1) {
        secondTexture = second->mPieces[0].mTexture;
        secondLeft = secondSource.x / static_cast<float>(second->mPieceWidth);
        secondRight = (secondSource.x + secondSource.width) / static_cast<float>(second->mPieceWidth);
        secondTop = secondSource.y / static_cast<float>(second->mPieceHeight);
        secondBottom = (secondSource.y + secondSource.height) / static_cast<float>(second->mPieceHeight);
    } else {
        float width = secondSource.width;
        float height = secondSource.height;
        // The wanted size goes in and comes back cut at the piece's border, so a smaller result
        // means that the second source crosses into another piece.
        secondTexture = second->GetPieceAt(secondSource.x, secondSource.y, &width, &height, &secondLeft,
                                           &secondTop, &secondRight, &secondBottom, nullptr);
        // The second source must lie in one piece.
        if (width < secondSource.width || height < secondSource.height) return;
    }
    if (!secondTexture) return;
    if (mImage && (mImage->mFlags & kImageFlagRunLengthCels) != 0) {
        const float point[2] = {source.x, source.y};
        Build(mImage, device, point);
    }
    if (mImage && mImage->mHasDrawOffset) {
        x += mImage->mDrawOffsetX;
        y += mImage->mDrawOffsetY;
    }
    // The format and the second texture are the same for all parts and are set once, before the
    // walk. Only the texture of stage 0 changes from part to part.
    CheckD3DError("SetFVF", device->SetFVF(kTexVertex2FVF));
    CheckD3DError("SetTexture", device->SetTexture(1, secondTexture));
    const float secondUSpan = secondRight - secondLeft;
    const float secondVSpan = secondBottom - secondTop;
    WalkSource(source, [&](const PiecePart& part, float px, float py) {
        const float left = x + px - 0.5f;
        const float top = y + py - 0.5f;
        // The second source is stretched over the whole first source, so each part takes the share
        // that matches its place. For a source 300 wide, a part at px = 256 with width 44 takes
        // the span from 256/300, about 0.853, to 1.
        const float u2Left = secondLeft + px / source.width * secondUSpan;
        const float u2Right = secondLeft + (px + part.mWidth) / source.width * secondUSpan;
        const float v2Top = secondTop + py / source.height * secondVSpan;
        const float v2Bottom = secondTop + (py + part.mHeight) / source.height * secondVSpan;
        const TexVertex2 vertices[4] = {
            {left, top, 0.0f, color, part.mLeftU, part.mTopV, u2Left, v2Top},
            {left, top + part.mHeight, 0.0f, color, part.mLeftU, part.mBottomV, u2Left, v2Bottom},
            {left + part.mWidth, top, 0.0f, color, part.mRightU, part.mTopV, u2Right, v2Top},
            {left + part.mWidth, top + part.mHeight, 0.0f, color, part.mRightU, part.mBottomV, u2Right,
             v2Bottom},
        };
        CheckD3DError("SetTexture gTexture", device->SetTexture(0, part.mTexture));
        CheckD3DError("DrawPrimitive (Tri) 1",
                      device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(TexVertex2)));
    });
    // Back to the format that the other draws expect. Stage 1 is emptied so that the second
    // texture is not left bound for them.
    CheckD3DError("SetFVF", device->SetFVF(kTexVertexFVF));
    CheckD3DError("SetTexture", device->SetTexture(1, nullptr));
}

// Sorts the quads' parts by piece, then draws piece after piece, so each texture is bound once per
// call. Quads keep their order within one piece, but not across pieces: a part of a later quad on
// piece 0 is drawn before a part of an earlier quad on piece 1. That shows where such parts
// overlap.
void TexturePieces::DrawTriangles(const std::vector<BatchQuad>& quads, IDirect3DDevice9* device) {
    const std::size_t pieceCount = mPieces.size();
    const std::size_t quadCount = quads.size();
    if (pieceCount == 0 || quadCount == 0) return;
    // Each piece gets a stretch of quadCount quads of the shared buffer.
    Grow(gBatchVertices, pieceCount * quadCount * 4);
    // Counts the quads written to each piece's stretch. A stretch has room for one part per quad,
    // which is enough as long as a walk visits a piece no more than once for the same quad.
    std::vector<std::size_t> used(pieceCount, 0);
    const float offsetX = mImage && mImage->mHasDrawOffset ? mImage->mDrawOffsetX : 0.0f;
    const float offsetY = mImage && mImage->mHasDrawOffset ? mImage->mDrawOffsetY : 0.0f;
    for (const BatchQuad& quad : quads) {
        if (quad.mSource.width <= 0.0f || quad.mSource.height <= 0.0f) continue;
        const DWORD color = quad.mColor.ToInt();
        // Kind 1 puts the source's top left corner at the quad's position and adds the draw
        // offset. Other kinds read mMatrix, centre the source on the position and ignore the draw
        // offset.
        const bool plain = quad.mKind == 1;
        const Matrix4 matrix = plain ? Matrix4() : MatrixOf(quad.mMatrix);
        const float originX = -quad.mSource.width / 2.0f;
        const float originY = -quad.mSource.height / 2.0f;
        WalkSource(quad.mSource, [&](const PiecePart& part, float px, float py) {
            const auto piece = static_cast<std::size_t>(part.mIndex);
            // With 10 quads the stretch of piece 2 starts at vertex 2 * 10 * 4 = 80, and its
            // fourth quad starts at vertex 92. The index must belong to mPieces, since nothing
            // checks it here.
            TexVertex* out = gBatchVertices.data() + (piece * quadCount + used[piece]) * 4;
            const float us[4] = {part.mLeftU, part.mLeftU, part.mRightU, part.mRightU};
            const float vs[4] = {part.mTopV, part.mBottomV, part.mTopV, part.mBottomV};
            // The corner order is the one that QuadIndices expects: left top, left bottom, right
            // top, right bottom, so that 0, 1, 2 and 2, 1, 3 fill the quad.
            const float lx[4] = {0.0f, 0.0f, part.mWidth, part.mWidth};
            const float ly[4] = {0.0f, part.mHeight, 0.0f, part.mHeight};
            for (int i = 0; i < 4; ++i) {
                if (plain) {
                    out[i] = TexVertex{quad.mX + offsetX + px + lx[i] - 0.5f,
                                       quad.mY + offsetY + py + ly[i] - 0.5f,
                                       0.0f,
                                       color,
                                       us[i],
                                       vs[i]};
                } else {
                    const Vector4 r = Transform(matrix, originX + px + lx[i], originY + py + ly[i]);
                    out[i] = TexVertex{r.x + quad.mX - 0.5f, r.y + quad.mY - 0.5f, r.z, color, us[i], vs[i]};
                }
            }
            ++used[piece];
        });
    }
    for (std::size_t piece = 0; piece < pieceCount; ++piece)
        DrawQuadList(device, mPieces[piece].mTexture, gBatchVertices.data() + piece * quadCount * 4,
                     used[piece], 0);
}

// The two-texture form of DrawTriangles, with the same stretches per piece and the same drawing
// order. Its quads have no matrix form: they are all placed by their top left corner plus the draw
// offset.
void TexturePieces::DrawTrianglesTwoTextures(IDirect3DDevice9* device, TexturePieces* second,
                                             const std::vector<BatchPairQuad>& quads) {
    // One texture is bound to stage 1 for the whole batch, so the second image must consist of a
    // single piece; otherwise nothing is drawn.
    if (!second || second->mPieces.size() != 1 || !second->mPieces[0].mTexture) return;
    const std::size_t pieceCount = mPieces.size();
    const std::size_t quadCount = quads.size();
    if (pieceCount == 0 || quadCount == 0) return;
    Grow(gTwoTextureVertices, pieceCount * quadCount * 4);
    std::vector<std::size_t> used(pieceCount, 0);
    const float offsetX = mImage && mImage->mHasDrawOffset ? mImage->mDrawOffsetX : 0.0f;
    const float offsetY = mImage && mImage->mHasDrawOffset ? mImage->mDrawOffsetY : 0.0f;
    const float secondWidth = static_cast<float>(second->mPieceWidth);
    const float secondHeight = static_cast<float>(second->mPieceHeight);
    for (const BatchPairQuad& quad : quads) {
        const FRect& source = quad.mSource;
        if (source.width <= 0.0f || source.height <= 0.0f) continue;
        const DWORD color = quad.mColor.ToInt();
        // The second source in texture units of the single piece. The spans are kept apart from
        // the start so that each part can take its share of them below.
        const float u2 = quad.mSecondSource.x / secondWidth;
        const float v2 = quad.mSecondSource.y / secondHeight;
        const float u2Span = quad.mSecondSource.width / secondWidth;
        const float v2Span = quad.mSecondSource.height / secondHeight;
        WalkSource(source, [&](const PiecePart& part, float px, float py) {
            const auto piece = static_cast<std::size_t>(part.mIndex);
            TexVertex2* out = gTwoTextureVertices.data() + (piece * quadCount + used[piece]) * 4;
            const float left = quad.mX + offsetX + px - 0.5f;
            const float top = quad.mY + offsetY + py - 0.5f;
            const float u2Left = u2 + px / source.width * u2Span;
            const float u2Right = u2 + (px + part.mWidth) / source.width * u2Span;
            const float v2Top = v2 + py / source.height * v2Span;
            const float v2Bottom = v2 + (py + part.mHeight) / source.height * v2Span;
            out[0] = TexVertex2{left, top, 0.0f, color, part.mLeftU, part.mTopV, u2Left, v2Top};
            out[1] = TexVertex2{left,        top + part.mHeight, 0.0f,   color,
                                part.mLeftU, part.mBottomV,      u2Left, v2Bottom};
            out[2] =
                TexVertex2{left + part.mWidth, top, 0.0f, color, part.mRightU, part.mTopV, u2Right, v2Top};
            out[3] = TexVertex2{left + part.mWidth, top + part.mHeight, 0.0f,    color,
                                part.mRightU,       part.mBottomV,      u2Right, v2Bottom};
            ++used[piece];
        });
    }
    // Done only after all vertices are written. DrawQuadList changes stage 0 alone, so the format
    // and stage 1 hold for all pieces until they are put back at the end.
    CheckD3DError("SetFVF", device->SetFVF(kTexVertex2FVF));
    CheckD3DError("SetTexture", device->SetTexture(1, second->mPieces[0].mTexture));
    for (std::size_t piece = 0; piece < pieceCount; ++piece)
        DrawQuadList(device, mPieces[piece].mTexture, gTwoTextureVertices.data() + piece * quadCount * 4,
                     used[piece], 0);
    CheckD3DError("SetFVF", device->SetFVF(kTexVertexFVF));
    CheckD3DError("SetTexture", device->SetTexture(1, nullptr));
}

// Positions are moved by x and y only, without the half-pixel shift or the image's draw offset
// that other draws apply. The u and v of the whole image become piece units through mUScale and
// mVScale, so with a scale of 2.5 the image's right edge lies at 2.5 pieces.
void TexturePieces::BltTrianglesTex(IDirect3DDevice9* device, const TexturedTriangle* triangles, int count,
                                    DWORD defaultColor, float x, float y) {
    if (!triangles || count <= 0 || mPieces.empty()) return;
    // With both scales at most 1 the whole image lies in the first piece, so no cutting is needed
    // and triangles can go out in batches.
    if (mUScale <= 1.0f && mVScale <= 1.0f) {
        CheckD3DError("SetTexture", device->SetTexture(0, mPieces[0].mTexture));
        TexVertex batch[300];
        int gathered = 0;
        for (int t = 0; t < count; ++t) {
            // The distance of v from the start of the array is the corner number, 0 to 2, so
            // triangle 5 of a batch fills vertices 15 to 17.
            for (const TexturedTriangle::Vertex& v : triangles[t].v)
                batch[gathered * 3 + (&v - triangles[t].v)] =
                    TexVertex{x + v.x,       y + v.y,      0.0f, v.color != 0 ? v.color : defaultColor,
                              v.u * mUScale, v.v * mVScale};
            // The count goes up first, then the batch is sent when it is full or the input ends.
            // 250 triangles go out as 100, 100 and 50, and exactly 100 go out once.
            if (++gathered == 100 || t == count - 1) {
                CheckD3DError("DrawPrimitive (TriList)",
                              device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(gathered), batch,
                                                      sizeof(TexVertex)));
                gathered = 0;
            }
        }
        return;
    }
    // Several pieces: each triangle is cut at the piece borders and every part is drawn with its
    // own piece, so a triangle across a border shows the texture of each piece it covers.
    std::vector<ClipVertex> polygon;
    for (int t = 0; t < count; ++t) {
        ClipVertex corners[3];
        // The bounds start inside out, with the minimum at the image's far edge and the maximum at
        // 0, and the three corners then widen them.
        float minU = mUScale;
        float minV = mVScale;
        float maxU = 0.0f;
        float maxV = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const TexturedTriangle::Vertex& v = triangles[t].v[i];
            const std::uint32_t c = v.color != 0 ? v.color : defaultColor;
            corners[i] = ClipVertex{x + v.x,
                                    y + v.y,
                                    v.u * mUScale,
                                    v.v * mVScale,
                                    static_cast<float>(c >> 24),
                                    static_cast<float>((c >> 16) & 0xFF),
                                    static_cast<float>((c >> 8) & 0xFF),
                                    static_cast<float>(c & 0xFF)};
            minU = std::min(minU, corners[i].u);
            minV = std::min(minV, corners[i].v);
            maxU = std::max(maxU, corners[i].u);
            maxV = std::max(maxV, corners[i].v);
        }
        // Limits the work to the pieces that the triangle's bounds touch. For u from 0.5 to 2.0
        // the columns are 0 and ceil(2.0) - 1 = 1: a triangle that ends on a border does not enter
        // the next column. The clamps keep the index into mPieces valid.
        const int firstColumn = std::max(0, static_cast<int>(std::floor(minU)));
        const int lastColumn = std::min(mColumns - 1, static_cast<int>(std::ceil(maxU)) - 1);
        const int firstRow = std::max(0, static_cast<int>(std::floor(minV)));
        const int lastRow = std::min(mRows - 1, static_cast<int>(std::ceil(maxV)) - 1);
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = firstColumn; column <= lastColumn; ++column) {
                // The pieces are stored row after row.
                const Piece& piece = mPieces[static_cast<std::size_t>(row * mColumns + column)];
                if (!piece.mTexture) continue;
                // Clipping changes the polygon in place, so each piece has to start again from the
                // whole triangle.
                polygon.assign(corners, corners + 3);
                // Outer edges of the grid stay unclipped: texture addressing clamps there.
                if (column > 0) ClipPolygon(polygon, 0, static_cast<float>(column), 1.0f);
                // The sign of -1 keeps the side at or below the bound. Points exactly on a border
                // are kept for both neighbours, so the two parts share that edge.
                if (column < mColumns - 1) ClipPolygon(polygon, 0, static_cast<float>(column + 1), -1.0f);
                if (row > 0) ClipPolygon(polygon, 1, static_cast<float>(row), 1.0f);
                if (row < mRows - 1) ClipPolygon(polygon, 1, static_cast<float>(row + 1), -1.0f);
                // Fewer than three vertices cover no area, and the triangle count below, size - 2,
                // would wrap round for them.
                if (polygon.size() < 3) continue;
                // Coordinates are counted in regular pieces, but the last column may have another
                // width. With regular pieces 256 wide, a last piece 128 wide and u = 2.5 in column
                // 2, the rest of 0.5 times 256/128 gives 1, that piece's right edge.
                const float uFactor =
                    column == mColumns - 1 ? static_cast<float>(mPieceWidth) / piece.mWidth : 1.0f;
                const float vFactor =
                    row == mRows - 1 ? static_cast<float>(mPieceHeight) / piece.mHeight : 1.0f;
                // A triangle cut by straight lines stays convex, so a fan from its first vertex
                // fills it. At most four cuts are made, so there are at most seven vertices and
                // five triangles.
                std::vector<TexVertex> fan(polygon.size());
                for (std::size_t i = 0; i < polygon.size(); ++i) {
                    const ClipVertex& p = polygon[i];
                    fan[i] = TexVertex{p.x,
                                       p.y,
                                       0.0f,
                                       PackColor(p),
                                       (p.u - static_cast<float>(column)) * uFactor,
                                       (p.v - static_cast<float>(row)) * vFactor};
                }
                CheckD3DError("SetTexture gTexture", device->SetTexture(0, piece.mTexture));
                CheckD3DError("DrawPrimitive (Tri) 4",
                              device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, static_cast<UINT>(fan.size() - 2),
                                                      fan.data(), sizeof(TexVertex)));
            }
        }
    }
}

// One grid per piece part: the whole source is centred on the matrix's origin and each part
// covers its own share of it, with cells in proportion to its share of the source (at least
// one each way), so a source over several pieces is drawn whole.
void TexturePieces::BltMatrixVertices(const FRect& source, const Matrix4& matrix, DWORD color, int columns,
                                      int rows, IDirect3DDevice9* device, float x, float y) {
    if (columns < 1 || rows < 1 || source.width <= 0.0f || source.height <= 0.0f) return;
    // Grid indices have 16 bits, so 65,536 vertices is the most that can be addressed: 255 by 255
    // cells just fit. Testing the whole grid is enough, because no part gets more cells each way
    // than the whole.
    if (static_cast<std::size_t>(columns + 1) * static_cast<std::size_t>(rows + 1) > 65536) return;
    if (mImage && (mImage->mFlags & kImageFlagRunLengthCels) != 0) {
        const float point[2] = {source.x, source.y};
        Build(mImage, device, point);
    }

    // One normal serves the whole grid. It is the normalised cross product of b and a, in that
    // order, so an identity matrix gives (0, 0, -1).
    const Vector3 a = matrix.TransformPoint(Vector3{1.0f, 0.0f, 0.0f});
    const Vector3 b = matrix.TransformPoint(Vector3{0.0f, 1.0f, 0.0f});
    Vector3 normal{b.y * a.z - b.z * a.y, b.z * a.x - b.x * a.z, b.x * a.y - b.y * a.x};
    const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    // If the two vectors are parallel or zero, the normal stays (0, 0, 0) and nothing is divided
    // by 0.
    if (length > 0.0f) normal = Vector3{normal.x / length, normal.y / length, normal.z / length};

    const float originX = -source.width / 2.0f;
    const float originY = -source.height / 2.0f;
    WalkSource(source, [&](const PiecePart& part, float px, float py) {
        // Rounds up, so the parts together may have more cells than were asked for. With 10
        // columns over a source 300 wide, parts of 256 and 44 get ceil(8.53) = 9 and ceil(1.47) =
        // 2. The clamp needs cells to be at least 1, which the first check ensures.
        const auto share = [](int cells, float span, float whole) {
            return std::clamp(static_cast<int>(std::ceil(static_cast<float>(cells) * span / whole)), 1,
                              cells);
        };
        const int partColumns = share(columns, part.mWidth, source.width);
        const int partRows = share(rows, part.mHeight, source.height);
        const std::size_t vertexCount =
            static_cast<std::size_t>(partColumns + 1) * static_cast<std::size_t>(partRows + 1);
        // Both buffers may be larger than this grid, so the draw passes its own counts. Growing
        // may move them, so their data pointers are taken only afterwards.
        Grow(gGridVertices, vertexCount);
        Grow(gGridIndices, static_cast<std::size_t>(partColumns) * static_cast<std::size_t>(partRows) * 6);

        const float left = originX + px;
        const float top = originY + py;
        Vector4 corners[4] = {Transform(matrix, left, top), Transform(matrix, left, top + part.mHeight),
                              Transform(matrix, left + part.mWidth, top),
                              Transform(matrix, left + part.mWidth, top + part.mHeight)};
        for (Vector4& c : corners) {
            c.x += x - 0.5f;
            c.y += y - 0.5f;
        }
        NormalTexVertex* out = gGridVertices.data();
        // Only the four corners go through the matrix. Each row finds its points on the left and
        // right edges by t, then steps between them by s. Both run from exactly 0 to exactly 1,
        // and the part always has at least one cell each way, so the divisors are never 0.
        for (int j = 0; j <= partRows; ++j) {
            const float t = static_cast<float>(j) / static_cast<float>(partRows);
            const float leftX = corners[0].x + t * (corners[1].x - corners[0].x);
            const float leftY = corners[0].y + t * (corners[1].y - corners[0].y);
            const float rightX = corners[2].x + t * (corners[3].x - corners[2].x);
            const float rightY = corners[2].y + t * (corners[3].y - corners[2].y);
            const float v = part.mTopV + t * (part.mBottomV - part.mTopV);
            for (int i = 0; i <= partColumns; ++i) {
                const float s = static_cast<float>(i) / static_cast<float>(partColumns);
                *out++ = NormalTexVertex{leftX + s * (rightX - leftX),
                                         leftY + s * (rightY - leftY),
                                         corners[0].z,
                                         normal.x,
                                         normal.y,
                                         normal.z,
                                         color,
                                         part.mLeftU + s * (part.mRightU - part.mLeftU),
                                         v};
            }
        }
        // Rewritten for each part, since the row length differs from part to part. It has a buffer
        // of its own because QuadIndices relies on the pattern in gIndices staying intact.
        std::uint16_t* index = gGridIndices.data();
        for (int j = 0; j < partRows; ++j) {
            for (int i = 0; i < partColumns; ++i) {
                // m is the cell's top left vertex, and a row holds partColumns + 1 vertices. With
                // 4 columns, the cell at j = 1, i = 2 has m = 7 and below = 12, giving the
                // triangles 7, 12, 8 and 12, 8, 13.
                const auto m = static_cast<std::uint16_t>(j * (partColumns + 1) + i);
                const auto below = static_cast<std::uint16_t>(m + partColumns + 1);
                *index++ = m;
                *index++ = below;
                *index++ = static_cast<std::uint16_t>(m + 1);
                *index++ = below;
                *index++ = static_cast<std::uint16_t>(m + 1);
                *index++ = static_cast<std::uint16_t>(below + 1);
            }
        }
        CheckD3DError("SetTexture", device->SetTexture(0, part.mTexture));
        CheckD3DError("SetFVF", device->SetFVF(kNormalTexVertexFVF));
        CheckD3DError("DrawIndexedPrimitiveUP",
                      device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(vertexCount),
                                                     static_cast<UINT>(partColumns * partRows * 2),
                                                     gGridIndices.data(), D3DFMT_INDEX16,
                                                     gGridVertices.data(), sizeof(NormalTexVertex)));
        // Put back inside the walk, so that the usual format is current after each part, and a
        // walk without parts never changes it.
        CheckD3DError("SetFVF", device->SetFVF(kTexVertexFVF));
    });
}

// Gives the memory back by swapping with empty vectors, since clear would keep the capacity. Later
// draws need no preparation: with the sizes at 0, Grow allocates again and QuadIndices refills its
// pattern.
void FreeVertexBatches() {
    D3DInterface* renderer = gGraphicsHost ? gGraphicsHost->GetRenderer() : nullptr;
    // Holding the device lock keeps the buffers from being freed while a draw is still filling or
    // reading them.
    ScopedLock lock(renderer ? &renderer->mDeviceLock : nullptr);
    std::vector<TexVertex2>().swap(gTwoTextureVertices);
    std::vector<TexVertex>().swap(gBatchVertices);
    std::vector<NormalTexVertex>().swap(gGridVertices);
    std::vector<std::uint16_t>().swap(gIndices);
    std::vector<std::uint16_t>().swap(gGridIndices);
}
