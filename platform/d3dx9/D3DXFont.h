#pragma once
// D3DX fonts as the system fonts use them: a font made for a device from a face, cell height
// and style, which measures text and draws it into the device's render target.
//
// How this font draws (our decisions where the library leaves them open):
// - Glyphs come from WinFontFace (FreeType): fixed rendering, whole-pixel pen positions, no
//   kerning; '\n' starts a new line one cell height lower, '\r' and other control
//   characters take no room, '&' is drawn as it is.
// - The colour is taken as premultiplied 0xAARRGGBB, as the renderer packs its colours; each
//   pixel becomes colour x coverage / 255 + destination x (255 - that alpha) / 255, rounded.
// - Drawing goes straight to the render target's pixels: the device's draw mode, transforms
//   and shaders have no effect on text; the viewport and, while the scissor test is on, the
//   scissor rectangle limit it, as does the text rectangle (format 0 clips to it).
// - Every call is made under the caller's device lock; the font itself is thread-safe.

#include "platform/d3d9/d3d9.h"
#include "platform/win32/WinGdiFont.h"

// Text formats the system fonts use: left, top, and measuring only.
inline constexpr DWORD DT_TOP = 0x0;
inline constexpr DWORD DT_LEFT = 0x0;
inline constexpr DWORD DT_CALCRECT = 0x400;

// Sprites are not supported; callers pass null.
struct ID3DXSprite;

struct ID3DXFont : IUnknown {
    // count below 0: up to the terminating NUL. With DT_CALCRECT nothing is drawn and the
    // rectangle's right and bottom become left + the widest line and top + the lines' height.
    // Answers the height of the text (lines x cell height); 0 when nothing can be done.
    virtual INT DrawText(ID3DXSprite* sprite, LPCSTR text, INT count, LPRECT rect, DWORD format,
                         D3DCOLOR color) = 0;
};

using LPD3DXFONT = ID3DXFont*;

// height: the cell height in pixels (GDI's convention applies to 0 and below); width, mip
// levels, character set, precision, quality and pitch are accepted and ignored. D3D_OK with
// the font; D3DERR_INVALIDCALL without a device or an out pointer, or for a face name that
// is too long; D3DERR_NOTAVAILABLE when no font file can be found.
HRESULT D3DXCreateFont(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT mipLevels,
                       BOOL italic, DWORD charSet, DWORD outputPrecision, DWORD quality, DWORD pitchAndFamily,
                       LPCSTR faceName, ID3DXFont** font);
