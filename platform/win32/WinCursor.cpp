// Cursors over SDL's system and bitmap cursors.

#include "platform/win32/WinInternal.h"
#include "platform/win32/WinUser.h"

#include <SDL2/SDL.h>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Marks a live CursorObject. DestroyCursor clears it before freeing, and AsCursor refuses an
// object without it.
constexpr uint32_t kCursorMagic = 0x43555253;

struct CursorObject {
    uint32_t mMagic = kCursorMagic;
    bool mShared = false; // a system cursor: LoadCursorA hands out the same one
    SDL_SystemCursor mSystem = SDL_SYSTEM_CURSOR_ARROW;
    // A made cursor's image, kept so that it can be built once SDL's video is up: the
    // monochrome masks, or the straight-alpha ARGB pixels of a colour cursor, top row first.
    std::vector<Uint8> mData, mMask;
    std::vector<uint32_t> mColor;
    int mWidth = 0, mHeight = 0, mHotX = 0, mHotY = 0;
    SDL_Cursor* mSdl = nullptr;
};

// Stays set while the cursor is hidden, so it is gHidden, not a null here, that records
// SetCursor(nullptr).
CursorObject* gCurrent = nullptr;
bool gHidden = false; // SetCursor(nullptr)
int gShowCount = 0;   // ShowCursor's display counter

CursorObject* AsCursor(HCURSOR cursor) {
    auto* object = reinterpret_cast<CursorObject*>(cursor);
    return object && object->mMagic == kCursorMagic ? object : nullptr;
}

// Builds the SDL cursor at first use and keeps it. While video is down, or when SDL fails, the
// result is null and the next call tries again.
SDL_Cursor* Realise(CursorObject* object) {
    if (object->mSdl || !win32::SdlVideoRunning()) return object->mSdl;
    if (object->mShared) {
        object->mSdl = SDL_CreateSystemCursor(object->mSystem);
    } else if (!object->mColor.empty()) {
        // The surface borrows mColor's pixels, at four bytes each: a 32-pixel row is 128 bytes.
        // SDL_CreateColorCursor makes its own copy, so the surface can go straight after.
        if (SDL_Surface* surface =
                SDL_CreateRGBSurfaceWithFormatFrom(object->mColor.data(), object->mWidth, object->mHeight, 32,
                                                   object->mWidth * 4, SDL_PIXELFORMAT_ARGB8888)) {
            object->mSdl = SDL_CreateColorCursor(surface, object->mHotX, object->mHotY);
            SDL_FreeSurface(surface);
        }
    } else {
        object->mSdl = SDL_CreateCursor(object->mData.data(), object->mMask.data(), object->mWidth,
                                        object->mHeight, object->mHotX, object->mHotY);
    }
    return object->mSdl;
}

// Made once for each shape and kept for the life of the process, so repeated loads give equal
// handles.
CursorObject* SystemCursor(SDL_SystemCursor which) {
    static CursorObject* sCursors[SDL_NUM_SYSTEM_CURSORS] = {};
    CursorObject*& cursor = sCursors[which];
    if (!cursor) {
        cursor = new CursorObject();
        cursor->mShared = true;
        cursor->mSystem = which;
    }
    return cursor;
}

} // namespace

namespace win32 {

// Brings SDL in line with the state above. Cursors set before video is up are only remembered, so
// this has to run again once it is.
void ApplyCurrentCursor() {
    if (!SdlVideoRunning()) return;
    if (gHidden || gShowCount < 0) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    if (gCurrent)
        if (SDL_Cursor* cursor = Realise(gCurrent)) SDL_SetCursor(cursor);
    SDL_ShowCursor(SDL_ENABLE);
}

} // namespace win32

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (instance) return nullptr; // the program has no cursor resources of its own
    SDL_SystemCursor which;
    // Win32 passes a standard cursor's number in place of the name pointer, so the pointer's value
    // is compared and never read as text.
    switch (reinterpret_cast<uintptr_t>(name)) {
    case 32512:
        which = SDL_SYSTEM_CURSOR_ARROW;
        break;
    case 32513:
        which = SDL_SYSTEM_CURSOR_IBEAM;
        break;
    case 32514:
        which = SDL_SYSTEM_CURSOR_WAIT;
        break;
    case 32515:
        which = SDL_SYSTEM_CURSOR_CROSSHAIR;
        break;
    case 32642:
        which = SDL_SYSTEM_CURSOR_SIZENWSE;
        break;
    case 32643:
        which = SDL_SYSTEM_CURSOR_SIZENESW;
        break;
    case 32644:
        which = SDL_SYSTEM_CURSOR_SIZEWE;
        break;
    case 32645:
        which = SDL_SYSTEM_CURSOR_SIZENS;
        break;
    case 32646:
        which = SDL_SYSTEM_CURSOR_SIZEALL;
        break;
    case 32648:
        which = SDL_SYSTEM_CURSOR_NO;
        break;
    case 32649:
        which = SDL_SYSTEM_CURSOR_HAND;
        break;
    default:
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(SystemCursor(which));
}

HCURSOR CreateCursor(HINSTANCE, int hotX, int hotY, int width, int height, const void* andMask,
                     const void* xorMask) {
    // Rows are packed eight pixels to a byte, so the width must be a multiple of 8: 32 by 32 takes
    // 4 * 32 = 128 bytes for each mask.
    if (!andMask || !xorMask || width <= 0 || height <= 0 || width % 8 != 0) return nullptr;
    auto* object = new CursorObject();
    object->mWidth = width, object->mHeight = height, object->mHotX = hotX, object->mHotY = hotY;
    size_t bytes = static_cast<size_t>(width / 8) * static_cast<size_t>(height);
    const auto* andBits = static_cast<const Uint8*>(andMask);
    const auto* xorBits = static_cast<const Uint8*>(xorMask);
    object->mData.resize(bytes);
    object->mMask.resize(bytes);
    // SDL: mask 1 + data 1 black, mask 1 + data 0 white, mask 0 + data 0 transparent,
    // mask 0 + data 1 inverted.
    for (size_t i = 0; i < bytes; ++i) {
        // Taken bit by bit: AND 0 with XOR 0 gives mask 1, data 1; 0 with 1 gives 1, 0; 1 with 0
        // gives 0, 0; and 1 with 1 gives 0, 1.
        Uint8 a = andBits[i], x = xorBits[i];
        object->mMask[i] = static_cast<Uint8>(~a);
        object->mData[i] = static_cast<Uint8>((~a & ~x) | (a & x));
    }
    return reinterpret_cast<HCURSOR>(object);
}

BOOL DestroyCursor(HCURSOR cursor) {
    CursorObject* object = AsCursor(cursor);
    // Shared system cursors are refused, since SystemCursor keeps handing out the same object.
    if (!object || object->mShared) return FALSE;
    // Cleared before the delete, or the next ApplyCurrentCursor would use a freed object.
    if (gCurrent == object) gCurrent = nullptr;
    if (object->mSdl) SDL_FreeCursor(object->mSdl);
    object->mMagic = 0;
    delete object;
    return TRUE;
}

HICON CreateIconIndirect(const ICONINFO* info) {
    if (!info || info->fIcon || !info->hbmColor) return nullptr;
    auto object = std::make_unique<CursorObject>();
    // The colour bitmap is read first because its size is what the mask is checked against. On
    // failure the unique_ptr frees the half-made object.
    if (!win32::ReadColorBitmap(info->hbmColor, &object->mWidth, &object->mHeight, &object->mColor) ||
        !win32::IsMaskBitmap(info->hbmMask, object->mWidth, object->mHeight))
        return nullptr;
    object->mHotX = static_cast<int>(info->xHotspot);
    object->mHotY = static_cast<int>(info->yHotspot);
    return reinterpret_cast<HICON>(object.release());
}

BOOL DestroyIcon(HICON icon) {
    // Icons made by CreateIconIndirect are CursorObjects too, so the same checks and clean-up
    // serve both.
    return DestroyCursor(reinterpret_cast<HCURSOR>(icon));
}

bool GetColorCursorForTesting(HCURSOR cursor, int* width, int* height, std::vector<uint32_t>* pixels,
                              POINT* hotSpot) {
    CursorObject* object = AsCursor(cursor);
    if (!object || object->mColor.empty()) return false;
    *width = object->mWidth;
    *height = object->mHeight;
    *pixels = object->mColor;
    *hotSpot = POINT{object->mHotX, object->mHotY};
    return true;
}

HCURSOR SetCursor(HCURSOR cursor) {
    // A hidden cursor is reported as null, so handing the result back to SetCursor later restores
    // the hidden state as well.
    HCURSOR old = gHidden ? nullptr : reinterpret_cast<HCURSOR>(gCurrent);
    CursorObject* object = AsCursor(cursor);
    gHidden = object == nullptr;
    if (object) gCurrent = object;
    win32::ApplyCurrentCursor();
    return old;
}

// Calls add up, and the cursor shows only at 0 or above: from 0, two hides give -2, and it takes
// two shows to bring it back.
int ShowCursor(BOOL show) {
    gShowCount += show ? 1 : -1;
    win32::ApplyCurrentCursor();
    return gShowCount;
}

HICON LoadIconA(HINSTANCE, LPCSTR) {
    // The window manager shows the desktop file's icon; windows carry no icon of their own.
    return nullptr;
}
