/*
 * Turns the bytes of a file into 16-bit characters. OpenFile looks at the first bytes and points
 * mGetCharFunc at one of three decoders. GetChar serves pushed-back characters first and otherwise
 * calls that decoder, which pulls its bytes through PakFile. A decoder reports an illegal sequence
 * through a flag, and GetChar turns the flag into the stored error, so a plain end of file leaves
 * no error behind. mFirstChar and mByteSwap carry the signature state from one decoder call to the
 * next.
 */
#include "base/EncodingParser.h"

#include "base/PakInterface.h"

#include <cstdint>
#include <cstdio>

namespace {

// The characters Windows-1252 places at 0x80..0x9F; 0 where it leaves the byte undefined.
constexpr char16_t kCodePageHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Entry i covers the length marker of a lead byte with i continuation bytes, including the zero
// bit that ends the marker. Entry 0 only keeps the index equal to that count.
constexpr unsigned kLeadMasks[5] = {0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

} // namespace

// The table position gives the byte: U+20AC is entry 0 and becomes 0x80, U+2122 is entry 25 and
// becomes 0x99. The 0 entries cannot match, because c is above 0xFF by then.
char CharToCodePage(char16_t c) {
    if (c <= 0xFF) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i) {
        if (kCodePageHigh[i] == c) return static_cast<char>(0x80 + i);
    }
    return '?';
}

EncodingParser::EncodingParser() = default;

EncodingParser::~EncodingParser() {
    if (mFile) PakFile::Close(mFile);
}

void EncodingParser::Reset() {
    mLineNumber = 1;
    mFailed = false;
    mErrorText.clear();
    mFirstChar = true;
    mByteSwap = false;
}

bool EncodingParser::OpenFile(const std::string& path) {
    if (mFile) {
        PakFile::Close(mFile);
        mFile = nullptr;
    }
    mFile = PakFile::Open(path);
    if (!mFile) {
        mLineNumber = 0;
        SetError("Unable to open file " + path);
        return false;
    }

    PakFile::Seek(mFile, 0, SEEK_END);
    const int size = PakFile::Tell(mFile);
    PakFile::Seek(mFile, 0, SEEK_SET);
    mGetCharFunc = &EncodingParser::GetAsciiChar;
    // The signature bytes are sniffed and then read again by the decoder: seeking back to
    // the start does what pushing them back one by one would, for pack and loose files alike.
    unsigned char b[3] = {0, 0, 0};
    if (size >= 2 && PakFile::Read(b, 1, 2, mFile) == 2) {
        if ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)) {
            mGetCharFunc = &EncodingParser::GetUTF16Char;
        }
        PakFile::Seek(mFile, 0, SEEK_SET);
    }
    // This read needs the position back at 0, which the seek above provides. Files shorter than
    // three bytes cannot hold the UTF-8 signature and stay single-byte.
    if (mGetCharFunc == &EncodingParser::GetAsciiChar && size >= 3 && PakFile::Read(b, 1, 3, mFile) == 3) {
        if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) mGetCharFunc = &EncodingParser::GetUTF8Char;
        PakFile::Seek(mFile, 0, SEEK_SET);
    }
    mFileName = path;
    Reset();
    return true;
}

bool EncodingParser::GetChar(char16_t* c) {
    if (!mBufferedText.empty()) {
        *c = mBufferedText.back();
        mBufferedText.pop_back();
    } else {
        // Without an open file only pushed-back characters can be read; running out of them is not
        // an error.
        if (!mFile) return false;
        bool illegal = false;
        if (!(this->*mGetCharFunc)(c, &illegal)) {
            if (illegal) SetError("Illegal Character");
            return false;
        }
    }
    if (*c == '\n') ++mLineNumber;
    return true;
}

void EncodingParser::PutChar(char16_t c) {
    mBufferedText.push_back(c);
}

void EncodingParser::SetError(const std::string& text) {
    mFailed = true;
    mErrorText = text;
}

void EncodingParser::SetErrorAtLine(const std::string& text, int line) {
    SetError(text);
    mLineNumber = line;
}

bool EncodingParser::ReadByte(unsigned char* b) {
    return PakFile::Read(b, 1, 1, mFile) == 1;
}

bool EncodingParser::GetAsciiChar(char16_t* c, bool* illegal) {
    *illegal = false;
    unsigned char b = 0;
    if (!ReadByte(&b)) return false;
    *c = b;
    return true;
}

bool EncodingParser::GetUTF8Char(char16_t* c, bool* illegal) {
    for (;;) {
        *illegal = true;
        unsigned char lead = 0;
        if (!ReadByte(&lead)) {
            *illegal = false;
            return false;
        }
        uint32_t value = lead;
        if (lead >= 0x80) {
            // A byte of the form 10xxxxxx is a continuation byte and cannot start a character.
            if ((lead & 0xC0) != 0xC0) return false;
            int count = 0;
            for (int i = 0; i < 5; ++i) {
                // Doubling the mask and masking again yields the marker with its last bit zero.
                // For 0xE2, mask 0xF0 gives 0xE0 on both sides, so count is 2; the bytes E2 82 AC
                // then build 0x2, 0x82 and 0x20AC.
                if ((lead & kLeadMasks[i]) == ((kLeadMasks[i] * 2) & kLeadMasks[i])) {
                    count = i;
                    break;
                }
            }
            if (count == 0) return false;
            value = lead & ~kLeadMasks[count] & 0xFF;
            unsigned char first = 0;
            for (int i = 0; i < count; ++i) {
                unsigned char b = 0;
                // The file ending inside a sequence counts as illegal, since the flag is still
                // true here.
                if (!ReadByte(&b) || (b & 0xC0) != 0x80) return false;
                if (i == 0) first = b;
                value = (value << 6) | (b & 0x3F);
            }
            const int n = count + 1;
            if ((n == 2 && (lead & 0x3E) == 0) || (n == 3 && (lead & 0x1F) == 0 && (first & 0x20) == 0) ||
                (n == 4 && (lead & 0x0F) == 0 && (first & 0x30) == 0) ||
                (n == 5 && (lead & 0x07) == 0 && (first & 0x38) == 0)) {
                return false; // overlong
            }
        }
        if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF) return false;
        if (value == 0xFEFF && mFirstChar) {
            mFirstChar = false;
            continue;
        }
        *illegal = false;
        *c = static_cast<char16_t>(value & 0xFFFF);
        return true;
    }
}

bool EncodingParser::GetUTF16Char(char16_t* c, bool* illegal) {
    *illegal = false;
    for (;;) {
        unsigned char b[2];
        // A single odd byte at the end is treated as the end of the file, not as an error.
        if (PakFile::Read(b, 1, 2, mFile) != 2) return false;
        char16_t unit = static_cast<char16_t>(b[0] | (b[1] << 8));
        if (mFirstChar) {
            mFirstChar = false;
            if (unit == 0xFEFF || unit == 0xFFFE) {
                mByteSwap = unit == 0xFFFE;
                continue;
            }
        }
        *c = mByteSwap ? static_cast<char16_t>((unit >> 8) | (unit << 8)) : unit;
        return true;
    }
}
