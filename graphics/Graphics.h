#pragma once

// The drawing context handed to every widget's draw operation: a destination image and a
// drawing state. Every call adds the translation, applies the clip and the colour rules and
// hands the work to one drawing slot of the destination. Image draws may be queued in the
// context's batch instead, and a group of draws may be redirected into a pooled scratch image
// that is composited in one blit when the redirect ends.
//
// Colour rule: shapes and text use the current colour; images use it only while colourising,
// otherwise opaque white.

#include "graphics/GraphicsBatch.h"
#include "graphics/GraphicsState.h"
#include "graphics/ImageInterface.h"

#include <map>
#include <string>
#include <vector>

class Image;
class Matrix4;
class ShaderProgram;
class TextListener;
class Transform2D;

// Justification of the text operations: 0 centred, 1 right, any other value left.
enum TextJustification : int {
    kJustifyCentre = 0,
    kJustifyRight = 1,
    kJustifyLeft = -1,
};

class Graphics : public GraphicsState {
public:
    // A null destination draws into a process-wide do-nothing image of size 0 x 0.
    explicit Graphics(ImageInterface* destination = nullptr);
    // Shares the destination and copies the state. The copy starts with an empty batch and does
    // not own an offscreen redirect in force: it draws into the same scratch image, and only
    // the context that started the redirect composites and returns it.
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics&) = delete;
    // Flushes the batch, then leaves the offscreen redirect.
    virtual ~Graphics();

    // State.
    // Restores a saved state: flushes first when the batch would otherwise be drawn under
    // another state, switches the offscreen redirect to the saved one, then copies every field.
    void CopyState(const GraphicsState& saved);
    void Translate(float dx, float dy);
    // The clip becomes (x, y, width, height) after translation, within the destination.
    void SetClipRect(float x, float y, float width, float height);
    void SetClipRect(const Rect& rect);
    // The clip shrinks to its overlap with (x, y, width, height) after translation.
    void ClipRect(float x, float y, float width, float height);
    void ClipRect(const FRect& rect);
    void SetColor(const Color& color) { mColor = color; }
    const Color& GetColor() const { return mColor; }
    void SetFont(Font* font) { mFont = font; }
    Font* GetFont() const { return mFont; }
    // Ignored while the offscreen redirect is on (it draws additively).
    void SetDrawMode(int mode);
    int GetDrawMode() const { return mDrawState.mDrawMode; }
    void SetCullFlag(bool cull);
    void SetColorizeImages(bool on) { mColorizeImages = on; }
    void SetShaderProgram(ShaderProgram* program);
    // Without a transform the matrix becomes the transform; with one, transform = matrix x
    // transform, so the transform already set acts on a point first.
    void SetTransform(const Matrix4& matrix);
    // Switching batching off flushes the batch; the depth moves by depthDelta either way.
    void SetBatching(bool on, int depthDelta = 0);
    // On: drawing goes additively into a transparent scratch image of the destination's size;
    // off: the scratch reaches the destination as one image. Every draw keeps to the clip, so
    // only the part of the scratch that the clips while offscreen covered is drawn back: a
    // caller that narrows the clip to what it draws saves the rest of the screen.
    void SetOffscreen(bool on);
    // Draws the queued quads: depths ascending, modes ascending, images by address.
    void FlushBatch();

    // Shapes: drawn at once, never queued.
    void FillRect(int x, int y, int width, int height);
    void FillRect(const Rect& rect);
    // A one-pixel outline of width x height at the translation origin.
    void DrawRectOutline(int width, int height);
    void PolyLine(const std::vector<FloatPoint>& points);

    // Images; (x, y) is the top-left corner unless said otherwise.
    void DrawImage(Image* image, int x, int y);
    void DrawImage(Image* image, int x, int y, const Rect& source);
    void DrawImageF(Image* image, float x, float y, const FRect& source);
    // A cel at the translation origin; nothing for a cel outside the grid.
    void DrawImageCel(Image* image, int cel);
    void DrawImageCel(Image* image, int row, int column);
    // Never queued.
    void StretchDrawImage(Image* image, int x, int y, int width, int height);
    void StretchDrawImage(const Rect& dest, const Rect& source, Image* image);
    // The image together with a second image sampled over its own source across the same area.
    void DrawImageClippedF(Image* image, float x, float y, const FRect& source, Image* second,
                           const FRect& secondSource);
    // The source's centre lands at (x, y), under the transform.
    void DrawImageTransformed(Image* image, Transform2D& transform, const FRect& source, float x, float y);
    void DrawImageTransformedInt(Image* image, Transform2D& transform, const Rect& source, float x, float y);
    void DrawImageTransformedInt2(Image* image, const Rect& source, Transform2D& transform, float x, float y);
    // The source's centre lands at (x, y); the matrix applies about it.
    void DrawImageMatrix(Image* image, const Matrix4& matrix, const FRect& source, float x, float y);
    // A grid of columns x rows quads under the transform, centred at (x, y); never queued.
    void DrawImageMatrixGrid(Image* image, Transform2D& transform, const FRect& source, int columns, int rows,
                             float x, float y);
    void DrawImageMatrixInt(Image* image, Transform2D& transform, const Rect& source, int columns, int rows,
                            float x, float y);
    // Draw modes 3 and 4 (pixel-shader programs): nothing without the mode's program.
    void DrawImageShaderMode(Image* image, float x, float y, const FRect& source);
    void DrawImageShaderModeTransformed(Image* image, Transform2D& transform, const FRect& source, float x,
                                        float y);

    // A transparent scratch image at least as large as the destination (ReturnPooledImage).
    Image* GetPooledImageForDestination();

    // Text; nothing is drawn and 0 returned without a font. y is the baseline.
    int DrawString(const std::string& text, int x, int y);
    // Draws (when draw is set) count characters from start, justified in width starting at x,
    // and returns their width. A negative count means up to the end.
    int WriteString(const std::string& text, int x, int y, int width, int justification = kJustifyLeft,
                    bool draw = true, int start = 0, int count = -1);
    // Breaks text into lines of at most rect.width pixels at blanks, after hyphens and at line
    // feeds, writes them from rect's top and returns the height from that top to the bottom of
    // the last line. maxWidth (when given) receives the widest written line. A line spacing of
    // -1 means the font's.
    int WriteWordWrapped(int* maxWidth, const Rect& rect, const std::string& text, int lineSpacing = -1,
                         int justification = kJustifyLeft);
    // The same with the first baseline at y.
    int WriteWordWrapped(const std::string& text, int x, int y, int width, int lineSpacing = -1,
                         int justification = kJustifyLeft, int* maxWidth = nullptr);
    // The height WriteWordWrapped would give in a rectangle of that width, drawing nothing.
    int GetWordWrappedHeight(int width, const std::string& text, int lineSpacing = -1,
                             int* maxWidth = nullptr);

    // The one listener to the lines of text drawn into a destination (none: null), installed
    // before the threads that draw start and taken out after they end.
    static void SetTextListener(TextListener* listener);

    // The application's programs of the shader draw modes, by draw mode; set by the
    // application when it loads them, null until then. Main thread.
    static const std::map<int, ShaderProgram*>* sDrawModePrograms;

    ImageInterface* mDestination;                // not owned; the scratch image while offscreen
    GraphicsBatch mBatch;                        // queued image draws, owned
    ImageInterface* mSavedDestination = nullptr; // the real destination while offscreen; not owned
    bool mOwnsRedirect = false;                  // this context took the scratch image
    // While offscreen: the union of the clips drawn under, in destination pixels (the whole
    // destination once a copy was made).
    mutable FRect mOffscreenArea;

private:
    // Takes the clip into the offscreen area.
    void WidenOffscreenArea();
    const Color& ImageColor() const { return mColorizeImages ? mColor : Color::White; }
    // The real destination's area: (0, 0, width, height).
    FRect DestinationBounds() const;
    bool ClipIsWholeDestination() const;
    // Whether the draw state differs from the one queued quads would be drawn with.
    bool DrawStateDiffers(const DrawState& other) const;
    void QueueQuad(Image* image, float x, float y, const FRect& source);
    void WriteLine(const std::string& text, const Rect& rect, int y, int justification, int start, int end,
                   int* lineWidth);
};
