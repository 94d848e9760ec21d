/*
 * Converts text between Windows-1252 and UTF-8, one code point at a time. Going out, each byte is
 * mapped to its code point and then encoded; coming in, a sequence is decoded, checked and mapped
 * back to one byte. Both directions share the kHigh table, so they agree on the range 0x80 to
 * 0x9F. The two entry points for incoming text share one decoder and differ in what they do when
 * it reports malformed input.
 */
#include "platform/win32/CodePage.h"

namespace {

// 0x80..0x9F; the five bytes the code page leaves free map to the C1 controls of the same
// number, as Windows does, so every byte survives a round trip.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Picks the length by range and puts six bits in each continuation byte. For 0x20AC the three-byte
// branch gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

char32_t AnsiToCodePoint(unsigned char c) {
    if (c >= 0x80 && c < 0xA0) return kHigh[c - 0x80];
    return c;
}

int CodePointToAnsi(char32_t cp) {
    // Outside 0x80 to 0x9F the byte and the code point have the same number, so the table search
    // is needed just for the rest.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return 0x80 + i;
    return -1;
}

std::string AnsiToUtf8(std::string_view ansi) {
    std::string out;
    // This is the least the result can need; bytes from 0x80 up grow to two or three.
    out.reserve(ansi.size());
    for (char c : ansi)
        AppendUtf8(out, AnsiToCodePoint(static_cast<unsigned char>(c)));
    return out;
}

namespace {

// Malformed bytes become '?' and make the answer false.
bool DecodeUtf8ToAnsi(std::string_view utf8, std::string& out) {
    bool wellFormed = true;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The leading bits give the sequence length; 0 marks a byte that cannot start one, such as
        // a stray continuation byte.
        int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        char32_t cp = 0;
        // The length is checked against the end first, so the loop below cannot read past a
        // sequence that was cut short.
        bool ok = length > 0 && i + static_cast<size_t>(length) <= utf8.size();
        if (ok) {
            cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
            for (int k = 1; k < length; ++k) {
                unsigned char next = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
                if ((next & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                cp = (cp << 6) | (next & 0x3F);
            }
        }
        if (!ok) {
            out += '?';
            wellFormed = false;
            // Skipping a single byte lets decoding pick up again at the next one, which may start
            // a good character.
            ++i;
            continue;
        }
        i += static_cast<size_t>(length);
        int b = CodePointToAnsi(cp);
        // A well-formed character with no byte here becomes '?' without clearing wellFormed.
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return wellFormed;
}

} // namespace

std::string Utf8ToAnsi(std::string_view utf8) {
    std::string out;
    DecodeUtf8ToAnsi(utf8, out);
    return out;
}

std::string ExternalToAnsi(std::string_view text) {
    std::string out;
    // A lone byte 0xE9 announces three bytes that are not there, so the text is returned as it
    // came.
    return DecodeUtf8ToAnsi(text, out) ? out : std::string(text);
}
