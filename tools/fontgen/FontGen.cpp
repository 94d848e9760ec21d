// fontgen FOLDER [FONT_FILE]: renders the sample game's image fonts from a TrueType font through
// FreeType and writes, for each size, a glyph sheet (NAME.png) and its font descriptor
// (NAME.txt) into FOLDER. A descriptor has two layers over the one sheet: "Main", white glyphs
// shaded slightly darker toward the bottom so that every font colour keeps some depth, and
// "Shadow", the same glyphs blurred, drawn black and half transparent one pixel right and two
// down, under Main. Characters are the Windows-1252 code page's (the game's text is 8-bit), as
// far as the font has them; the descriptor is written in that code page too. The same font file
// gives the same bytes on every run.
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Installed by scripts/deps.sh (fonts-comfortaa).
const char* const kDefaultFontFile = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";

struct FontSize {
    const char* name;
    int pixels;
};
const FontSize kSizes[] = {{"brindle17", 17}, {"brindle22", 22}, {"brindle36", 36}};

constexpr int kSheetWidth = 512;
constexpr int kPad = 1;        // transparent border around every glyph, so filtering never bleeds
constexpr int kBlurRadius = 2; // of each of the two box blurs that soften the shadow
constexpr int kShadowMargin = 2 * kBlurRadius;

// Windows-1252 bytes 0x80..0x9F; 0 where the code page has no character.
const char32_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t ToUnicode(int byte) {
    if (byte >= 0x80 && byte < 0xA0) return kCp1252High[byte - 0x80];
    return static_cast<char32_t>(byte);
}

// One rendered character: its coverage (0..255, width x height) and where it sits.
struct Glyph {
    int byte = 0;
    int width = 0, height = 0;
    int left = 0, top = 0; // bitmap offset from the pen and above the baseline
    int advance = 0;
    std::vector<uint8_t> coverage;
    int sheetX = 0, sheetY = 0;   // main glyph (without the padding) in the sheet
    int shadowX = 0, shadowY = 0; // shadow glyph (with its margin) in the sheet
};

int ShadowWidth(const Glyph& g) {
    return g.width + 2 * kShadowMargin;
}
int ShadowHeight(const Glyph& g) {
    return g.height + 2 * kShadowMargin;
}

// The coverage grown by the margin and blurred twice with a box of the radius.
std::vector<uint8_t> BlurredCoverage(const Glyph& g) {
    const int w = ShadowWidth(g), h = ShadowHeight(g);
    std::vector<int> a(static_cast<size_t>(w * h), 0), b(a.size(), 0);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            a[static_cast<size_t>((y + kShadowMargin) * w + x + kShadowMargin)] =
                g.coverage[size_t(y * g.width + x)];
    const int span = 2 * kBlurRadius + 1;
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int sum = 0;
                for (int k = -kBlurRadius; k <= kBlurRadius; ++k)
                    if (x + k >= 0 && x + k < w) sum += a[size_t(y * w + x + k)];
                b[size_t(y * w + x)] = sum;
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int sum = 0;
                for (int k = -kBlurRadius; k <= kBlurRadius; ++k)
                    if (y + k >= 0 && y + k < h) sum += b[size_t((y + k) * w + x)];
                a[size_t(y * w + x)] = (sum + span * span / 2) / (span * span);
            }
    }
    return std::vector<uint8_t>(a.begin(), a.end());
}

// Shelf packing in byte order: left to right, a new shelf when a cell does not fit. Returns the
// height used below startY.
template <class Size, class Place> int Pack(std::vector<Glyph>& glyphs, int startY, Size size, Place place) {
    int x = 0, y = startY, shelf = 0;
    for (Glyph& g : glyphs) {
        const auto [w, h] = size(g);
        if (x + w > kSheetWidth) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        place(g, x, y);
        x += w;
        shelf = std::max(shelf, h);
    }
    return y + shelf - startY;
}

std::string Quoted(int byte) {
    // A quote character is written inside the other kind; the backslash escapes itself.
    if (byte == '\'') return "\"'\"";
    if (byte == '\\') return "'\\\\'";
    return std::string("'") + static_cast<char>(byte) + "'";
}

std::string Rect(int x, int y, int w, int h) {
    return "(" + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
           std::to_string(h) + ")";
}

using GlyphText = std::function<std::string(const Glyph&)>;

// Writes a command whose two lists pair each glyph with a value.
void PairedCommand(std::string& out, const std::string& command, const std::vector<Glyph>& glyphs,
                   const GlyphText& value) {
    out += command + "\n  (";
    for (size_t i = 0; i < glyphs.size(); ++i)
        out += (i % 16 == 0 && i > 0 ? "\n   " : i > 0 ? " " : "") + Quoted(glyphs[i].byte);
    out += ")\n  (";
    for (size_t i = 0; i < glyphs.size(); ++i)
        out += (i % 8 == 0 && i > 0 ? "\n   " : i > 0 ? " " : "") + value(glyphs[i]);
    out += ");\n";
}

bool WriteText(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

bool Render(FT_Face face, const FontSize& size, const std::string& folder) {
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size.pixels)) != 0) return false;
    const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    const int lineHeight = static_cast<int>(face->size->metrics.height >> 6);

    std::vector<Glyph> glyphs;
    for (int byte = 32; byte < 256; ++byte) {
        const char32_t code = ToUnicode(byte);
        if (byte == 0x7F || (byte > 0x7F && byte < 0xA0 && code == 0) || byte == 0xA0 || byte == 0xAD)
            continue;
        const FT_UInt index = FT_Get_Char_Index(face, code);
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot slot = face->glyph;
        Glyph g;
        g.byte = byte;
        g.width = static_cast<int>(slot->bitmap.width);
        g.height = static_cast<int>(slot->bitmap.rows);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        g.coverage.resize(static_cast<size_t>(g.width * g.height));
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                g.coverage[size_t(y * g.width + x)] = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
        glyphs.push_back(std::move(g));
    }

    // (0, 0) stays transparent: the space and other blank glyphs draw from there.
    const int mainHeight = Pack(
        glyphs, 1,
        [](const Glyph& g) {
            return std::pair{g.width + 2 * kPad + 1, g.height + 2 * kPad};
        },
        [](Glyph& g, int x, int y) {
            g.sheetX = x + 1 + kPad;
            g.sheetY = y + kPad;
        });
    const int shadowTop = 1 + mainHeight + kPad;
    const int shadowHeight = Pack(
        glyphs, shadowTop,
        [](const Glyph& g) {
            return std::pair{ShadowWidth(g), ShadowHeight(g)};
        },
        [](Glyph& g, int x, int y) {
            g.shadowX = x;
            g.shadowY = y;
        });
    const int sheetHeight = (shadowTop + shadowHeight + 3) / 4 * 4;

    ImageData sheet;
    if (!sheet.Create(kSheetWidth, sheetHeight)) return false;
    for (const Glyph& g : glyphs) {
        for (int y = 0; y < g.height; ++y) {
            // Shade by the row's height in the line: full white at the ascender, 84% at the baseline.
            const double t =
                std::clamp(static_cast<double>(ascent - g.top + y) / std::max(ascent, 1), 0.0, 1.2);
            const uint32_t v = static_cast<uint32_t>(std::lround(255.0 * (1.0 - 0.16 * t)));
            for (int x = 0; x < g.width; ++x) {
                const uint32_t a = g.coverage[size_t(y * g.width + x)];
                if (a)
                    sheet.Bits()[(g.sheetY + y) * kSheetWidth + g.sheetX + x] =
                        a << 24 | v << 16 | v << 8 | v;
            }
        }
        const std::vector<uint8_t> blurred = BlurredCoverage(g);
        for (int y = 0; y < ShadowHeight(g); ++y)
            for (int x = 0; x < ShadowWidth(g); ++x) {
                const uint32_t a = blurred[size_t(y * ShadowWidth(g) + x)];
                if (a) sheet.Bits()[(g.shadowY + y) * kSheetWidth + g.shadowX + x] = a << 24 | 0xFFFFFFu;
            }
    }

    const std::string sheetName = std::string(size.name) + ".png";
    if (!WritePngImage(folder + "/" + sheetName, sheet)) return false;

    // Blank glyphs (the space) get the transparent pixel at the sheet's corner.
    const GlyphText mainRect = [](const Glyph& g) {
        return g.width > 0 ? Rect(g.sheetX, g.sheetY, g.width, g.height) : Rect(0, 0, 1, 1);
    };
    const GlyphText shadowRect = [](const Glyph& g) {
        return g.width > 0 ? Rect(g.shadowX, g.shadowY, ShadowWidth(g), ShadowHeight(g)) : Rect(0, 0, 1, 1);
    };
    const GlyphText mainOffset = [ascent](const Glyph& g) {
        return "(" + std::to_string(g.left) + " " + std::to_string(ascent - g.top) + ")";
    };
    const GlyphText shadowOffset = [ascent](const Glyph& g) {
        return "(" + std::to_string(g.left - kShadowMargin) + " " +
               std::to_string(ascent - g.top - kShadowMargin) + ")";
    };
    const GlyphText width = [](const Glyph& g) { return std::to_string(g.advance); };

    // The layers' height is the tallest glyph; the offset makes the line spacing the font's own.
    int height = 0;
    for (const Glyph& g : glyphs)
        height = std::max(height, ascent - g.top + g.height);

    const std::string px = std::to_string(size.pixels);
    std::string out = "# " + std::string(size.name) + ": " + face->family_name + " " + face->style_name +
                      " at " + px + " pixels, rendered by tools/fontgen. Do not edit: run the tool again.\n";
    out += "SetDefaultPointSize " + px + ";\n\n";
    const struct {
        const char* layer;
        const GlyphText& rect;
        const GlyphText& offset;
    } layers[] = {{"Shadow", shadowRect, shadowOffset}, {"Main", mainRect, mainOffset}};
    for (const auto& layer : layers) {
        const std::string name = layer.layer;
        out += "CreateLayer " + name + ";\n";
        out += "LayerSetImage " + name + " '" + sheetName + "';\n";
        out += "LayerSetPointSize " + name + " " + px + ";\n";
        out += "LayerSetAscent " + name + " " + std::to_string(ascent) + ";\n";
        out += "LayerSetLineSpacingOffset " + name + " " + std::to_string(lineHeight - height) + ";\n";
        if (name == "Shadow") {
            out += "LayerSetColorMult Shadow (0 0 0 0.55);\n";
            out += "LayerSetOffset Shadow (1 2);\n";
            out += "LayerSetBaseOrder Shadow -1;\n";
        }
        PairedCommand(out, "LayerSetImageMap " + name, glyphs, layer.rect);
        PairedCommand(out, "LayerSetCharOffsets " + name, glyphs, layer.offset);
        PairedCommand(out, "LayerSetCharWidths " + name, glyphs, width);
        out += "\n";
    }

    // The font's own kerning table, for the pairs of letters and digits it holds.
    if (FT_HAS_KERNING(face)) {
        std::string pairs, values;
        int count = 0;
        for (const Glyph& first : glyphs)
            for (const Glyph& second : glyphs) {
                if (!std::isalnum(first.byte) || !std::isalnum(second.byte)) continue;
                FT_Vector delta{};
                FT_Get_Kerning(face, FT_Get_Char_Index(face, ToUnicode(first.byte)),
                               FT_Get_Char_Index(face, ToUnicode(second.byte)), FT_KERNING_DEFAULT, &delta);
                const int k = static_cast<int>(std::lround(delta.x / 64.0));
                if (k == 0) continue;
                const char sep = count % 12 == 0 && count > 0 ? '\n' : ' ';
                pairs +=
                    (count > 0 ? std::string(1, sep) : "") + "'" + char(first.byte) + char(second.byte) + "'";
                values += (count > 0 ? std::string(1, sep) : "") + std::to_string(k);
                ++count;
            }
        if (count > 0)
            for (const char* name : {"Shadow", "Main"})
                out += std::string("LayerSetKerningPairs ") + name + "\n  (" + pairs + ")\n  (" + values +
                       ");\n";
    }
    return WriteText(folder + "/" + size.name + ".txt", out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: fontgen FOLDER [FONT_FILE]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string fontFile = argc == 3 ? argv[2] : kDefaultFontFile;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "fontgen: FreeType does not start\n");
        return 1;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontFile.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "fontgen: cannot read the font %s\n", fontFile.c_str());
        FT_Done_FreeType(library);
        return 1;
    }
    bool ok = true;
    for (const FontSize& size : kSizes) {
        if (!Render(face, size, folder)) {
            std::fprintf(stderr, "fontgen: could not write %s into %s\n", size.name, folder.c_str());
            ok = false;
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok ? 0 : 1;
}
