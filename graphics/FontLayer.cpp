/*
 * Keeps the layer's glyphs in a two-level table, where the high byte of a key picks a page and the
 * low byte a glyph in it.
 */
#include "graphics/FontLayer.h"

FontLayer::FontLayer(FontData* owner) : mFontData(owner) {}

// The pages hold unique pointers, so the body rebuilds them; later writes to one layer's glyphs
// leave the other's alone.
FontLayer::FontLayer(const FontLayer& other)
    : mFontData(other.mFontData), mRequiredTags(other.mRequiredTags), mExcludedTags(other.mExcludedTags),
      mColorMult(other.mColorMult), mColorAdd(other.mColorAdd), mImage(other.mImage),
      mDrawMode(other.mDrawMode), mOffsetX(other.mOffsetX), mOffsetY(other.mOffsetY),
      mSpacing(other.mSpacing), mMinPointSize(other.mMinPointSize), mMaxPointSize(other.mMaxPointSize),
      mPointSize(other.mPointSize), mAscent(other.mAscent), mAscentPadding(other.mAscentPadding),
      mHeight(other.mHeight), mLineSpacingOffset(other.mLineSpacingOffset), mBaseOrder(other.mBaseOrder) {
    for (int page = 0; page < 256; ++page) {
        if (!other.mGlyphPages[page]) continue;
        mGlyphPages[page] = std::make_unique<CharData[]>(256);
        for (int i = 0; i < 256; ++i)
            mGlyphPages[page][i] = other.mGlyphPages[page][i];
    }
}

// Key 0x0141 reads glyph 0x41 of page 1.
const CharData* FontLayer::GetCharData(char16_t key) const {
    const CharData* page = mGlyphPages[key >> 8].get();
    return page ? &page[key & 0xFF] : nullptr;
}

// Pages are never replaced, so the pointer holds as long as the layer lives.
CharData* FontLayer::GetOrCreateCharData(char16_t key) {
    std::unique_ptr<CharData[]>& page = mGlyphPages[key >> 8];
    if (!page) page = std::make_unique<CharData[]>(256);
    return &page[key & 0xFF];
}
