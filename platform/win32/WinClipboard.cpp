// The clipboard through SDL, converted between Windows-1252 and UTF-8.

#include "platform/win32/CodePage.h"
#include "platform/win32/WinInternal.h"
#include "platform/win32/WinUser.h"

#include <SDL2/SDL.h>

namespace {
// A flag within this process, not a lock on the desktop's clipboard. The calls that read or change
// the text refuse until OpenClipboard has set it, and a second open fails until CloseClipboard.
bool gOpen = false;
} // namespace

BOOL OpenClipboard(HWND) {
    if (gOpen || !win32::EnsureSdlVideo()) return FALSE;
    gOpen = true;
    return TRUE;
}

BOOL CloseClipboard() {
    if (!gOpen) return FALSE;
    gOpen = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!gOpen) return FALSE;
    return SDL_SetClipboardText("") == 0 ? TRUE : FALSE;
}

BOOL SetClipboardTextA(const std::string& text) {
    if (!gOpen) return FALSE;
    return SDL_SetClipboardText(AnsiToUtf8(text).c_str()) == 0 ? TRUE : FALSE;
}

BOOL GetClipboardTextA(std::string* text) {
    if (!gOpen || !text) return FALSE;
    char* utf8 = SDL_GetClipboardText();
    if (!utf8) return FALSE;
    *text = Utf8ToAnsi(utf8);
    // SDL hands over its own allocation, so it goes back through SDL_free once converted.
    SDL_free(utf8);
    return TRUE;
}
