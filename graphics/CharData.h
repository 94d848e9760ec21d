#pragma once

// One glyph of a font layer: where it lies in the layer's image, how it is offset and how far
// it advances, its draw order, and its kerning against the characters that may follow it.
//
// Glyph keys: a text byte is widened with sign extension, so bytes 0x00..0x7F are keys
// 0x0000..0x007F and bytes 0x80..0xFF keys 0xFF80..0xFFFF; a key lives in page key >> 8 at
// index key & 0xFF.

#include "graphics/Rect.h"

#include <cstdint>
#include <memory>

// The glyph key of a text byte.
inline char16_t GlyphKey(char c) {
    return static_cast<char16_t>(static_cast<std::int16_t>(static_cast<signed char>(c)));
}

class CharData {
public:
    CharData() = default;
    // Deep-copies the kerning rows.
    CharData(const CharData& other);
    CharData& operator=(const CharData& other);
    virtual ~CharData() = default;

    // The kerning of this glyph followed by second; 0 when none was set.
    int GetKerning(char16_t second) const;
    // Keeps the low 8 bits of value, as a signed byte.
    void SetKerning(char16_t second, int value);

    Rect mImageRect; // in the layer's image
    int mOffsetX = 0;
    int mOffsetY = 0;
    int mWidth = 0; // advance
    int mOrder = 0; // added to the layer's base order

private:
    // 256 rows of 256 signed bytes, by second >> 8; made on the first kerning value, rows too.
    struct KerningRows {
        std::unique_ptr<std::int8_t[]> mRows[256];
    };
    std::unique_ptr<KerningRows> mKerning;
};
