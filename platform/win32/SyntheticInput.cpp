/*
 * Builds SDL events by hand and puts them in SDL's queue, where they wait until the program next
 * reads its events; true means queued, not handled. SDL's own record of held keys, buttons and
 * pointer position is not changed by this, so each event carries its own position or modifiers. A
 * click or a keystroke takes two calls, one for the press and one for the release.
 */
#include "platform/win32/SyntheticInput.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/WinBase.h"
#include "platform/win32/WinInternal.h"
#include "platform/win32/WinUser.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cstring>

namespace {

// The SDL window's id, or 0.
Uint32 WindowId(HWND window) {
    // SDL gives no window the id 0, so it can stand for a missing one.
    SDL_Window* sdl = GetSdlWindow(window);
    return sdl ? SDL_GetWindowID(sdl) : 0;
}

// Straight into SDL's queue with the program's time stamp: SDL_PushEvent would stamp the
// event with SDL's own clock, and double clicks are told apart by the stamps.
bool Queue(SDL_Event& event) {
    // The result is the number of events stored, so a full queue gives false.
    return SDL_PeepEvents(&event, 1, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
}

// The reverse of SdlEventTranslator::VirtualKey for the keys listed. Both symbol and scancode are
// filled because that function reads the symbol first: 'Q' becomes the symbol 'q', which it turns
// back into 'Q'.
bool KeyFor(int virtualKey, SDL_Keysym* key) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        key->scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (virtualKey - 'A'));
        key->sym = 'a' + (virtualKey - 'A');
    } else if (virtualKey == '0') {
        // Set apart because SDL's scancodes place 0 after 9.
        key->scancode = SDL_SCANCODE_0;
        key->sym = SDLK_0;
    } else if (virtualKey >= '1' && virtualKey <= '9') {
        key->scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (virtualKey - '1'));
        key->sym = virtualKey;
    } else if (virtualKey >= VK_F1 && virtualKey < VK_F1 + 12) {
        key->scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (virtualKey - VK_F1));
        key->sym = SDL_SCANCODE_TO_KEYCODE(key->scancode);
    } else {
        switch (virtualKey) {
        case VK_SPACE:
            key->scancode = SDL_SCANCODE_SPACE;
            break;
        case VK_RETURN:
            key->scancode = SDL_SCANCODE_RETURN;
            break;
        case VK_ESCAPE:
            key->scancode = SDL_SCANCODE_ESCAPE;
            break;
        case VK_BACK:
            key->scancode = SDL_SCANCODE_BACKSPACE;
            break;
        case VK_TAB:
            key->scancode = SDL_SCANCODE_TAB;
            break;
        case VK_SHIFT:
            key->scancode = SDL_SCANCODE_LSHIFT;
            break;
        default:
            return false;
        }
        key->sym = SDL_GetKeyFromScancode(key->scancode);
    }
    return true;
}

} // namespace

bool SyntheticMouseMove(HWND window, int x, int y) {
    const Uint32 id = WindowId(window);
    if (id == 0) return false;
    RECT client{};
    GetClientRect(window, &client);
    // Set before the event is queued, so the pointer's window is already right when the move is
    // read. The client area starts at 0, so with a width of 800, x = 799 is inside and 800
    // outside. The move is queued in both cases.
    win32::SetSyntheticPointerWindow(x >= 0 && y >= 0 && x < client.right && y < client.bottom ? window
                                                                                               : nullptr);
    SDL_Event event{};
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.timestamp = GetTickCount();
    event.motion.windowID = id;
    event.motion.x = x;
    event.motion.y = y;
    return Queue(event);
}

// Leaves the pointer's window as it is and queues no motion; call SyntheticMouseMove first where
// that matters.
bool SyntheticMouseButton(HWND window, int x, int y, bool down) {
    const Uint32 id = WindowId(window);
    if (id == 0) return false;
    SDL_Event event{};
    event.button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.timestamp = GetTickCount();
    event.button.windowID = id;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // The translator does not read this count; it finds double clicks from time stamps and
    // positions.
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    return Queue(event);
}

// The shift flag only marks the event and makes no events for the Shift key. The translator keeps
// the modifier until the next key event. A letter key brings no character by itself; that takes
// SyntheticText.
bool SyntheticKey(HWND window, int virtualKey, bool down, bool shift) {
    const Uint32 id = WindowId(window);
    SDL_Keysym key{};
    if (id == 0 || !KeyFor(virtualKey, &key)) return false;
    // Shift's own release comes without the modifier.
    key.mod = shift && !(virtualKey == VK_SHIFT && !down) ? KMOD_LSHIFT : KMOD_NONE;
    SDL_Event event{};
    event.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.timestamp = GetTickCount();
    event.key.windowID = id;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym = key;
    return Queue(event);
}

bool SyntheticText(HWND window, const std::string& text) {
    const Uint32 id = WindowId(window);
    if (id == 0) return false;
    // SDL hands text on in pieces of its event's size, whole characters each.
    const std::string utf8 = AnsiToUtf8(text);
    // One byte is kept for the terminating zero, which the zeroed event supplies: 31 of SDL 2's 32
    // bytes can hold text.
    constexpr size_t kRoom = sizeof(SDL_TextInputEvent::text) - 1;
    size_t at = 0;
    while (at < utf8.size()) {
        // Steps back while the next piece would begin with a continuation byte. If a two-byte
        // character lies at offsets 30 and 31, the piece shrinks from 31 to 30 bytes and the
        // character opens the next one.
        size_t length = std::min(kRoom, utf8.size() - at);
        while (length > 0 && at + length < utf8.size() &&
               (static_cast<unsigned char>(utf8[at + length]) & 0xC0) == 0x80)
            --length;
        SDL_Event event{};
        event.text.type = SDL_TEXTINPUT;
        event.text.timestamp = GetTickCount();
        event.text.windowID = id;
        std::memcpy(event.text.text, utf8.data() + at, length);
        // Pieces queued before a failure stay in the queue, so part of the text may still arrive.
        // Empty text queues nothing and gives true.
        if (!Queue(event)) return false;
        at += length;
    }
    return true;
}

// Only asks: the translator makes WM_CLOSE of it, and the window is not destroyed here.
bool SyntheticClose(HWND window) {
    const Uint32 id = WindowId(window);
    if (id == 0) return false;
    SDL_Event event{};
    event.window.type = SDL_WINDOWEVENT;
    event.window.timestamp = GetTickCount();
    event.window.windowID = id;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    return Queue(event);
}
