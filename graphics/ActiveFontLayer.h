#pragma once

// One descriptor layer as a font uses it at its current point size, scale and tags: where each
// glyph lies in the image it is drawn from. That image is the layer's own when the font draws
// at the layer's size, otherwise a strip of rescaled glyphs made for this font and owned here.

#include "graphics/Rect.h"

#include <memory>

class FontLayer;
class Image;

class ActiveFontLayer {
public:
    explicit ActiveFontLayer(FontLayer* layer) : mBaseFontLayer(layer) {}
    // Copies the glyph rectangles and, when the image is owned, the image.
    ActiveFontLayer(const ActiveFontLayer& other);
    ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
    virtual ~ActiveFontLayer();

    // The rectangle of a glyph key, or null when its page was not made.
    const Rect* GetRect(char16_t key) const;
    // The 256 rectangles of a page, made zeroed when missing.
    Rect* GetOrCreatePage(int page);

    FontLayer* mBaseFontLayer; // not owned: the font data's
    Image* mImage = nullptr;   // owned only when mOwnsImage
    bool mOwnsImage = false;   // a rescaled strip made for this font

private:
    std::unique_ptr<Rect[]> mGlyphRects[256]; // one page per glyph page of the layer
};
