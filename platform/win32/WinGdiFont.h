#pragma once
// GDI fonts as the system-font code uses them: device contexts of windows, font objects made
// from a face, size and style, selected into a context to read text metrics, described
// again by GetObjectA and deleted. Backed by WinFontFace (FreeType and fontconfig); there is
// no GDI drawing. Contexts report 96 pixels per inch.

#include "platform/win32/WinTypes.h"

#include <memory>

class WinFontFace;

struct HFONT__;
using HFONT = HFONT__*;
using HGDIOBJ = void*;

inline constexpr int LOGPIXELSY = 90;
inline constexpr int LF_FACESIZE = 32;

inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;
inline constexpr DWORD ANSI_CHARSET = 0;
inline constexpr DWORD DEFAULT_CHARSET = 1;
inline constexpr DWORD OUT_TT_PRECIS = 4;
inline constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
inline constexpr DWORD DEFAULT_QUALITY = 0;
inline constexpr DWORD ANTIALIASED_QUALITY = 4;

struct LOGFONTA {
    LONG lfHeight; // below 0: character (em) height; above 0: cell height
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight; // 700 and above is bold
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};

struct TEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
};

// Contexts of windows (or of the screen for a null window); release each one.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// LOGPIXELSY gives 96; other indices 0.
int GetDeviceCaps(HDC dc, int index);

// Null when the face name is longer than LF_FACESIZE - 1.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
HFONT CreateFontIndirectA(const LOGFONTA* logFont);
// Answers the object selected before (the context's stock font at first); null for an unknown
// context or object.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Fonts and bitmaps (WinGdiBitmap.h); FALSE for any other object (stock fonts are never
// deleted).
BOOL DeleteObject(HGDIOBJ object);
// A font's LOGFONTA: the bytes written, or 0 for an unknown object or a short buffer.
int GetObjectA(HGDIOBJ object, int size, LPVOID out);
// The metrics of the selected font; FALSE when no font file could be found for it.
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);

// number * numerator / denominator in 64 bits, rounded half away from zero; -1 when the
// denominator is 0 or the result does not fit.
int MulDiv(int number, int numerator, int denominator);

namespace win32 {
// The face behind a live font (opened on first use); null for an unknown object or when no
// font file can be found. For the D3DX font stand-in.
std::shared_ptr<WinFontFace> GetFontFace(HFONT font);
} // namespace win32
