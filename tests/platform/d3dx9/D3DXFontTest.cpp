/*
 * Checks the text path from the bottom up: integer scaling and font-file lookup, then GDI-style
 * font metrics and handles, then text drawn by ID3DXFont into a render target. The drawing tests
 * share one fixture, which opens the same face twice, once as the font under test and once as a
 * direct glyph source. The glyph source yields an expected coverage mask, and the pixels read back
 * from the target are compared with it. A drawing test therefore makes its target first, draws,
 * builds the mask at the same origin, and only then compares.
 */
#include "platform/d3dx9/D3DXFont.h"

#include "platform/d3d9/D3D9Control.h"
#include "platform/win32/WinFontFace.h"
#include "platform/win32/WinGdiFont.h"
#include "tests/platform/d3dx9/D3DXTestDevice.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Pixels = std::vector<std::uint32_t>;

std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The product needs more than 32 bits before the division, as the last row shows. Halves move away
// from zero on both sides: 3 / 2 gives 2, -3 / 2 gives -2 and 5 / -2 gives -3. A zero denominator
// or a result that does not fit in an int gives -1.
TEST(WinGdiFontTest, MulDivRoundsHalfAwayFromZero) {
    struct Case {
        int number, numerator, denominator, result;
    };
    const Case cases[] = {
        {12, 96, 72, 16},       {3, 1, 2, 2},
        {-3, 1, 2, -2},         {5, 1, -2, -3},
        {7, 0, 3, 0},           {1, 1, 0, -1},
        {0x7FFFFFFF, 2, 1, -1}, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

// The two flags are bold, then italic, and the lookup ignores case. The expected names hold only
// where the Liberation fonts are installed.
TEST(WinGdiFontTest, WindowsFacesMapToTheirLiberationFaces) {
    EXPECT_EQ(FileName(WinFontFace::FindFontFile("Arial", false, false)), "LiberationSans-Regular.ttf");
    EXPECT_EQ(FileName(WinFontFace::FindFontFile("arial", true, false)), "LiberationSans-Bold.ttf");
    EXPECT_EQ(FileName(WinFontFace::FindFontFile("Times New Roman", false, true)),
              "LiberationSerif-Italic.ttf");
    EXPECT_EQ(FileName(WinFontFace::FindFontFile("Courier New", true, true)),
              "LiberationMono-BoldItalic.ttf");
    // Any other name still finds a face through fontconfig.
    EXPECT_FALSE(WinFontFace::FindFontFile("No Such Face Anywhere", false, false).empty());
}

// A negative height asks for the em size and a positive one for the whole cell. For -16 the cell
// is 15 + 3 = 18, so the internal leading is 18 - 16 = 2.
TEST(WinGdiFontTest, MetricsOfACharacterHeightAndOfACellHeight) {
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    // Arial (Liberation Sans) with a 16-pixel em: cell 18, ascent 15, as the Windows face gives.
    HFONT font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, "Arial");
    ASSERT_NE(font, nullptr);
    // SelectObject hands back what was selected before. It is kept so that the context can be
    // restored before the fonts are deleted.
    HGDIOBJ old = SelectObject(dc, font);
    EXPECT_NE(old, nullptr);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_EQ(tm.tmHeight, 18);
    EXPECT_EQ(tm.tmAscent, 15);
    EXPECT_EQ(tm.tmDescent, 3);
    EXPECT_EQ(tm.tmInternalLeading, 2);

    // A cell height is kept exactly.
    HFONT cell = CreateFontA(25, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, "Arial");
    EXPECT_EQ(SelectObject(dc, cell), font);
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_EQ(tm.tmHeight, 25);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, 25);

    // GetObjectA describes the font again; a font made from that description matches.
    LOGFONTA description{};
    EXPECT_EQ(GetObjectA(font, sizeof(description), &description), static_cast<int>(sizeof(LOGFONTA)));
    EXPECT_EQ(description.lfHeight, -16);
    EXPECT_STREQ(description.lfFaceName, "Arial");
    // A buffer smaller than LOGFONTA yields 0 bytes. The copy below still relies on the
    // description that the earlier call filled in.
    EXPECT_EQ(GetObjectA(font, 4, &description), 0);
    HFONT copy = CreateFontIndirectA(&description);
    SelectObject(dc, copy);
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_EQ(tm.tmHeight, 18);

    // The copy is still selected here, so the original font goes back in before any of the created
    // ones is destroyed.
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(font));
    EXPECT_TRUE(DeleteObject(cell));
    EXPECT_TRUE(DeleteObject(copy));
    EXPECT_FALSE(DeleteObject(old)); // the stock font stays
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0);
    // A face name must fit in 32 characters including its terminator, so 40 of them make creation
    // fail.
    EXPECT_EQ(CreateFontA(-16, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, std::string(40, 'x').c_str()), nullptr);
}

class D3DXFontTest : public D3DXTestDevice {
protected:
    void SetUp() override {
        D3DXTestDevice::SetUp();
        // An ASSERT in the base SetUp only returns from that function, so without this check the
        // code below would go on to use a device that may not exist.
        if (HasFatalFailure()) return;
        ASSERT_EQ(D3DXCreateFont(mDevice, 18, 0, FW_NORMAL, 0, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                                 DEFAULT_QUALITY, 0, "Arial", &mFont),
                  D3D_OK);
        // Must match mFont in name, weight, slant and height, or the expected coverage describes
        // different glyphs.
        mFace = WinFontFace::Open("Arial", false, false, 18);
        ASSERT_NE(mFace, nullptr);
    }
    // The font and the surface go before the device they were made from. Both may be null, when
    // SetUp stopped early or the test drew nothing.
    void TearDown() override {
        if (mFont) mFont->Release();
        if (mTarget) mTarget->Release();
        D3DXTestDevice::TearDown();
    }

    // Called once per test, after SetUp, since it overwrites mTarget. It also sets the dimensions
    // that Write, Read and Coverage rely on.
    void MakeTarget(int width, int height, std::uint32_t fill, D3DFORMAT format = D3DFMT_A8R8G8B8) {
        mWidth = width;
        mHeight = height;
        ASSERT_EQ(mDevice->CreateRenderTarget(width, height, format, D3DMULTISAMPLE_NONE, 0, FALSE, &mTarget,
                                              nullptr),
                  D3D_OK);
        ASSERT_EQ(mDevice->SetRenderTarget(0, mTarget), D3D_OK);
        Write(Pixels(static_cast<size_t>(width) * height, fill));
    }
    // Copies row by row because the surface pitch may be larger than four bytes times the width.
    // The vector must hold mWidth * mHeight pixels.
    void Write(const Pixels& pixels) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(mTarget->LockRect(&locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < mHeight; ++y)
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, &pixels[y * mWidth],
                        mWidth * 4);
        mTarget->UnlockRect();
    }
    Pixels Read() {
        Pixels out(static_cast<size_t>(mWidth) * mHeight);
        D3DLOCKED_RECT locked;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(mTarget->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (int y = 0; y < mHeight; ++y)
            std::memcpy(&out[y * mWidth], static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch,
                        mWidth * 4);
        mTarget->UnlockRect();
        return out;
    }
    // DT_CALCRECT measures without drawing and writes the extent into the rectangle. As the
    // rectangle starts at 0, its right edge is the width.
    int Width(const char* text) {
        RECT r{0, 0, 0, 0};
        mFont->DrawText(nullptr, text, -1, &r, DT_CALCRECT, 0);
        return r.right;
    }
    // The coverage the text leaves, glyph over glyph from the face, starting at (x, top).
    Pixels Coverage(const std::string& text, int x, int top) {
        Pixels cover(static_cast<size_t>(mWidth) * mHeight, 0);
        const int baseline = top + mFace->GetMetrics().ascent;
        // Read as unsigned, so a byte above 127 does not become a negative character code.
        for (unsigned char c : text) {
            const WinGlyph& g = mFace->GetGlyph(c);
            for (int gy = 0; gy < g.height; ++gy)
                for (int gx = 0; gx < g.width; ++gx) {
                    const int px = x + g.left + gx;
                    // The glyph's top counts upwards from the baseline while target rows count
                    // downwards, hence the subtraction.
                    const int py = baseline - g.top + gy;
                    if (px < 0 || py < 0 || px >= mWidth || py >= mHeight) continue;
                    const std::uint32_t c = g.coverage[gy * g.width + gx];
                    std::uint32_t& v = cover[py * mWidth + px];
                    // Source-over with rounding, so overlapping glyphs never exceed 255: 128 over
                    // 128 gives 128 + (128 * 127 + 127) / 255 = 192. Over an empty pixel the
                    // result is just c.
                    v = c + (v * (255 - c) + 127) / 255;
                }
            x += g.advance;
        }
        return cover;
    }

    IDirect3DSurface9* mTarget = nullptr;
    ID3DXFont* mFont = nullptr;
    std::shared_ptr<WinFontFace> mFace;
    int mWidth = 0;
    int mHeight = 0;
};

TEST_F(D3DXFontTest, MeasuresLinesWithoutKerning) {
    EXPECT_EQ(Width(""), 0);
    EXPECT_GT(Width("A"), 0);
    EXPECT_EQ(Width("AV"), Width("A") + Width("V"));
    EXPECT_EQ(Width("AV&W"), Width("AV") + Width("&") + Width("W")); // '&' is a character like any other
    // The widest line decides the width, and "\r\n" counts as a single break.
    EXPECT_EQ(Width("AV\nWWWW\r\nx"), Width("WWWW"));
    RECT r{5, 7, 0, 0};
    // The trailing newline opens a third, empty line, so the height is 54 and the bottom becomes 7
    // + 54 = 61.
    EXPECT_EQ(mFont->DrawText(nullptr, "ab\ncd\n", -1, &r, DT_CALCRECT, 0), 3 * 18);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.right, 5 + Width("ab"));
    EXPECT_EQ(r.bottom, 7 + 3 * 18);
    // The count limits the text to "a". The rectangle still holds the wider result of the previous
    // call, so this also shows that the right edge can shrink.
    EXPECT_EQ(mFont->DrawText(nullptr, "abc", 1, &r, DT_CALCRECT, 0), 18);
    EXPECT_EQ(r.right, 5 + Width("a"));
}

// White over transparent black leaves the coverage in all four channels, so a coverage of 0x40
// must read back as 0x40404040.
TEST_F(D3DXFontTest, OpaqueTextIsItsCoverage) {
    MakeTarget(64, 24, 0);
    RECT r{2, 3, 64, 24};
    EXPECT_EQ(mFont->DrawText(nullptr, "Aq&", -1, &r, DT_LEFT | DT_TOP, 0xFFFFFFFF), 18);
    const Pixels cover = Coverage("Aq&", 2, 3);
    const Pixels drawn = Read();
    int lit = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const std::uint32_t c = cover[i];
        ASSERT_EQ(drawn[i], c << 24 | c << 16 | c << 8 | c) << "pixel " << i % 64 << ", " << i / 64;
        lit += c != 0;
    }
    // Keeps the comparison from passing on two blank images.
    EXPECT_GT(lit, 50);
}

TEST_F(D3DXFontTest, TranslucentColoursBlendPremultiplied) {
    MakeTarget(48, 32, 0xFF0000FF);
    // The fixture's font is replaced by a bold one of 30 pixels, and mFace has to be reopened to
    // match it.
    mFont->Release();
    mFont = nullptr;
    ASSERT_EQ(D3DXCreateFont(mDevice, 30, 0, FW_BOLD, 0, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                             DEFAULT_QUALITY, 0, "Arial", &mFont),
              D3D_OK);
    mFace = WinFontFace::Open("Arial", true, false, 30);
    RECT r{1, 0, 48, 32};
    // Half-transparent red, premultiplied.
    mFont->DrawText(nullptr, "H", -1, &r, 0, 0x80800000);
    const Pixels cover = Coverage("H", 1, 0);
    const Pixels drawn = Read();
    bool sawFull = false;
    for (size_t i = 0; i < drawn.size(); ++i) {
        // Only empty and fully covered pixels are compared; those on glyph edges are left out.
        if (cover[i] == 0) {
            ASSERT_EQ(drawn[i], 0xFF0000FFu);
        } else if (cover[i] == 255) {
            ASSERT_EQ(drawn[i], 0xFF80007Fu); // 0x80 + 0xFF x 127 / 255 alpha; blue x 127 / 255
            sawFull = true;
        }
    }
    // Without a fully covered pixel the blend itself would have gone unchecked.
    EXPECT_TRUE(sawFull);
}

TEST_F(D3DXFontTest, ClippedByRectangleViewportAndScissor) {
    MakeTarget(64, 24, 0);
    // One mask serves each case, because clipping must hide pixels without moving the text. That
    // includes the viewport, whose corner at (10, 4) does not shift the origin.
    const Pixels cover = Coverage("WWWW", 0, 0);
    struct Case {
        const char* what;
        RECT rect;
        bool scissor;
        RECT scissorRect;
        D3DVIEWPORT9 viewport;
        RECT visible; // the area whose pixels may change
    };
    const Case cases[] = {
        {"text rectangle", {0, 0, 20, 10}, false, {}, {0, 0, 64, 24, 0, 1}, {0, 0, 20, 10}},
        {"scissor", {0, 0, 64, 24}, true, {5, 2, 30, 12}, {0, 0, 64, 24, 0, 1}, {5, 2, 30, 12}},
        {"scissor off", {0, 0, 64, 24}, false, {5, 2, 30, 12}, {0, 0, 64, 24, 0, 1}, {0, 0, 64, 24}},
        {"viewport", {0, 0, 64, 24}, false, {}, {10, 4, 20, 8, 0, 1}, {10, 4, 30, 12}},
    };
    for (const Case& c : cases) {
        Write(Pixels(64 * 24, 0));
        mDevice->SetViewport(&c.viewport);
        mDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, c.scissor ? TRUE : FALSE);
        // With the test disabled the rectangle is not set, so the "scissor off" row runs with the
        // one left by the row before it and must ignore it.
        if (c.scissor) mDevice->SetScissorRect(&c.scissorRect);
        RECT r = c.rect;
        mFont->DrawText(nullptr, "WWWW", -1, &r, 0, 0xFFFFFFFF);
        const Pixels drawn = Read();
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool inside =
                    x >= c.visible.left && x < c.visible.right && y >= c.visible.top && y < c.visible.bottom;
                const std::uint32_t v = inside ? cover[y * 64 + x] : 0;
                ASSERT_EQ(drawn[y * 64 + x], v << 24 | v << 16 | v << 8 | v)
                    << c.what << " at " << x << ", " << y;
            }
    }
}

// The format has no alpha of its own, so translucent text must still read back with 0xFF in the
// top byte.
TEST_F(D3DXFontTest, OpaqueTargetsStayOpaque) {
    MakeTarget(32, 20, 0xFF000000, D3DFMT_X8R8G8B8);
    RECT r{0, 0, 32, 20};
    mFont->DrawText(nullptr, "o", -1, &r, 0, 0x80808080);
    for (std::uint32_t p : Read())
        ASSERT_EQ(p >> 24, 0xFFu);
}

TEST_F(D3DXFontTest, CreationErrors) {
    // Starts as a non-null dummy, so the check after the first call proves that a failed creation
    // clears the output.
    ID3DXFont* font = reinterpret_cast<ID3DXFont*>(1);
    EXPECT_EQ(D3DXCreateFont(nullptr, 18, 0, 400, 0, FALSE, 0, 0, 0, 0, "Arial", &font), D3DERR_INVALIDCALL);
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(D3DXCreateFont(mDevice, 18, 0, 400, 0, FALSE, 0, 0, 0, 0, std::string(40, 'a').c_str(), &font),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateFont(mDevice, 18, 0, 400, 0, FALSE, 0, 0, 0, 0, "Arial", nullptr),
              D3DERR_INVALIDCALL);
}

} // namespace
