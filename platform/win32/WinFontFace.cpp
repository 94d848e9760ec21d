/*
 * Resolves a face name and style to a font file through fontconfig, opens that file with FreeType
 * at one size, and renders its characters to grey coverage bitmaps on demand. Open looks the file
 * up in a cache, works out the em size and cell metrics from the requested height, then hands out
 * a live face of the same file and size if there is one. GetGlyph fills a per-face table one
 * character at a time. The lookup cache, the FreeType library handle and the table of shared faces
 * are process-wide, so the public entry points that touch them, and the destructor, take the same
 * lock first.
 */
#include "platform/win32/WinFontFace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

struct WinFontFace::Impl {
    FT_Face face = nullptr;
};

namespace {

// Recursive because the WinFontFace destructor locks it too: a thread that already holds it can
// still drop the last reference to a face.
std::recursive_mutex& Lock() {
    static std::recursive_mutex* lock = new std::recursive_mutex(); // outlives static destruction
    return *lock;
}

// Call with the lock held, as the two statics have no guard of their own. Initialisation is tried
// once; a failure is remembered as null, and Open then answers null for every face.
FT_Library Library() {
    static FT_Library library = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    return library;
}

struct FontFile {
    std::string path;
    int index = 0;
};

// Windows faces and the Liberation faces made to their metrics.
const char* MappedFamily(const std::string& face) {
    // Compared in lower case and as a whole name: "ARIAL" is mapped, "Arial Black" is not and goes
    // to fontconfig under its own name.
    std::string lower;
    for (char c : face)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::pair<const char*, const char*> kMap[] = {
        {"arial", "Liberation Sans"},
        {"arial narrow", "Liberation Sans Narrow"},
        {"times new roman", "Liberation Serif"},
        {"courier new", "Liberation Mono"},
    };
    for (const auto& entry : kMap) {
        if (lower == entry.first) return entry.second;
    }
    return nullptr;
}

// Call with the lock held. Misses are cached as well, as an empty path, so a name is resolved once
// per process and fonts installed later are not noticed for it.
FontFile FindLocked(const std::string& faceName, bool bold, bool italic) {
    static std::map<std::string, FontFile> cache;
    // The style is part of the key: bold italic Arial is "Arial|bi", the regular face "Arial|".
    // Case is kept, so "arial" gets an entry of its own with the same result.
    const std::string key = faceName + (bold ? "|b" : "|") + (italic ? "i" : "");
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;

    FontFile result;
    static bool ready = [] {
        if (FcInit() != FcTrue) return false;
        // Nothing of fontconfig's is kept past a lookup, so its configuration can go at exit.
        std::atexit([] { FcFini(); });
        return true;
    }();
    if (ready) {
        const char* mapped = MappedFamily(faceName);
        const std::string family = mapped ? mapped : faceName;
        FcPattern* pattern = FcPatternCreate();
        // Without a family in the pattern, fontconfig's defaults choose the face.
        if (!family.empty())
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        // Asks for outline fonts, since Open turns down a face that cannot be scaled.
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // Both substitutions have to run before FcFontMatch: they add the configured aliases and
        // fill in the properties left unset, which the matching relies on.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult matchResult = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &matchResult);
        FcChar8* file = nullptr;
        // The string belongs to the match pattern, so it is copied into the result before the
        // pattern is destroyed below.
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            result.path = reinterpret_cast<const char*>(file);
            int index = 0;
            // A font collection holds several faces in one file; the index tells FT_New_Face which
            // one. It stays 0 when the pattern has none.
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) result.index = index;
        }
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
    cache[key] = result;
    return result;
}

// a * b / c rounded half up, for non-negative values.
long RoundDiv(long long a, long long c) {
    // The callers pass the finished product as the first argument. With 5 and 2 this is (10 + 2) /
    // 4 = 3, so 2.5 goes up. A divisor of 0 or less gives 0.
    return c <= 0 ? 0 : static_cast<long>((2 * a + c) / (2 * c));
}

} // namespace

std::string WinFontFace::FindFontFile(const std::string& faceName, bool bold, bool italic) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    return FindLocked(faceName, bold, italic).path;
}

// From the successful FT_New_Face until the new object takes the FreeType face over, each early
// return must release it with FT_Done_Face.
std::shared_ptr<WinFontFace> WinFontFace::Open(const std::string& faceName, bool bold, bool italic,
                                               int height) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const FontFile file = FindLocked(faceName, bold, italic);
    FT_Library library = Library();
    if (file.path.empty() || !library) return nullptr;

    FT_Face face = nullptr;
    if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) return nullptr;
    // The em size is a divisor further down, so a face reporting 0 is refused along with
    // bitmap-only ones.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    const long long unitsPerEm = face->units_per_EM;
    long long ascender = face->ascender;
    // FreeType gives the descender as a negative number below the baseline; here it is a positive
    // distance, like usWinDescent.
    long long descender = -static_cast<long long>(face->descender);
    // The Windows ascent and descent of the OS/2 table define GDI's cell, so they take precedence
    // over the general ones unless both are 0.
    if (const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            ascender = os2->usWinAscent;
            descender = os2->usWinDescent;
        }
    }
    // With no usable metrics the em itself becomes the cell, split 4 to 1: 2048 units give 1638
    // above and 410 below the baseline. This also keeps cellUnits above 0 for the divisions.
    if (ascender + descender <= 0) {
        ascender = unitsPerEm * 4 / 5;
        descender = unitsPerEm - ascender;
    }
    const long long cellUnits = ascender + descender;

    // Sizes beyond any screen are held to one, so that a wild request cannot exhaust memory.
    constexpr int kLargestEm = 1024;
    long em64 = 0;
    long cell = 0;
    // Take 2048 units per em and a cell of 1854 + 434 = 2288 units. Height 16 is the cell, so the
    // em is 16 * 2048 * 64 / 2288, or 917 sixty-fourths of a pixel (about 14.3).
    if (height > 0) {
        cell = std::min(height, kLargestEm * 2);
        em64 = RoundDiv(static_cast<long long>(cell) * unitsPerEm * 64, cellUnits);
    } else {
        // Widened before the sign change, as the lowest int has no positive counterpart. With the
        // same units, height -16 gives an em of 1024 sixty-fourths and a cell of 16 * 2288 / 2048
        // = 17.875, rounded to 18.
        const long em = height < 0 ? std::min<long>(-static_cast<long long>(height), kLargestEm) : 16;
        em64 = em * 64;
        cell = RoundDiv(em * cellUnits, unitsPerEm);
    }
    em64 = std::clamp<long>(em64, 64, kLargestEm * 64);
    cell = std::max<long>(cell, 1);

    // Weak references, so the table keeps no face alive. The key holds file, index and size but
    // not the name, so two names resolving to one file share an object.
    static std::map<std::pair<std::string, long>, std::weak_ptr<WinFontFace>> shared;
    const auto key = std::make_pair(file.path + "#" + std::to_string(file.index), em64);
    // The face just opened served only to compute the key; it is closed in favour of the live one.
    if (auto existing = shared[key].lock()) {
        FT_Done_Face(face);
        return existing;
    }
    // At 72 dpi one point is one pixel, so em64 is read as 1/64 pixel. A width of 0 means the same
    // as the height.
    if (FT_Set_Char_Size(face, 0, em64, 72, 72) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }

    // The constructor is private, which rules out make_shared.
    std::shared_ptr<WinFontFace> result(new WinFontFace());
    result->mImpl = std::make_unique<Impl>();
    result->mImpl->face = face;
    result->mFile = file.path;
    result->mEm64 = em64;
    result->mMetrics.height = static_cast<int>(cell);
    result->mMetrics.ascent = static_cast<int>(RoundDiv(cell * ascender, cellUnits));
    // Taken as the remainder, not rounded by itself, so that ascent and descent add up to the
    // height exactly. For a cell of 18 with 1854 of 2288 units above the baseline: ascent 15,
    // descent 3, and internal leading 2 at an em of 16.
    result->mMetrics.descent = result->mMetrics.height - result->mMetrics.ascent;
    result->mMetrics.internalLeading = result->mMetrics.height - static_cast<int>(RoundDiv(em64, 64));
    shared[key] = result;
    return result;
}

// Locked because closing a face changes the FreeType library shared by all faces. The entry in the
// shared table merely expires and is replaced by the next Open with that key.
WinFontFace::~WinFontFace() {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (mImpl && mImpl->face) FT_Done_Face(mImpl->face);
}

const WinGlyph& WinFontFace::GetGlyph(unsigned char c) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    // Each glyph is held by its own pointer and is not replaced once stored, which is what keeps
    // returned references valid.
    if (mGlyphs[c]) return *mGlyphs[c];
    auto glyph = std::make_unique<WinGlyph>();
    FT_Face face = mImpl->face;
    // Control characters take no room and show nothing.
    if (c >= 0x20) {
        // A character the font lacks gets index 0, the font's "missing" glyph, and is drawn as
        // that.
        const FT_UInt index = FT_Get_Char_Index(face, AnsiToCodePoint(c));
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
            FT_GlyphSlot slot = face->glyph;
            // The linear advance is in 16.16 fixed point; adding 0x8000, one half, rounds it: 7.5
            // pixels become 8.
            glyph->advance = static_cast<int>((slot->linearHoriAdvance + 0x8000) >> 16);
            // A glyph without ink, such as a space, has no bitmap rows to copy and keeps just its
            // advance. A positive pitch means the rows run from the top down.
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 &&
                slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && slot->bitmap.pitch > 0) {
                const FT_Bitmap& bitmap = slot->bitmap;
                glyph->left = slot->bitmap_left;
                glyph->top = slot->bitmap_top;
                glyph->width = static_cast<int>(bitmap.width);
                glyph->height = static_cast<int>(bitmap.rows);
                glyph->coverage.resize(static_cast<size_t>(glyph->width) * glyph->height);
                // Scales the grey levels to 0..255 with rounding. With 256 levels the values stay
                // as they are; with 17 levels, 8 becomes (2040 + 8) / 16 = 128.
                const int maxGray = std::max(1, static_cast<int>(bitmap.num_grays) - 1);
                for (int y = 0; y < glyph->height; ++y) {
                    // Rows are stepped by pitch, which may be larger than the width; the coverage
                    // copy is packed without padding.
                    const unsigned char* row = bitmap.buffer + static_cast<size_t>(y) * bitmap.pitch;
                    for (int x = 0; x < glyph->width; ++x)
                        glyph->coverage[static_cast<size_t>(y) * glyph->width + x] =
                            static_cast<std::uint8_t>((row[x] * 255 + maxGray / 2) / maxGray);
                }
            }
        }
    }
    // Stored even when loading or rendering failed, so a failed character stays blank and is not
    // tried again.
    mGlyphs[c] = std::move(glyph);
    return *mGlyphs[c];
}
