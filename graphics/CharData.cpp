/*
 * Copies a glyph together with its kerning, and keeps kerning in rows that are made only when a
 * value is set in them.
 */
#include "graphics/CharData.h"

#include <cstring>

CharData::CharData(const CharData& other) {
    *this = other;
}

CharData& CharData::operator=(const CharData& other) {
    // Without this test the reset below would destroy the very kerning that is to be copied.
    if (this == &other) return *this;
    mImageRect = other.mImageRect;
    mOffsetX = other.mOffsetX;
    mOffsetY = other.mOffsetY;
    mWidth = other.mWidth;
    mOrder = other.mOrder;
    mKerning.reset();
    if (other.mKerning) {
        mKerning = std::make_unique<KerningRows>();
        for (int i = 0; i < 256; ++i) {
            if (!other.mKerning->mRows[i]) continue;
            mKerning->mRows[i] = std::make_unique<std::int8_t[]>(256);
            std::memcpy(mKerning->mRows[i].get(), other.mKerning->mRows[i].get(), 256);
        }
    }
    return *this;
}

int CharData::GetKerning(char16_t second) const {
    if (!mKerning) return 0;
    // Key 0xFFE9 reads row 0xFF at index 0xE9.
    const std::int8_t* row = mKerning->mRows[second >> 8].get();
    return row ? row[second & 0xFF] : 0;
}

void CharData::SetKerning(char16_t second, int value) {
    if (!mKerning) mKerning = std::make_unique<KerningRows>();
    std::unique_ptr<std::int8_t[]>& row = mKerning->mRows[second >> 8];
    if (!row) row = std::make_unique<std::int8_t[]>(256); // value-initialised: zeroed
    // A value of -3 is stored as byte 0xFD and reads back as -3; 200 does not fit and reads back
    // as -56.
    row[second & 0xFF] = static_cast<std::int8_t>(static_cast<std::uint8_t>(value & 0xFF));
}
