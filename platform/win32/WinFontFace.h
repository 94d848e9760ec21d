#pragma once
// The system fonts behind the GDI and D3DX font stand-ins: a face name, weight and slant
// resolved to a font file, opened with FreeType at one size, with the metrics GDI reports and
// the glyphs D3DX draws.
//
// Face names: the Windows faces the content uses are mapped to their metric-compatible
// Liberation faces (Arial, Times New Roman, Courier New); any other name goes to fontconfig,
// which substitutes the nearest installed face.
//
// Rendering is fixed so that text pixels can be tested exactly: no hinting, no embedded
// bitmaps, grey antialiasing; each glyph is rendered once at a whole-pixel origin and its
// coverage (0..255) is its alpha as it is; advances are the outline's advance rounded to
// whole pixels; there is no kerning.
//
// Thread-safe: every FreeType and fontconfig call runs under one process-wide lock, and a
// glyph once made never changes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct WinFontMetrics {
    int ascent = 0;          // baseline below the top of the cell
    int descent = 0;         // cell below the baseline
    int height = 0;          // ascent + descent
    int internalLeading = 0; // height minus the em size
    int averageWidth = 0;    // advance of 'x'
    int maxWidth = 0;        // widest advance of the 8-bit characters
};

struct WinGlyph {
    int advance = 0; // whole pixels
    int left = 0;    // bitmap's left edge right of the pen
    int top = 0;     // bitmap's top row above the baseline
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage; // width x height, row by row
};

class WinFontFace {
public:
    // height in GDI's convention: below 0 the em height in pixels, above 0 the cell height
    // (ascent + descent), 0 a default of 16 pixels em. Faces are shared: the same file at the
    // same size is one object. Null when no font file can be found or opened.
    static std::shared_ptr<WinFontFace> Open(const std::string& faceName, bool bold, bool italic, int height);
    // The file a face name resolves to; empty when none.
    static std::string FindFontFile(const std::string& faceName, bool bold, bool italic);

    ~WinFontFace();
    WinFontFace(const WinFontFace&) = delete;
    WinFontFace& operator=(const WinFontFace&) = delete;

    const WinFontMetrics& GetMetrics() const { return mMetrics; }
    // The glyph of a Windows-1252 byte; the reference stays valid while the face lives.
    const WinGlyph& GetGlyph(unsigned char c);
    int GetAdvance(unsigned char c) { return GetGlyph(c).advance; }
    const std::string& GetFile() const { return mFile; }
    // The em size FreeType renders at, in 1/64 pixel.
    long GetEmSize64() const { return mEm64; }

private:
    struct Impl;
    WinFontFace() = default;

    std::unique_ptr<Impl> mImpl;
    std::string mFile;
    long mEm64 = 0;
    WinFontMetrics mMetrics;
    std::unique_ptr<WinGlyph> mGlyphs[256]; // made on first use, under the lock
};
