/*
 * Keeps font objects and device contexts in two registers and answers metric queries about them. A
 * handle is the object's address and counts only while it is in its register, or is the stock
 * font. Creating a font just stores its description; the font file is opened through WinFontFace
 * when metrics or the face are first asked for. A context points at its selected font without
 * owning it, so deletion has to reset the contexts that still use the font. One mutex guards all
 * of this state.
 */
#include "platform/win32/WinGdiFont.h"

#include "platform/win32/WinFontFace.h"
#include "platform/win32/WinInternal.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>

namespace {

// face is filled on first use. faceTried tells "not opened yet" from "could not be opened", which
// both leave face null.
struct FontObject {
    LOGFONTA logFont{};
    std::shared_ptr<WinFontFace> face;
    bool faceTried = false;
};

// selected is never null: it points at the stock font or at a font still in the register.
struct DcObject {
    HWND window = nullptr;
    FontObject* selected = nullptr;
};

// The stock font is a member and not an entry of fonts, so FindFont accepts it while DeleteObject
// refuses it.
struct GdiState {
    std::mutex lock;
    std::set<FontObject*> fonts;
    std::set<DcObject*> contexts;
    FontObject stockFont; // what a fresh context has selected
};

GdiState& State() {
    static GdiState* state = [] {
        GdiState* s = new GdiState(); // outlives static destruction
        // Above 0, so this is the height of the whole cell, not of the em.
        s->stockFont.logFont.lfHeight = 16;
        s->stockFont.logFont.lfWeight = FW_BOLD;
        std::strcpy(s->stockFont.logFont.lfFaceName, "Arial");
        return s;
    }();
    return *state;
}

// Call with the state's lock held. The address is only compared, so any pointer may be passed,
// null included; the result holds only as long as the lock does.
FontObject* FindFont(GdiState& state, HGDIOBJ object) {
    auto* font = static_cast<FontObject*>(object);
    if (font == &state.stockFont) return font;
    return state.fonts.count(font) ? font : nullptr;
}

DcObject* FindDc(GdiState& state, HDC dc) {
    auto* context = reinterpret_cast<DcObject*>(dc);
    return state.contexts.count(context) ? context : nullptr;
}

// Under the state's lock.
std::shared_ptr<WinFontFace> FaceOf(FontObject* font) {
    if (!font->faceTried) {
        // Set before the attempt, so a font without a usable file is not looked up again on every
        // query.
        font->faceTried = true;
        // WinFontFace takes its own lock inside this one. It does not call back into the GDI
        // state, so the two are always taken in this order.
        font->face = WinFontFace::Open(font->logFont.lfFaceName, font->logFont.lfWeight >= FW_BOLD,
                                       font->logFont.lfItalic != 0, font->logFont.lfHeight);
    }
    return font->face;
}

} // namespace

// The window is only stored, not checked. Each call makes a new context, which stays registered
// until ReleaseDC.
HDC GetDC(HWND window) {
    GdiState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    auto* context = new DcObject();
    context->window = window;
    context->selected = &state.stockFont;
    state.contexts.insert(context);
    return reinterpret_cast<HDC>(context);
}

// Goes by the context alone. One that is unknown or already released gives 0.
int ReleaseDC(HWND, HDC dc) {
    GdiState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    DcObject* context = FindDc(state, dc);
    if (!context) return 0;
    state.contexts.erase(context);
    delete context;
    return 1;
}

int GetDeviceCaps(HDC, int index) {
    return index == LOGPIXELSY ? 96 : 0;
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
    LOGFONTA logFont{};
    logFont.lfHeight = height;
    logFont.lfWidth = width;
    logFont.lfEscapement = escapement;
    logFont.lfOrientation = orientation;
    logFont.lfWeight = weight;
    logFont.lfItalic = static_cast<BYTE>(italic);
    logFont.lfUnderline = static_cast<BYTE>(underline);
    logFont.lfStrikeOut = static_cast<BYTE>(strikeOut);
    logFont.lfCharSet = static_cast<BYTE>(charSet);
    logFont.lfOutPrecision = static_cast<BYTE>(outPrecision);
    logFont.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    logFont.lfQuality = static_cast<BYTE>(quality);
    logFont.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    const char* face = faceName ? faceName : "";
    // Tested before the copy, as the array needs room for the terminator: 31 characters fit, 32 do
    // not. A null name counts as empty and leaves the choice of face to fontconfig.
    if (std::strlen(face) >= static_cast<size_t>(LF_FACESIZE)) return nullptr;
    std::strcpy(logFont.lfFaceName, face);
    return CreateFontIndirectA(&logFont);
}

HFONT CreateFontIndirectA(const LOGFONTA* logFont) {
    if (!logFont) return nullptr;
    auto* font = new FontObject();
    font->logFont = *logFont;
    // The caller's array may be full without a terminator; the name is cut to 31 characters so
    // that it can be read as a string later.
    font->logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    GdiState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    state.fonts.insert(font);
    return reinterpret_cast<HFONT>(font);
}

// Both handles are looked up before anything changes, so a failed call keeps the old selection.
// Bitmaps are not in the font register and give null here.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    GdiState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    DcObject* context = FindDc(state, dc);
    FontObject* font = FindFont(state, object);
    if (!context || !font) return nullptr;
    FontObject* previous = context->selected;
    context->selected = font;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
    // Bitmaps have a register and a lock of their own. That lock is released again before the font
    // state's is taken, so the two are not held together.
    if (win32::DeleteBitmap(object)) return TRUE;
    GdiState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    auto* font = static_cast<FontObject*>(object);
    if (!state.fonts.count(font)) return FALSE;
    state.fonts.erase(font);
    // A context still holding it falls back to the stock font, as nothing may use it now.
    for (DcObject* context : state.contexts) {
        if (context->selected == font) context->selected = &state.stockFont;
    }
    // Frees the description and this object's share of the face; a face that GetFontFace handed
    // out lives on with its holder.
    delete font;
    return TRUE;
}

// A null buffer asks for the size needed. A buffer that is too short gets nothing written, not a
// partial copy.
int GetObjectA(HGDIOBJ object, int size, LPVOID out) {
    GdiState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    FontObject* font = FindFont(state, object);
    if (!font) return 0;
    if (!out) return static_cast<int>(sizeof(LOGFONTA));
    if (size < static_cast<int>(sizeof(LOGFONTA))) return 0;
    std::memcpy(out, &font->logFont, sizeof(LOGFONTA));
    return static_cast<int>(sizeof(LOGFONTA));
}

// The first query for a font may open its file, with the state's lock held throughout. On FALSE
// the structure is left as it was.
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
    if (!metrics) return FALSE;
    GdiState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    DcObject* context = FindDc(state, dc);
    if (!context) return FALSE;
    std::shared_ptr<WinFontFace> face = FaceOf(context->selected);
    if (!face) return FALSE;
    const WinFontMetrics& m = face->GetMetrics();
    metrics->tmHeight = m.height;
    metrics->tmAscent = m.ascent;
    metrics->tmDescent = m.descent;
    metrics->tmInternalLeading = m.internalLeading;
    return TRUE;
}

// Works on magnitudes and puts the sign back at the end, which makes halves round away from zero:
// -5 * 1 / 2 is (5 + 1) / 2 = 3, returned as -3.
int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    long long product = static_cast<long long>(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    unsigned long long a = static_cast<unsigned long long>(product < 0 ? -product : product);
    // Widened before the sign change, since the lowest int cannot be negated as an int.
    unsigned long long d =
        static_cast<unsigned long long>(denominator < 0 ? -static_cast<long long>(denominator) : denominator);
    const unsigned long long q = (a + d / 2) / d;
    // The same limit holds for both signs, so a result of -2147483648 also counts as not fitting.
    // As -1 can be a real result too, a caller cannot tell the two apart by the value.
    if (q > static_cast<unsigned long long>(std::numeric_limits<int>::max())) return -1;
    return negative ? -static_cast<int>(q) : static_cast<int>(q);
}

namespace win32 {

// The returned pointer shares ownership, so the face stays usable after the font is deleted. The
// stock font is accepted as well.
std::shared_ptr<WinFontFace> GetFontFace(HFONT font) {
    GdiState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    FontObject* object = FindFont(state, font);
    return object ? FaceOf(object) : nullptr;
}

} // namespace win32
