#pragma once

// The abstract text font held, not owned, by every drawing context and text widget: a few
// integer metrics, a tint colour and the operations that measure and draw narrow strings.
// Bitmap fonts and system fonts derive from it.

#include "graphics/Color.h"
#include "graphics/Rect.h"

#include <string>

class Graphics;

class Font {
public:
    Font() = default;
    Font(const Font&) = default;
    Font& operator=(const Font&) = default;
    virtual ~Font() = default;

    virtual int GetAscent() const { return mAscent; }
    virtual int GetAscentPadding() const { return mAscentPadding; }
    virtual int GetDescent() const { return mHeight - mAscent; }
    virtual int GetHeight() const { return mHeight; }
    virtual int GetLineSpacingOffset() const { return mLineSpacingOffset; }
    // Distance between two baselines.
    virtual int GetLineSpacing() const { return mHeight + mLineSpacingOffset; }

    // Measuring may build caches, hence not const.
    virtual int StringWidth(const std::string& text);
    virtual int CharWidth(char c);
    // The advance of c after previous (0 at a line start); the base has no kerning.
    virtual int CharWidthKern(char c, char previous);
    // Draws text into g's destination with its baseline at y, starting at x (both already in
    // g's coordinates, g's translation not yet applied). The base draws nothing.
    virtual int DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                           const FRect& clip);
    // The box the text's own glyphs cover when drawn with its baseline at y from x, in the same
    // coordinates; false when the font cannot tell (the base), and a caller goes by the metrics.
    virtual bool InkBounds(const std::string& text, int x, int y, Rect* bounds);
    // A new font of the same class and settings, owned by the caller.
    virtual Font* Duplicate() = 0;

    int mAscent = 0;             // pixels from the top of a line to the baseline
    int mAscentPadding = 0;      // extra pixels above the ascent, reported apart
    int mHeight = 0;             // line height
    int mLineSpacingOffset = 0;  // added to the height between lines
    Color mColor = Color::White; // tint multiplied into every drawn string
    bool mBatched = false;       // bitmap fonts: glyphs go through the context's batch
};
