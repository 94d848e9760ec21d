#pragma once

// One layer of a font descriptor: an image with glyph rectangles, widths, offsets and kerning,
// colours, a draw mode, metrics, and the point sizes and tags under which it takes part.
// Owned by its FontData; unchanged once the descriptor is loaded.

#include "graphics/CharData.h"
#include "graphics/Color.h"

#include <memory>
#include <string>
#include <vector>

class FontData;
class Image;

class FontLayer {
public:
    explicit FontLayer(FontData* owner);
    // Copies every field and every glyph page (kerning included); the image is shared.
    FontLayer(const FontLayer& other);
    FontLayer& operator=(const FontLayer&) = delete;
    virtual ~FontLayer() = default;

    // The glyph of a key, or null when its page was never written.
    const CharData* GetCharData(char16_t key) const;
    // The glyph of a key, making its page (256 zeroed glyphs) when needed.
    CharData* GetOrCreateCharData(char16_t key);
    bool HasGlyphPage(char16_t key) const { return mGlyphPages[key >> 8] != nullptr; }
    const CharData* GetGlyphPage(int page) const { return mGlyphPages[page].get(); }

    FontData* mFontData;                    // not owned: the owner
    std::vector<std::string> mRequiredTags; // upper case
    std::vector<std::string> mExcludedTags; // upper case
    Color mColorMult = Color(255, 255, 255, 255);
    Color mColorAdd = Color(0, 0, 0, 0);
    Image* mImage = nullptr; // not owned: the asset table's
    int mDrawMode = -1;      // -1: the drawing context's mode
    int mOffsetX = 0;
    int mOffsetY = 0;
    int mSpacing = 0;
    int mMinPointSize = -1;
    int mMaxPointSize = -1; // -1: no upper bound
    int mPointSize = 0;     // 0: the layer does not scale with the font's point size
    int mAscent = 0;
    int mAscentPadding = 0;
    int mHeight = 0; // computed from the image map
    int mLineSpacingOffset = 0;
    int mBaseOrder = 0;

private:
    std::unique_ptr<CharData[]> mGlyphPages[256]; // 256 glyphs each, made on first write
};
