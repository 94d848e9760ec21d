// Message boxes through SDL, or on standard error when none can be shown.

#include "platform/win32/CodePage.h"
#include "platform/win32/WinInternal.h"
#include "platform/win32/WinUser.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The button set is the low four bits of type, so the icon bits are masked off first: MB_YESNO
// with MB_ICONWARNING is 0x34, and 0x34 & 0xF gives 4, MB_YESNO again. The caller gets the
// affirmative answer although nobody was asked.
int DefaultAnswer(UINT type) {
    switch (type & 0xF) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    default:
        return IDOK;
    }
}

} // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    std::string utf8Text = AnsiToUtf8(text ? text : "");
    std::string utf8Caption = AnsiToUtf8(caption ? caption : "Error");
    if (win32::Headless() || !win32::EnsureSdlVideo()) {
        std::fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), utf8Text.c_str());
        std::fflush(stderr);
        return DefaultAnswer(type);
    }
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if ((type & 0xF0) == MB_ICONERROR)
        flags = SDL_MESSAGEBOX_ERROR;
    else if ((type & 0xF0) == MB_ICONWARNING)
        flags = SDL_MESSAGEBOX_WARNING;

    // Each button carries its Win32 answer as its id, so the number SDL hands back needs no
    // translation. The flags tie Return to the affirmative button and Escape to the declining one;
    // a lone OK takes both keys.
    std::vector<SDL_MessageBoxButtonData> buttons;
    switch (type & 0xF) {
    case MB_OKCANCEL:
        buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"},
                   {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"}};
        break;
    case MB_YESNO:
        buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
                   {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
                   {0, IDNO, "No"},
                   {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"}};
        break;
    default:
        buttons = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"}};
        break;
    }
    // SDL gets bare pointers here: the two strings and the button vector must stay alive and
    // unchanged until SDL_ShowMessageBox returns.
    SDL_MessageBoxData data{};
    data.flags = flags;
    data.window = GetSdlWindow(owner);
    data.title = utf8Caption.c_str();
    data.message = utf8Text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int answer = 0;
    if (SDL_ShowMessageBox(&data, &answer) != 0) {
        std::fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), utf8Text.c_str());
        return DefaultAnswer(type);
    }
    // SDL answers -1 when the box is closed without a button, which becomes IDCANCEL.
    return answer > 0 ? answer : IDCANCEL;
}
