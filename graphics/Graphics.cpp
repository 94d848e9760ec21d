/*
 * Draws images, shapes and text through a context that adds a translation and a clip to each call
 * and passes the result to a destination image. While batching is on, image quads that the clip
 * leaves whole, or that can be trimmed to it, wait in a queue grouped by depth, draw mode and
 * image until FlushBatch sends them out. Queued quads are drawn with the cull flag, shader program
 * and transform in force at the flush, so changes to these flush first. An offscreen redirect
 * collects drawing in a pooled scratch image and later adds it to the real destination. Word
 * wrapping is built on WriteString, and measuring runs the same code on a destination that draws
 * nothing.
 */
#include "graphics/Graphics.h"

#include "base/CriticalSection.h"
#include "base/Matrix4.h"
#include "base/Transform2D.h"
#include "graphics/D3DInterface.h"
#include "graphics/Font.h"
#include "graphics/Image.h"
#include "graphics/ScratchPool.h"
#include "graphics/TextListener.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace {

// The destination of a context made without one: every call on it is harmless.
ImageInterface& NullImage() {
    // One object serves every such context, so its address also tells DrawString that a context
    // only measures.
    static ImageInterface image;
    return image;
}

// Atomic because contexts on other threads may read it while it is set; the release store and
// acquire load make the listener's own setup visible to them.
std::atomic<TextListener*> gTextListener{nullptr};

// Word wrap stops after this many lines, whatever the text.
constexpr int kMaxWrappedLines = 100000;

// The casts cut toward zero, each field by itself: x 10.9 becomes 10 and width 1.5 becomes 1.
Rect TruncatedRect(const FRect& r) {
    return Rect(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                static_cast<int>(r.height));
}

// Null when no table is installed or the mode has no entry; the shader-mode draws then do nothing.
ShaderProgram* DrawModeProgram(int mode) {
    const std::map<int, ShaderProgram*>* table = Graphics::sDrawModePrograms;
    if (table == nullptr) return nullptr;
    const auto it = table->find(mode);
    return it == table->end() ? nullptr : it->second;
}

// One of the renderer's scratch images, made at least width x height. Under the device lock.
Image* EnsureScratch(Image*& slot, int width, int height) {
    if (slot == nullptr) slot = new Image(true);
    // Each side grows by itself and never shrinks: a 100 x 50 slot asked for 60 x 80 becomes 100 x
    // 80. The result may be larger than asked, so callers pass explicit rectangles.
    if (slot->mWidth < width || slot->mHeight < height)
        slot->Create(std::max(slot->mWidth, width), std::max(slot->mHeight, height));
    return slot;
}

// Without a transform the matrix has no meaning, so it is compared only when both states have one.
bool SameTransform(const DrawState& a, const DrawState& b) {
    if (a.mHasTransform != b.mHasTransform) return false;
    return !a.mHasTransform || a.mTransform.Equals(b.mTransform);
}

} // namespace

const std::map<int, ShaderProgram*>* Graphics::sDrawModePrograms = nullptr;

Graphics::Graphics(ImageInterface* destination)
    : mDestination(destination != nullptr ? destination : &NullImage()) {
    // The clip starts as the whole destination, which ClipIsWholeDestination later recognises by
    // exact comparison.
    mClipRect = DestinationBounds();
}

// A copy made during a redirect draws into the same scratch image, and takes the saved destination
// too so that its bounds are still those of the real one.
Graphics::Graphics(const Graphics& other)
    : mDestination(other.mDestination), mSavedDestination(other.mSavedDestination) {
    CopyFrom(other);
    // A copy may set a clip of its own and draw into the scratch image outside the clips
    // the original drew under: the original then draws all of it back.
    if (other.mOffscreen) other.mOffscreenArea = other.DestinationBounds();
}

Graphics::~Graphics() {
    // Quads still queued would be lost with the context, so they are drawn before any redirect is
    // undone.
    FlushBatch();
    if (mOffscreen) SetOffscreen(false);
}

// During a redirect the real destination is measured, not the scratch image, so clips keep to the
// real one's size whatever the pooled image's size.
FRect Graphics::DestinationBounds() const {
    const ImageInterface* real =
        mOffscreen && mSavedDestination != nullptr ? mSavedDestination : mDestination;
    return FRect(0.0f, 0.0f, static_cast<float>(real->GetWidth()), static_cast<float>(real->GetHeight()));
}

// Queued quads carry no clip of their own. When this is true none is needed, as the destination's
// edge cuts the same pixels.
bool Graphics::ClipIsWholeDestination() const {
    const FRect whole = DestinationBounds();
    return mClipRect.x == whole.x && mClipRect.y == whole.y && mClipRect.width == whole.width &&
           mClipRect.height == whole.height;
}

// The draw mode is left out on purpose: each queued quad is stored under its mode, so a change of
// mode needs no flush.
bool Graphics::DrawStateDiffers(const DrawState& other) const {
    return mDrawState.mCull != other.mCull || mDrawState.mShaderProgram != other.mShaderProgram ||
           !SameTransform(mDrawState, other);
}

// State ----------------------------------------------------------------------------------

void Graphics::CopyState(const GraphicsState& saved) {
    // Queued quads are drawn with the context's state at the flush, so they go out before the
    // state they were queued under is replaced.
    if (mBatching && (!saved.mBatching || DrawStateDiffers(saved.mDrawState))) FlushBatch();
    // This must come before CopyFrom: SetOffscreen returns at once when the flags agree, and the
    // copy would make them agree without the destination being switched.
    if (saved.mOffscreen != mOffscreen) SetOffscreen(saved.mOffscreen);
    CopyFrom(saved);
    // The restored clip may reach beyond the area recorded so far, and what is drawn there must be
    // brought back too.
    if (mOffscreen) WidenOffscreenArea();
}

// Grows the recorded area to the smallest rectangle around it and the clip: (10, 10, 20, 20) with
// clip (50, 5, 10, 10) gives (10, 5, 50, 25). An empty area is replaced by the clip, since its
// corner at 0, 0 would otherwise be drawn in.
void Graphics::WidenOffscreenArea() {
    const FRect& clip = mClipRect;
    if (clip.width <= 0.0f || clip.height <= 0.0f) return;
    FRect& area = mOffscreenArea;
    if (area.width <= 0.0f || area.height <= 0.0f) {
        area = clip;
        return;
    }
    const float left = std::min(area.x, clip.x);
    const float top = std::min(area.y, clip.y);
    const float right = std::max(area.x + area.width, clip.x + clip.width);
    const float bottom = std::max(area.y + area.height, clip.y + clip.height);
    area = FRect(left, top, right - left, bottom - top);
}

// The translation adds up. Clips already set and quads already queued hold final positions and do
// not move with it.
void Graphics::Translate(float dx, float dy) {
    mTransX += dx;
    mTransY += dy;
}

// Replaces the clip, limited only by the destination, so it can be larger than the one before;
// that is why the offscreen area may have to grow. With a translation of 100, x 10 sets the clip's
// left edge at 110.
void Graphics::SetClipRect(float x, float y, float width, float height) {
    mClipRect = FRect(x + mTransX, y + mTransY, width, height).Intersection(DestinationBounds());
    if (mOffscreen) WidenOffscreenArea();
}

void Graphics::SetClipRect(const Rect& rect) {
    SetClipRect(static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.width),
                static_cast<float>(rect.height));
}

// Narrows the current clip and cannot enlarge it, so the offscreen area already covers the result.
void Graphics::ClipRect(float x, float y, float width, float height) {
    mClipRect = FRect(x + mTransX, y + mTransY, width, height).Intersection(mClipRect);
}

void Graphics::ClipRect(const FRect& rect) {
    ClipRect(rect.x, rect.y, rect.width, rect.height);
}

void Graphics::SetDrawMode(int mode) {
    // During a redirect the mode stays as SetOffscreen set it, whatever the drawing code asks for.
    if (mOffscreen) return;
    mDrawState.mDrawMode = mode;
}

// The flush comes before the assignment, because queued quads take the flag from the context when
// drawn. Setting the same value again returns early and keeps the batch together.
void Graphics::SetCullFlag(bool cull) {
    if (cull == mDrawState.mCull) return;
    FlushBatch();
    mDrawState.mCull = cull;
}

void Graphics::SetShaderProgram(ShaderProgram* program) {
    if (program == mDrawState.mShaderProgram) return;
    FlushBatch();
    mDrawState.mShaderProgram = program;
}

// A second call combines with the transform already there instead of replacing it; going back
// means restoring a saved state through CopyState.
void Graphics::SetTransform(const Matrix4& matrix) {
    FlushBatch();
    if (!mDrawState.mHasTransform) {
        mDrawState.mTransform = matrix;
        mDrawState.mHasTransform = true;
    } else {
        Matrix4::Multiply(mDrawState.mTransform, mDrawState.mTransform, matrix);
    }
}

void Graphics::SetBatching(bool on, int depthDelta) {
    // Must run while mBatching is still true: FlushBatch does nothing once it is off, and the
    // queued quads would be left behind.
    if (mBatching && !on) FlushBatch();
    // The depth is changed by a difference, so 1 followed by -1 returns to where it was. Quads
    // already queued keep the depth they were added at.
    mBatchDepth += depthDelta;
    mBatching = on;
}

// Switches drawing to a pooled scratch image of the destination's size, or back. Switching back
// adds the touched part of the scratch to the real destination and returns the image to the pool.
void Graphics::SetOffscreen(bool on) {
    if (on == mOffscreen) return;
    // Queued quads belong to the destination they were queued for.
    FlushBatch();
    mOffscreen = on;
    if (on) {
        mSavedDestination = mDestination;
        mDrawState.mDrawMode = kDrawModeAdditive;
        mDestination = GetPooledImage(mSavedDestination->GetWidth(), mSavedDestination->GetHeight());
        mOwnsRedirect = true;
        // The area starts empty and takes the current clip at once; later calls to SetClipRect and
        // CopyState widen it.
        mOffscreenArea = FRect();
        WidenOffscreenArea();
        return;
    }
    ImageInterface* scratch = mDestination;
    if (mSavedDestination != nullptr) mDestination = mSavedDestination;
    mSavedDestination = nullptr;
    // Only the context that took the scratch image draws it back and returns it. Any other context
    // just gets its destination pointer back.
    if (mOwnsRedirect) {
        mOwnsRedirect = false;
        DrawState plain;
        // The whole pixels the clips touched; the rest of the scratch is transparent, and
        // drawing it would leave the destination as it is.
        const FRect& area = mOffscreenArea;
        // Rounding outward keeps partly covered pixels: x 10.4 with width 5.2 gives columns 10 up
        // to 16. The result is then limited to the destination.
        const int left = std::max(0, static_cast<int>(std::floor(area.x)));
        const int top = std::max(0, static_cast<int>(std::floor(area.y)));
        const int right =
            std::min(mDestination->GetWidth(), static_cast<int>(std::ceil(area.x + area.width)));
        const int bottom =
            std::min(mDestination->GetHeight(), static_cast<int>(std::ceil(area.y + area.height)));
        Image* image = static_cast<Image*>(scratch);
        if (area.width > 0.0f && area.height > 0.0f && right > left && bottom > top) {
            const FRect part(static_cast<float>(left), static_cast<float>(top),
                             static_cast<float>(right - left), static_cast<float>(bottom - top));
            // A plain state is used because the context's transform, cull flag and program were
            // already applied when the content was drawn into the scratch image.
            mDestination->Blt(image, part.x, part.y, part, Color::White, &plain);
        }
        ReturnPooledImage(image);
        mOffscreenArea = FRect();
    }
    // Leaves the normal mode whatever was set before the redirect. CopyState copies the saved
    // state after this call, so there the saved mode wins.
    mDrawState.mDrawMode = kDrawModeNormal;
}

void Graphics::FlushBatch() {
    if (!mBatching || mBatch.Empty()) return;
    // Taken out first, so a slot that draws through this context again cannot see it.
    GraphicsBatch::DepthMap depths;
    depths.swap(mBatch.mDepths);
    // Each group's mode takes the place of the context's for its draws, and the caller's mode is
    // put back at the end.
    const int savedMode = mDrawState.mDrawMode;
    for (auto& [depth, modes] : depths) {
        for (auto& [mode, images] : modes) {
            mDrawState.mDrawMode = mode;
            for (auto& [image, group] : images) {
                // For one image the single quads go out before the pairs, whatever order they were
                // queued in.
                if (!group.mQuads.empty()) mDestination->DrawTriangles(image, group.mQuads, &mDrawState);
                for (auto& [second, quads] : group.mPairs)
                    mDestination->DrawTrianglesTwoTextures(image, second, quads, &mDrawState);
            }
        }
    }
    mDrawState.mDrawMode = savedMode;
}

Image* Graphics::GetPooledImageForDestination() {
    return GetPooledImage(mDestination->GetWidth(), mDestination->GetHeight());
}

// Shapes ---------------------------------------------------------------------------------

void Graphics::FillRect(int x, int y, int width, int height) {
    // The translation is added before cutting to whole pixels, so fractions count: x 3 with
    // translation 0.6 gives 3, and x -3 gives -2.
    const Rect rect(static_cast<int>(static_cast<float>(x) + mTransX),
                    static_cast<int>(static_cast<float>(y) + mTransY), width, height);
    mDestination->FillRect(rect.Intersection(TruncatedRect(mClipRect)), mColor, &mDrawState);
}

void Graphics::FillRect(const Rect& rect) {
    FillRect(rect.x, rect.y, rect.width, rect.height);
}

// The last column and row are at width - 1 and height - 1: a 10 x 5 outline runs from 0 to 9 and 0
// to 4. The first point is repeated to close the shape.
void Graphics::DrawRectOutline(int width, int height) {
    const float right = static_cast<float>(width - 1);
    const float bottom = static_cast<float>(height - 1);
    PolyLine({{0.0f, 0.0f}, {right, 0.0f}, {right, bottom}, {0.0f, bottom}, {0.0f, 0.0f}});
}

void Graphics::PolyLine(const std::vector<FloatPoint>& points) {
    // The points are moved in a copy, so the caller's list can be drawn again elsewhere.
    std::vector<FloatPoint> moved(points);
    for (FloatPoint& p : moved) {
        p.x += mTransX;
        p.y += mTransY;
    }
    mDestination->PolyLine(moved, &mClipRect, mColor, &mDrawState);
}

// Images ---------------------------------------------------------------------------------

void Graphics::DrawImage(Image* image, int x, int y) {
    if (image == nullptr) return;
    DrawImage(image, x, y, Rect(0, 0, image->mWidth, image->mHeight));
}

void Graphics::DrawImage(Image* image, int x, int y, const Rect& source) {
    DrawImageF(image, static_cast<float>(x), static_cast<float>(y), FRect::FromRect(source));
}

// Expects a position that is already translated and a source already trimmed. The colour is stored
// with the quad, so later colour changes do not reach it.
void Graphics::QueueQuad(Image* image, float x, float y, const FRect& source) {
    BatchQuad quad;
    quad.mKind = 1;
    quad.mX = x;
    quad.mY = y;
    quad.mSource = source;
    quad.mColor = ImageColor();
    mBatch.Add(mBatchDepth, mDrawState.mDrawMode, image, quad);
}

void Graphics::DrawImageF(Image* image, float x, float y, const FRect& source) {
    if (image == nullptr) return;
    x += mTransX;
    y += mTransY;
    if (!mBatching) {
        mDestination->BltF(image, x, y, source, mClipRect, ImageColor(), &mDrawState);
        return;
    }
    if (mDrawState.mHasTransform) {
        // The clip of a transformed quad cannot be applied to its source; the renderer's
        // scissor does it, so a clipped one is drawn at once, after what was queued before it.
        if (ClipIsWholeDestination()) {
            QueueQuad(image, x, y, source);
        } else {
            // Drawing what is queued first keeps this quad above the quads that were drawn before
            // it.
            FlushBatch();
            mDestination->BltF(image, x, y, source, mClipRect, ImageColor(), &mDrawState);
        }
        return;
    }
    const FRect dest(x, y, source.width, source.height);
    const FRect clipped = mClipRect.Intersection(dest);
    // The intersection can never be larger than the quad, so equal sizes mean that the clip cuts
    // nothing.
    if (clipped.width == dest.width && clipped.height == dest.height) {
        QueueQuad(image, x, y, source);
        return;
    }
    if (clipped.width <= 0.0f || clipped.height <= 0.0f) return;
    // What the clip takes from the left or top is skipped in the source as well: a quad at x 90
    // with source x 0 and width 20, under a clip starting at 100, becomes x 100 with source x 10
    // and width 10.
    const FRect trimmed(source.x + clipped.x - x, source.y + clipped.y - y, clipped.width, clipped.height);
    QueueQuad(image, clipped.x, clipped.y, trimmed);
}

void Graphics::DrawImageCel(Image* image, int cel) {
    if (image == nullptr || image->mColumns <= 0 || cel < 0) return;
    // Cels are numbered row by row: with 4 columns, cel 6 is row 1, column 2.
    DrawImageCel(image, cel / image->mColumns, cel % image->mColumns);
}

void Graphics::DrawImageCel(Image* image, int row, int column) {
    if (image == nullptr) return;
    // This also turns away images with no rows or columns before the divisions below. A width that
    // does not divide evenly leaves its last pixels out: 100 pixels in 3 columns give cels of 33.
    if (row < 0 || column < 0 || row >= image->mRows || column >= image->mColumns) return;
    const int celWidth = image->mWidth / image->mColumns;
    const int celHeight = image->mHeight / image->mRows;
    DrawImage(image, 0, 0, Rect(column * celWidth, row * celHeight, celWidth, celHeight));
}

void Graphics::StretchDrawImage(Image* image, int x, int y, int width, int height) {
    if (image == nullptr) return;
    StretchDrawImage(Rect(x, y, width, height), Rect(0, 0, image->mWidth, image->mHeight), image);
}

void Graphics::StretchDrawImage(const Rect& dest, const Rect& source, Image* image) {
    if (image == nullptr) return;
    // Only the target rectangle is translated; the source stays in the image's own pixels.
    const FRect moved(static_cast<float>(dest.x) + mTransX, static_cast<float>(dest.y) + mTransY,
                      static_cast<float>(dest.width), static_cast<float>(dest.height));
    mDestination->StretchBlt(image, moved, FRect::FromRect(source), mClipRect, ImageColor(), &mDrawState);
}

// Draws one image combined with a second whose source rectangle is stretched over the same area.
// Like DrawImageF it queues what it can and otherwise draws at once.
void Graphics::DrawImageClippedF(Image* image, float x, float y, const FRect& source, Image* second,
                                 const FRect& secondSource) {
    if (image == nullptr || second == nullptr) return;
    x += mTransX;
    y += mTransY;
    if (mDrawState.mHasTransform) {
        if (mBatching && ClipIsWholeDestination()) {
            BatchPairQuad quad;
            quad.mX = x;
            quad.mY = y;
            quad.mSource = source;
            quad.mSecondSource = secondSource;
            quad.mColor = ImageColor();
            mBatch.AddPair(mBatchDepth, mDrawState.mDrawMode, image, second, quad);
            return;
        }
        // Does nothing when batching is off, so both cases can share this path.
        FlushBatch();
        mDestination->BltWithSecondImageClipped(image, x, y, source, mClipRect, second, secondSource,
                                                ImageColor(), &mDrawState);
        return;
    }
    if (!mBatching) {
        // Trimmed to the clip like the queued form, so a masked image stays inside its
        // clipping container whether or not the container batches.
        mDestination->BltWithSecondImageClipped(image, x, y, source, mClipRect, second, secondSource,
                                                ImageColor(), &mDrawState);
        return;
    }
    const FRect dest(x, y, source.width, source.height);
    const FRect clipped = mClipRect.Intersection(dest);
    BatchPairQuad quad;
    quad.mColor = ImageColor();
    if (clipped.width == dest.width && clipped.height == dest.height) {
        quad.mX = x;
        quad.mY = y;
        quad.mSource = source;
        quad.mSecondSource = secondSource;
    } else {
        if (clipped.width <= 0.0f || clipped.height <= 0.0f) return;
        quad.mX = clipped.x;
        quad.mY = clipped.y;
        quad.mSource =
            FRect(source.x + clipped.x - x, source.y + clipped.y - y, clipped.width, clipped.height);
        // The second source is trimmed in proportion. With widths 100 and 50 and 20 pixels cut at
        // the left, its x moves by 10 and its width becomes 40. The divisors are not zero here, as
        // an empty intersection has already returned.
        quad.mSecondSource = FRect((clipped.x - x) * secondSource.width / source.width + secondSource.x,
                                   (clipped.y - y) * secondSource.height / source.height + secondSource.y,
                                   clipped.width * secondSource.width / source.width,
                                   clipped.height * secondSource.height / source.height);
    }
    mBatch.AddPair(mBatchDepth, mDrawState.mDrawMode, image, second, quad);
}

void Graphics::DrawImageTransformed(Image* image, Transform2D& transform, const FRect& source, float x,
                                    float y) {
    if (image == nullptr) return;
    // A plain shift skips the matrix and goes through DrawImageF, which can trim the quad to the
    // clip and still queue it. The position given is the image's centre, hence the halves taken
    // off below: a 40 x 20 source at 100, 50 starts at 80, 40.
    if (transform.mComplex || transform.mHasRotation || transform.mHasScale) {
        DrawImageMatrix(image, transform.GetMatrix(), source, x, y);
        return;
    }
    const float tx = transform.mTranslateX + transform.mPostTranslateX;
    const float ty = transform.mTranslateY + transform.mPostTranslateY;
    DrawImageF(image, x + tx - source.width / 2, y + ty - source.height / 2, source);
}

void Graphics::DrawImageTransformedInt(Image* image, Transform2D& transform, const Rect& source, float x,
                                       float y) {
    DrawImageTransformed(image, transform, FRect::FromRect(source), x, y);
}

void Graphics::DrawImageTransformedInt2(Image* image, const Rect& source, Transform2D& transform, float x,
                                        float y) {
    DrawImageTransformed(image, transform, FRect::FromRect(source), x, y);
}

void Graphics::DrawImageMatrix(Image* image, const Matrix4& matrix, const FRect& source, float x, float y) {
    if (image == nullptr) return;
    x += mTransX;
    y += mTransY;
    if (mBatching) {
        bool queue = ClipIsWholeDestination();
        // Without a context transform the quad's corners tell whether the clip cuts it; with
        // one they are not where this test would look, so the renderer's scissor decides.
        const float* m = matrix.m;
        // The corner test looks at x and y only, so it is limited to matrices that neither change
        // depth nor mix it into the other coordinates.
        if (!queue && !mDrawState.mHasTransform && m[2] == 0.0f && m[6] == 0.0f && m[14] == 0.0f &&
            m[8] == 0.0f && m[9] == 0.0f && m[11] == 0.0f && m[10] == 1.0f) {
            const float w = source.width / 2;
            const float h = source.height / 2;
            const Vector3 corners[4] = {{-w, -h, 0.0f}, {w, -h, 0.0f}, {-w, h, 0.0f}, {w, h, 0.0f}};
            queue = true;
            for (const Vector3& corner : corners) {
                const Vector3 p = matrix.TransformPoint(corner);
                // Four corners inside the clip mean the whole quad is inside. With the half-pixel
                // shift a corner at 100, on the right edge of a clip from 0 to 100, is tested at
                // 99.5 and passes; one at 0 is tested at -0.5, fails, and the quad is drawn at
                // once.
                if (!mClipRect.Contains(x + p.x - 0.5f, y + p.y - 0.5f)) {
                    queue = false;
                    break;
                }
            }
        }
        if (queue) {
            BatchQuad quad;
            // Kind 0 carries a matrix, and its position is the quad's centre; the quads from
            // QueueQuad are kind 1 and positioned by their corner.
            quad.mKind = 0;
            quad.mX = x;
            quad.mY = y;
            quad.mSource = source;
            quad.mColor = ImageColor();
            // The matrix is copied into the quad because the caller's transform may change before
            // the flush.
            std::copy(std::begin(matrix.m), std::end(matrix.m), std::begin(quad.mMatrix));
            mBatch.Add(mBatchDepth, mDrawState.mDrawMode, image, quad);
            return;
        }
        FlushBatch();
    }
    mDestination->BltMatrix(image, x, y, matrix, mClipRect, ImageColor(), &mDrawState, source);
}

void Graphics::DrawImageMatrixGrid(Image* image, Transform2D& transform, const FRect& source, int columns,
                                   int rows, float x, float y) {
    if (image == nullptr) return;
    mDestination->BltMatrixVertices(image, transform.GetMatrix(), source, columns, rows, mClipRect,
                                    ImageColor(), &mDrawState, x + mTransX, y + mTransY);
}

void Graphics::DrawImageMatrixInt(Image* image, Transform2D& transform, const Rect& source, int columns,
                                  int rows, float x, float y) {
    DrawImageMatrixGrid(image, transform, FRect::FromRect(source), columns, rows, x, y);
}

// Draws through the shader program registered for the current draw mode, giving it a copy of the
// destination as second image. Nothing is drawn when the mode has no program or the destination is
// not an image with a renderer.
void Graphics::DrawImageShaderMode(Image* image, float x, float y, const FRect& source) {
    if (image == nullptr) return;
    ShaderProgram* program = DrawModeProgram(mDrawState.mDrawMode);
    if (program == nullptr) return;
    if (mDrawState.mHasTransform) {
        Transform2D identity;
        // The other method takes a centre, so half the source size is added here;
        // DrawImageTransformed takes it off again.
        DrawImageShaderModeTransformed(image, identity, source, x + source.width / 2, y + source.height / 2);
        return;
    }
    Image* dest = dynamic_cast<Image*>(mDestination);
    if (dest == nullptr || dest->mRenderer == nullptr) return;
    const int width = static_cast<int>(std::ceil(source.width));
    const int height = static_cast<int>(std::ceil(source.height));
    if (width <= 0 || height <= 0) return;
    D3DInterface* renderer = dest->mRenderer;
    // The renderer's scratch images are shared by its contexts, so the lock is held until the last
    // draw has read them.
    ScopedLock lock(renderer->mDeviceLock);
    Image* background = EnsureScratch(renderer->mScratchImage1, width, height);
    const float px = x + mTransX;
    const float py = y + mTransY;
    {
        // The destination under the target area, for the program to blend with.
        Graphics copy(background);
        copy.SetDrawMode(kDrawModeCopy);
        // Drawing the whole destination at the negative position brings the target's corner to the
        // scratch origin: with px 30, column 30 lands in column 0.
        copy.DrawImageF(
            dest, -px, -py,
            FRect(0.0f, 0.0f, static_cast<float>(dest->mWidth), static_cast<float>(dest->mHeight)));
    }
    DrawState state;
    // The program does the blending itself, so its result simply replaces the pixels.
    state.mDrawMode = kDrawModeCopy;
    state.mCull = mDrawState.mCull;
    state.mShaderProgram = program;
    // Trimmed to the clip: outside it the scratch image holds nothing of this draw.
    mDestination->BltWithSecondImageClipped(image, px, py, source, mClipRect, background,
                                            FRect(0.0f, 0.0f, source.width, source.height), ImageColor(),
                                            &state);
}

// Draws the transformed image alone into one scratch, copies the destination into another, and
// lets the program combine the two over the clip's area. The clip sets the size because a
// transformed image can land anywhere inside it.
void Graphics::DrawImageShaderModeTransformed(Image* image, Transform2D& transform, const FRect& source,
                                              float x, float y) {
    if (image == nullptr) return;
    ShaderProgram* program = DrawModeProgram(mDrawState.mDrawMode);
    if (program == nullptr) return;
    Image* dest = dynamic_cast<Image*>(mDestination);
    if (dest == nullptr || dest->mRenderer == nullptr) return;
    const Rect clip = TruncatedRect(mClipRect);
    if (clip.width <= 0 || clip.height <= 0) return;
    D3DInterface* renderer = dest->mRenderer;
    ScopedLock lock(renderer->mDeviceLock);
    // Both scratch images hold the clip's area with its corner at their origin.
    Image* drawn = EnsureScratch(renderer->mScratchImage1, clip.width, clip.height);
    Image* background = EnsureScratch(renderer->mScratchImage2, clip.width, clip.height);
    // The whole area is combined below, so anything left from an earlier draw would show up again.
    drawn->Clear();
    const float cx = static_cast<float>(clip.x);
    const float cy = static_cast<float>(clip.y);
    const FRect area(0.0f, 0.0f, static_cast<float>(clip.width), static_cast<float>(clip.height));
    {
        Graphics g(drawn);
        // Brings over the colour, translation and transform. The redirect flag is then cleared, or
        // the destructor would undo a redirect this context never made, and batching is turned off
        // so that the image is drawn at once.
        g.CopyFrom(*this);
        g.mOffscreen = false;
        g.mBatching = false;
        g.mClipRect = area;
        g.mDrawState.mDrawMode = kDrawModeCopy;
        // Left unchanged, a rotation would turn about the scratch image's corner instead of the
        // destination's.
        if (g.mDrawState.mHasTransform) {
            // The context's transform works in destination coordinates: move into them and back.
            Matrix4 moved;
            moved.Translate(cx, cy, 0.0f);
            Matrix4::Multiply(moved, moved, mDrawState.mTransform);
            moved.Translate(-cx, -cy, 0.0f);
            g.mDrawState.mTransform = moved;
        }
        g.DrawImageTransformed(image, transform, source, x - cx, y - cy);
    }
    {
        Graphics g(background);
        // The scratch may be larger than needed after earlier use; the clip limits the copy to the
        // part that is read.
        g.SetClipRect(area.x, area.y, area.width, area.height);
        g.SetDrawMode(kDrawModeCopy);
        g.DrawImageF(dest, -cx, -cy,
                     FRect(0.0f, 0.0f, static_cast<float>(dest->mWidth), static_cast<float>(dest->mHeight)));
    }
    DrawState state;
    state.mDrawMode = kDrawModeCopy;
    state.mShaderProgram = program;
    // White and a state without transform, since colour and transform went into the first scratch
    // already. The area is the clip itself, so no further clipping is needed.
    mDestination->BltWithSecondImage(drawn, cx, cy, area, background, area, Color::White, &state);
}

// Text -----------------------------------------------------------------------------------

void Graphics::SetTextListener(TextListener* listener) {
    gTextListener.store(listener, std::memory_order_release);
}

// Draws one line with its baseline at y and returns the width the font reports. If a listener is
// set, it is then told the text and the box it covers in destination coordinates.
int Graphics::DrawString(const std::string& text, int x, int y) {
    if (mFont == nullptr) return 0;
    const int width = mFont->DrawString(this, x, y, text, mColor, mClipRect);
    TextListener* listener = gTextListener.load(std::memory_order_acquire);
    // A measure draws into the do-nothing image: nothing a listener would see.
    if (listener == nullptr || mDestination == &NullImage()) return width;
    // Filled with the box from the font's metrics beforehand, so it holds usable values even if
    // InkBounds leaves it as it is.
    Rect ink(x, y - mFont->GetAscent(), width, mFont->GetHeight());
    mFont->InkBounds(text, x, y, &ink);
    const float left = static_cast<float>(ink.x) + mTransX;
    const float right = left + static_cast<float>(ink.width);
    const float top = static_cast<float>(ink.y) + mTransY;
    const float bottom = top + static_cast<float>(ink.height);
    FRect extent(left, top, right - left, bottom - top);
    if (mDrawState.mHasTransform) {
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
        bool first = true;
        // A rotation can make any corner the outermost, so all four are moved and the upright box
        // around them is reported. The first corner sets the limits, which keeps the starting
        // zeros out.
        for (const Vector3& corner : {Vector3{left, top, 0}, Vector3{right, top, 0}, Vector3{left, bottom, 0},
                                      Vector3{right, bottom, 0}}) {
            const Vector3 p = mDrawState.mTransform.TransformPoint(corner);
            minX = first ? p.x : std::min(minX, p.x);
            minY = first ? p.y : std::min(minY, p.y);
            maxX = first ? p.x : std::max(maxX, p.x);
            maxY = first ? p.y : std::max(maxY, p.y);
            first = false;
        }
        extent = FRect(minX, minY, maxX - minX, maxY - minY);
    }
    // The listener is given the real destination, not the scratch image of a redirect.
    const ImageInterface* destination =
        mOffscreen && mSavedDestination != nullptr ? mSavedDestination : mDestination;
    listener->TextDrawn(TextListener::Line{text, mFont, extent, mClipRect, mColor, destination});
    return width;
}

// Writes count characters from start, aligned within width, and returns their width; a negative
// count means the rest of the text. With draw false it only measures.
int Graphics::WriteString(const std::string& text, int x, int y, int width, int justification, bool draw,
                          int start, int count) {
    if (mFont == nullptr) return 0;
    const int length = static_cast<int>(text.size());
    // Keeps the substr call below from throwing on a start outside the text.
    start = std::clamp(start, 0, length);
    if (draw && (justification == kJustifyCentre || justification == kJustifyRight)) {
        const int w = WriteString(text, x, y, width, kJustifyLeft, false, start, count);
        if (justification == kJustifyCentre)
            x += (width - w) / 2;
        else
            x += width - w;
    }
    // Added in 64 bits, because a very large count plus start could overflow an int.
    if (count < 0 || static_cast<std::int64_t>(start) + count > length) count = length - start;
    const std::string line = text.substr(static_cast<size_t>(start), static_cast<size_t>(count));
    if (draw) DrawString(line, x, y);
    return mFont->StringWidth(line);
}

// Here y counts from the top of the rectangle, and end is a position in the text, not a length.
void Graphics::WriteLine(const std::string& text, const Rect& rect, int y, int justification, int start,
                         int end, int* lineWidth) {
    *lineWidth = WriteString(text, rect.x, rect.y + y, rect.width, justification, true, start, end - start);
}

// Breaks the text into lines no wider than the rectangle where it can, draws them, and returns the
// height down to the last line's descent. The rectangle's height is not read, so text may run past
// it.
int Graphics::WriteWordWrapped(int* maxWidth, const Rect& rect, const std::string& text, int lineSpacing,
                               int justification) {
    if (mFont == nullptr) return 0;
    Font* font = mFont;
    const bool batched = font->mBatched;
    GraphicsState saved;
    if (batched) {
        // Batching is turned on for this text only. Restoring the state at the end flushes the
        // glyphs if the caller was not batching, and otherwise may leave them in the caller's
        // queue.
        saved = *this;
        SetBatching(true, 0);
    }

    // The first baseline, measured from the rectangle's top with the padding above the letters
    // left out.
    int y = font->GetAscent() - font->GetAscentPadding();
    if (lineSpacing == -1) lineSpacing = font->GetLineSpacing();
    const int length = static_cast<int>(text.size());
    int i = 0;
    int lineStart = 0;
    // Where the line would end if it had to break now, or -1 while there is no such place. The
    // skip value says how many characters to drop there: 1 for a space or line feed, 0 for a
    // hyphen, whose break position is already past it.
    int breakPos = -1;
    std::int64_t lineWidth = 0;
    char previous = 0;
    int skip = 1;
    int lines = 0;
    int widest = 0;
    char lastExamined = 0;

    while (i < length && lines < kMaxWrappedLines) {
        const char c = text[static_cast<size_t>(i)];
        lastExamined = c;
        if (c == ' ') {
            breakPos = i;
            skip = 1;
        } else if (c == '-') {
            breakPos = i + 1;
            skip = 0;
        }
        // Summed in 64 bits, so a long text in a very wide rectangle cannot overflow it.
        lineWidth += font->CharWidthKern(c, previous);
        previous = c;
        // A line feed always ends the line here.
        if (c == '\n') {
            breakPos = i;
            skip = 1;
        }
        if (c != '\n' && lineWidth <= rect.width) {
            ++i;
            continue;
        }
        int end;
        if (breakPos >= 0) {
            end = breakPos;
            // Goes back to just after the break, and the characters from there are measured again
            // for the next line. With characters 1 wide and a width of 5, "aaa bbb" overflows at
            // index 5, ends the line at 3 and goes on from 4.
            i = breakPos + skip;
            if (c != '\n') {
                // After a break for width, further spaces and one line feed are dropped, so the
                // next line is not indented and no blank line appears. After a real line feed they
                // are kept.
                while (i < length && text[static_cast<size_t>(i)] == ' ')
                    ++i;
                if (i < length && text[static_cast<size_t>(i)] == '\n') ++i;
            }
        } else {
            // A line holds at least one character.
            if (i == lineStart) ++i;
            // With nowhere to break, the line ends before the character that did not fit. If that
            // is the line's first character it is taken anyway, or the loop would not move on.
            end = i;
        }
        if (lineStart >= length) break;
        int written = 0;
        WriteLine(text, rect, y, justification, lineStart, std::min(end, length), &written);
        widest = std::max(widest, written);
        y += lineSpacing;
        ++lines;
        lineStart = i;
        breakPos = -1;
        lineWidth = 0;
        // The first character of a line has no neighbour to be kerned against.
        previous = 0;
    }

    if (lineStart < length && lines < kMaxWrappedLines) {
        int written = 0;
        WriteLine(text, rect, y, justification, lineStart, length, &written);
        widest = std::max(widest, written);
        // Added after the last line as after the others, because the height below takes off one
        // spacing.
        y += lineSpacing;
    } else if (lastExamined == '\n') {
        // A final line feed counts as an empty last line. With ascent 10, no padding, spacing 12
        // and descent 3, "a" is 13 high and "a" with a line feed 25.
        y += lineSpacing;
    }

    if (maxWidth != nullptr) *maxWidth = widest;
    const int height = y - lineSpacing + font->GetDescent();
    if (batched) CopyState(saved);
    return height;
}

int Graphics::WriteWordWrapped(const std::string& text, int x, int y, int width, int lineSpacing,
                               int justification, int* maxWidth) {
    if (mFont == nullptr) return 0;
    // Here y is the first line's baseline. The rectangle's top is set so that the other overload,
    // which adds ascent less padding, arrives at y again.
    const Rect rect(x, y + mFont->GetAscentPadding() - mFont->GetAscent(), width, 0);
    return WriteWordWrapped(maxWidth, rect, text, lineSpacing, justification);
}

int Graphics::GetWordWrappedHeight(int width, const std::string& text, int lineSpacing, int* maxWidth) {
    if (mFont == nullptr) return 0;
    // Runs the real wrapping on the do-nothing image, so the measured height follows the same line
    // breaks as drawing does, and no listener is told.
    Graphics measure(nullptr);
    measure.SetFont(mFont);
    return measure.WriteWordWrapped(maxWidth, Rect(0, 0, width, 0), text, lineSpacing, kJustifyLeft);
}
