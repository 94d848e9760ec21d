/*
 * Draws single-byte text by blending glyph coverage on the CPU straight into the locked render
 * target. D3DXCreateFont pairs a GDI font handle with the face looked up from it and gives both to
 * a reference-counted object. DrawText walks the characters to measure them, then either writes
 * the size into the caller's rectangle or passes the text to DrawLines. DrawLines works out one
 * clip box, locks the surface and sends each covered pixel through BlendOver.
 */
#include "platform/d3dx9/D3DXFont.h"

#include "platform/win32/WinFontFace.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Premultiplied source over destination, channel by channel, rounded to nearest.
inline std::uint32_t BlendOver(std::uint32_t dest, std::uint32_t color, int coverage) {
    // Adding 127 before dividing by 255 rounds to nearest. With alpha 128 at full coverage srcA is
    // 128 and inverse 127, so a source channel of 64 over 200 gives 64 + 100 = 164.
    const int srcA = (static_cast<int>(color >> 24) * coverage + 127) / 255;
    const int inverse = 255 - srcA;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int src =
            shift == 24 ? srcA : (static_cast<int>((color >> shift) & 0xFF) * coverage + 127) / 255;
        const int value = src + (static_cast<int>((dest >> shift) & 0xFF) * inverse + 127) / 255;
        // The clamp matters when a colour channel exceeds its alpha: 255 with alpha 0 over 200
        // sums to 455, which would otherwise spill into the next channel.
        out |= static_cast<std::uint32_t>(std::min(value, 255)) << shift;
    }
    return out;
}

class D3DXFontObject final : public ID3DXFont {
public:
    D3DXFontObject(IDirect3DDevice9* device, HFONT font, std::shared_ptr<WinFontFace> face)
        : mDevice(device), mFont(font), mFace(std::move(face)) {
        // The device has to outlive the font, since DrawLines and the destructor both call it.
        mDevice->AddRef();
    }

    ULONG AddRef() override { return ++mRefs; }
    ULONG Release() override {
        // The count is kept in a local because the object may be gone by the time it is returned.
        const ULONG left = --mRefs;
        if (left == 0) delete this;
        return left;
    }

    INT DrawText(ID3DXSprite* sprite, LPCSTR text, INT count, LPRECT rect, DWORD format,
                 D3DCOLOR color) override;

private:
    // Private, so that the object ends through Release. The face is let go before the handle it
    // was looked up from.
    ~D3DXFontObject() override {
        mFace.reset();
        DeleteObject(mFont);
        mDevice->Release();
    }
    void DrawLines(const char* text, int count, const RECT& rect, D3DCOLOR color);

    // Starts at 1 for the reference D3DXCreateFont hands to its caller.
    std::atomic<ULONG> mRefs{1};
    IDirect3DDevice9* mDevice; // one reference
    HFONT mFont;               // owned
    std::shared_ptr<WinFontFace> mFace;
};

INT D3DXFontObject::DrawText(ID3DXSprite*, LPCSTR text, INT count, LPRECT rect, DWORD format,
                             D3DCOLOR color) {
    if (!text || !rect) return 0;
    const int length = count < 0 ? static_cast<int>(std::strlen(text)) : count;
    const int cellHeight = mFace->GetMetrics().height;
    // Empty text has no lines and so height 0, while a trailing newline opens another line.
    // "AB\nC" with advances 7, 8 and 6 and cell height 16 gives widest 15 and height 32.
    int lines = length > 0 ? 1 : 0;
    int widest = 0;
    int width = 0;
    for (int i = 0; i < length; ++i) {
        // Unsigned, so bytes from 0x80 up don't turn into negative character codes.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++lines;
            width = 0;
            continue;
        }
        width += mFace->GetAdvance(c);
        widest = std::max(widest, width);
    }
    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + lines * cellHeight;
    } else if (length > 0) {
        DrawLines(text, length, *rect, color);
    }
    return lines * cellHeight;
}

void D3DXFontObject::DrawLines(const char* text, int count, const RECT& rect, D3DCOLOR color) {
    IDirect3DSurface9* target = nullptr;
    // GetRenderTarget adds a reference to the surface, so each exit below must release it.
    if (mDevice->GetRenderTarget(0, &target) != D3D_OK || !target) return;
    D3DSURFACE_DESC desc{};
    D3DVIEWPORT9 viewport{};
    DWORD scissorOn = FALSE;
    RECT scissor{};
    target->GetDesc(&desc);
    mDevice->GetViewport(&viewport);
    mDevice->GetRenderState(D3DRS_SCISSORTESTENABLE, &scissorOn);
    mDevice->GetScissorRect(&scissor);

    // The area pixels may change in: the text rectangle within the target, the viewport and
    // the scissor rectangle.
    long left = std::max<long>({rect.left, 0, static_cast<long>(viewport.X)});
    long top = std::max<long>({rect.top, 0, static_cast<long>(viewport.Y)});
    // With a 640-pixel target, a viewport at X 100 of width 200 and a text rectangle from 50 to
    // 400, left becomes 100 and right 300. Right and bottom are exclusive.
    long right = std::min<long>({rect.right, static_cast<long>(desc.Width),
                                 static_cast<long>(viewport.X) + static_cast<long>(viewport.Width)});
    long bottom = std::min<long>({rect.bottom, static_cast<long>(desc.Height),
                                  static_cast<long>(viewport.Y) + static_cast<long>(viewport.Height)});
    if (scissorOn) {
        left = std::max<long>(left, scissor.left);
        top = std::max<long>(top, scissor.top);
        right = std::min<long>(right, scissor.right);
        bottom = std::min<long>(bottom, scissor.bottom);
    }
    D3DLOCKED_RECT locked{};
    // The empty box is tested first, so nothing is locked when no pixel can change.
    if (left >= right || top >= bottom || target->LockRect(&locked, nullptr, 0) != D3D_OK) {
        target->Release();
        return;
    }

    const WinFontMetrics& metrics = mFace->GetMetrics();
    auto* bits = static_cast<std::uint8_t*>(locked.pBits);
    long penX = rect.left;
    long baseline = static_cast<long>(rect.top) + metrics.ascent;
    for (int i = 0; i < count; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            penX = rect.left;
            baseline += metrics.height;
            continue;
        }
        const WinGlyph& glyph = mFace->GetGlyph(c);
        const long x0 = penX + glyph.left;
        const long y0 = baseline - glyph.top;
        // The pen moves before the clip test, so that skipped glyphs still push the later ones
        // along.
        penX += glyph.advance;
        if (x0 >= right || y0 >= bottom || x0 + glyph.width <= left || y0 + glyph.height <= top) continue;
        for (int gy = 0; gy < glyph.height; ++gy) {
            const long y = y0 + gy;
            if (y < top || y >= bottom) continue;
            // Pitch is the row stride in bytes and may exceed the width times 4, so the row is
            // found in bytes first and then indexed as 32-bit pixels.
            auto* row = reinterpret_cast<std::uint32_t*>(bits + static_cast<std::size_t>(y) * locked.Pitch);
            const std::uint8_t* coverage = &glyph.coverage[static_cast<std::size_t>(gy) * glyph.width];
            for (int gx = 0; gx < glyph.width; ++gx) {
                const long x = x0 + gx;
                if (x < left || x >= right || coverage[gx] == 0) continue;
                row[x] = BlendOver(row[x], color, coverage[gx]);
            }
        }
    }
    target->UnlockRect();
    target->Release();
}

} // namespace

HRESULT D3DXCreateFont(IDirect3DDevice9* device, INT height, UINT, UINT weight, UINT, BOOL italic,
                       DWORD charSet, DWORD outputPrecision, DWORD quality, DWORD pitchAndFamily,
                       LPCSTR faceName, ID3DXFont** font) {
    if (font) *font = nullptr;
    if (!device || !font) return D3DERR_INVALIDCALL;
    HFONT gdiFont = CreateFontA(height, 0, 0, 0, static_cast<int>(weight), italic ? 1 : 0, 0, 0, charSet,
                                outputPrecision, CLIP_DEFAULT_PRECIS, quality, pitchAndFamily, faceName);
    if (!gdiFont) return D3DERR_INVALIDCALL;
    // Until the font object is built the handle belongs to this function, so a failed lookup has
    // to delete it.
    std::shared_ptr<WinFontFace> face = win32::GetFontFace(gdiFont);
    if (!face) {
        DeleteObject(gdiFont);
        return D3DERR_NOTAVAILABLE;
    }
    *font = new D3DXFontObject(device, gdiFont, std::move(face));
    return D3D_OK;
}
