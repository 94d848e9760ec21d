/*
 * SDL events come in one at a time through Translate, which sorts them by type and appends
 * matching Win32 messages to the caller's list; nothing is dispatched from here. State carries
 * over between events: modifiers come from key events, held buttons from button events, and each
 * window keeps its pointer position and its minimized and maximized flags. Events must therefore
 * be passed in the order they happened, since mouse, wheel and text messages are built partly from
 * what earlier events left behind. Apart from display events, which are broadcast, an event whose
 * window the lookup does not know yields no message.
 */
#include "platform/win32/SdlEventTranslator.h"

#include "platform/win32/CodePage.h"

#include <cstdlib>

namespace {

// Sets the extended flag in Key's long parameter. The flag tells apart keys that share a virtual
// key: Enter and keypad Enter are both VK_RETURN, and left and right Ctrl are both VK_CONTROL.
bool IsExtendedKey(SDL_Scancode code) {
    switch (code) {
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_KP_DIVIDE:
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return true;
    default:
        return false;
    }
}

// Takes the character the layout puts on the key, which SDL uses as the key's symbol. The 0 for
// other characters lets VirtualKey go on to the key's position.
int PunctuationKey(int character) {
    switch (character) {
    case ';':
        return VK_OEM_1;
    case '=':
        return VK_OEM_PLUS;
    case ',':
        return VK_OEM_COMMA;
    case '-':
        return VK_OEM_MINUS;
    case '.':
        return VK_OEM_PERIOD;
    case '/':
        return VK_OEM_2;
    case '`':
        return VK_OEM_3;
    case '[':
        return VK_OEM_4;
    case '\\':
        return VK_OEM_5;
    case ']':
        return VK_OEM_6;
    case '\'':
        return VK_OEM_7;
    default:
        return 0;
    }
}

} // namespace

// The lookup is kept and called during later Translate calls, so whatever it captures must live as
// long as the translator.
SdlEventTranslator::SdlEventTranslator(WindowLookup lookup) : mLookup(std::move(lookup)) {}

// The symbol is tried before the position, so the layout wins: on a French keyboard the key in the
// US Q position has the symbol 'a' and gives 'A'. Keypad and function keys have symbols outside
// the character ranges and are found by scancode.
int SdlEventTranslator::VirtualKey(const SDL_Keysym& key) {
    // Letters and digits follow the keyboard layout, as Windows' virtual keys do.
    SDL_Keycode sym = key.sym;
    // Windows' codes for letters are the capitals' ASCII codes: 'q' is 113, and 113 - 97 + 65 =
    // 81, which is 'Q'.
    if (sym >= 'a' && sym <= 'z') return static_cast<int>(sym - 'a' + 'A');
    if (sym >= '0' && sym <= '9') return static_cast<int>(sym);
    if (int vk = PunctuationKey(static_cast<int>(sym))) return vk;

    SDL_Scancode code = key.scancode;
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return VK_F1 + (code - SDL_SCANCODE_F1);
    // SDL numbers F13 to F24 in a run apart from F1 to F12, while the virtual keys run on without
    // a gap, hence the second range starting 12 after VK_F1.
    if (code >= SDL_SCANCODE_F13 && code <= SDL_SCANCODE_F24) return VK_F1 + 12 + (code - SDL_SCANCODE_F13);
    // Num Lock is not consulted: a keypad digit gives its VK_NUMPAD code whether the lock is on or
    // off.
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9)
        return VK_NUMPAD1 + (code - SDL_SCANCODE_KP_1);
    // Keys of a layout the tables above do not know: the US key in that position.
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return 'A' + (code - SDL_SCANCODE_A);
    // SDL's scancodes run from 1 to 9 and then 0, so 0 cannot be part of this range and is a case
    // of the switch below.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return '1' + (code - SDL_SCANCODE_1);
    switch (code) {
    case SDL_SCANCODE_0:
        return '0';
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return VK_RETURN;
    case SDL_SCANCODE_ESCAPE:
        return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE:
        return VK_BACK;
    case SDL_SCANCODE_TAB:
        return VK_TAB;
    case SDL_SCANCODE_SPACE:
        return VK_SPACE;
    case SDL_SCANCODE_CAPSLOCK:
        return VK_CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN:
        return VK_SNAPSHOT;
    case SDL_SCANCODE_SCROLLLOCK:
        return VK_SCROLL;
    case SDL_SCANCODE_PAUSE:
        return VK_PAUSE;
    case SDL_SCANCODE_INSERT:
        return VK_INSERT;
    case SDL_SCANCODE_HOME:
        return VK_HOME;
    case SDL_SCANCODE_PAGEUP:
        return VK_PRIOR;
    case SDL_SCANCODE_DELETE:
        return VK_DELETE;
    case SDL_SCANCODE_END:
        return VK_END;
    case SDL_SCANCODE_PAGEDOWN:
        return VK_NEXT;
    case SDL_SCANCODE_RIGHT:
        return VK_RIGHT;
    case SDL_SCANCODE_LEFT:
        return VK_LEFT;
    case SDL_SCANCODE_DOWN:
        return VK_DOWN;
    case SDL_SCANCODE_UP:
        return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return VK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE:
        return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY:
        return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS:
        return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS:
        return VK_ADD;
    case SDL_SCANCODE_KP_0:
        return VK_NUMPAD0;
    case SDL_SCANCODE_KP_PERIOD:
        return VK_DECIMAL;
    case SDL_SCANCODE_NONUSBACKSLASH:
        return VK_OEM_102;
    case SDL_SCANCODE_APPLICATION:
        return VK_APPS;
    case SDL_SCANCODE_HELP:
        return VK_HELP;
    // Left and right share the general code, as in Windows' key messages.
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
        return VK_CONTROL;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
        return VK_SHIFT;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
        return VK_MENU;
    case SDL_SCANCODE_LGUI:
        return VK_LWIN;
    case SDL_SCANCODE_RGUI:
        return VK_RWIN;
    // Punctuation by position, reached when the layout has some other character there: a German
    // 'ö' is no symbol known to PunctuationKey, so its key ends here as VK_OEM_1.
    case SDL_SCANCODE_SEMICOLON:
        return VK_OEM_1;
    case SDL_SCANCODE_EQUALS:
        return VK_OEM_PLUS;
    case SDL_SCANCODE_COMMA:
        return VK_OEM_COMMA;
    case SDL_SCANCODE_MINUS:
        return VK_OEM_MINUS;
    case SDL_SCANCODE_PERIOD:
        return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH:
        return VK_OEM_2;
    case SDL_SCANCODE_GRAVE:
        return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET:
        return VK_OEM_4;
    case SDL_SCANCODE_BACKSLASH:
        return VK_OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET:
        return VK_OEM_6;
    case SDL_SCANCODE_APOSTROPHE:
        return VK_OEM_7;
    // Key drops an event whose virtual key is 0.
    default:
        return 0;
    }
}

// Alt makes system keys only without Ctrl: Ctrl+Alt is AltGr on many layouts, and there
// Windows sends ordinary keys and characters.
bool SdlEventTranslator::AltHeld() const {
    return (mModifiers & KMOD_ALT) != 0 && (mModifiers & KMOD_CTRL) == 0;
}

// mButtons already holds MK_ bits, so the modifiers can simply be added: the left button with
// Shift is 1 | 4 = 5. Shift and Ctrl are as the last key event reported them.
WPARAM SdlEventTranslator::MouseKeyState() const {
    WPARAM state = mButtons;
    if (mModifiers & KMOD_SHIFT) state |= MK_SHIFT;
    if (mModifiers & KMOD_CTRL) state |= MK_CONTROL;
    return state;
}

void SdlEventTranslator::Push(std::vector<MSG>* out, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                              unsigned int time) const {
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = time;
    out->push_back(msg);
}

void SdlEventTranslator::Translate(const SDL_Event& event, std::vector<MSG>* out) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        Key(event.key, out);
        break;
    case SDL_TEXTINPUT:
        Text(event.text, out);
        break;
    case SDL_MOUSEMOTION: {
        WindowInfo info;
        if (!mLookup(event.motion.windowID, &info)) break;
        // The first event of a window creates its entry with default values. The position is
        // stored because wheel messages take theirs from here.
        WindowState& state = mWindows[info.mWindow];
        state.mMouseX = event.motion.x;
        state.mMouseY = event.motion.y;
        Push(out, info.mWindow, WM_MOUSEMOVE, MouseKeyState(), MAKELPARAM(event.motion.x, event.motion.y),
             event.motion.timestamp);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        Button(event.button, out);
        break;
    case SDL_MOUSEWHEEL: {
        WindowInfo info;
        if (!mLookup(event.wheel.windowID, &info)) break;
        // A flipped wheel reports the opposite sign, so it is turned back before scaling: flipped
        // -1 becomes 1 notch and a delta of 120. Purely horizontal scrolling has y = 0 and sends
        // nothing.
        int notches = event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        if (notches == 0) break;
        // The pointer's client position from the last motion or button event, (0, 0) before
        // either. With the client corner at (100, 50) and the pointer at (20, 30), the message
        // says (120, 80).
        const WindowState& state = mWindows[info.mWindow];
        int delta = notches * WHEEL_DELTA;
        // The wheel's long parameter is in screen coordinates.
        Push(out, info.mWindow, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeyState(), static_cast<short>(delta)),
             MAKELPARAM(info.mScreenX + state.mMouseX, info.mScreenY + state.mMouseY), event.wheel.timestamp);
        break;
    }
    case SDL_WINDOWEVENT:
        Window(event.window, out);
        break;
    // The long parameter is 0, so the message does not carry the new screen size.
    case SDL_DISPLAYEVENT:
        Push(out, HWND_BROADCAST, WM_DISPLAYCHANGE, 32, 0, event.display.timestamp);
        break;
    default:
        break;
    }
}

void SdlEventTranslator::Key(const SDL_KeyboardEvent& key, std::vector<MSG>* out) {
    // Stored before the early returns, so the modifiers stay current even when the window is
    // unknown or the key has no virtual key.
    mModifiers = static_cast<SDL_Keymod>(key.keysym.mod);
    WindowInfo info;
    if (!mLookup(key.windowID, &info)) return;
    int vk = VirtualKey(key.keysym);
    if (vk == 0) return;
    const bool down = key.type == SDL_KEYDOWN;
    const bool alt = AltHeld();
    // The last term covers the Alt key itself: on its release the modifiers may no longer contain
    // Alt, and the message must still be WM_SYSKEYUP to pair with the press.
    const bool system = vk == VK_F10 || alt || (vk == VK_MENU && (mModifiers & KMOD_CTRL) == 0);

    // The low word is a repeat count of 1, and bits 16 to 23 hold the low byte of SDL's scancode:
    // for the A key, scancode 4, this starts as 0x00040001.
    DWORD bits = 1u | (static_cast<DWORD>(key.keysym.scancode & 0xFF) << 16);
    if (IsExtendedKey(key.keysym.scancode)) bits |= KF_EXTENDED_BIT;
    // Tests the Alt modifier alone, unlike AltHeld: with Ctrl+Alt the key is an ordinary one, yet
    // the flag still says Alt is down.
    if (mModifiers & KMOD_ALT) bits |= KF_ALTDOWN_BIT;
    // The flag means the key was down before this message, which holds for an automatic repeat and
    // for every release, but not for a first press.
    if (!down || key.repeat) bits |= KF_REPEAT_BIT;
    if (!down) bits |= KF_UP_BIT;
    // Going through a signed 32-bit value extends the sign, so a release, marked in the top bit,
    // stays negative where LPARAM has 64 bits.
    const LPARAM lParam = static_cast<LPARAM>(static_cast<int32_t>(bits));

    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    Push(out, info.mWindow, message, static_cast<WPARAM>(vk), lParam, key.timestamp);
    if (!down) return;

    // Characters text input does not bring: the control characters Windows makes from keys.
    int character = 0;
    switch (vk) {
    case VK_BACK:
        character = 8;
        break;
    case VK_TAB:
        character = 9;
        break;
    case VK_RETURN:
        character = 13;
        break;
    case VK_ESCAPE:
        character = 27;
        break;
    default:
        // Ctrl+C gives 67 - 65 + 1 = 3. Ctrl+Alt is left out because it may be AltGr, whose
        // character arrives as text input.
        if (vk >= 'A' && vk <= 'Z' && (mModifiers & KMOD_CTRL) && !(mModifiers & KMOD_ALT))
            character = vk - 'A' + 1;
        break;
    }
    // Follows the key-down message, so a window procedure sees the key before its character.
    // Automatic repeats are presses too and bring the character again.
    if (character != 0)
        Push(out, info.mWindow, alt ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(character), lParam,
             key.timestamp);
}

void SdlEventTranslator::Text(const SDL_TextInputEvent& text, std::vector<MSG>* out) {
    // Ctrl with a letter is a control character made from the key; text input may repeat it.
    if ((mModifiers & KMOD_CTRL) && !(mModifiers & KMOD_ALT)) return;
    WindowInfo info;
    if (!mLookup(text.windowID, &info)) return;
    std::string ansi = Utf8ToAnsi(text.text);
    UINT message = AltHeld() ? WM_SYSCHAR : WM_CHAR;
    // One message per 8-bit character. Without the unsigned cast, a byte such as 0xE9 would be
    // sign-extended into a huge wParam where char is signed.
    for (char c : ansi)
        Push(out, info.mWindow, message, static_cast<WPARAM>(static_cast<unsigned char>(c)), 1,
             text.timestamp);
}

void SdlEventTranslator::Button(const SDL_MouseButtonEvent& button, std::vector<MSG>* out) {
    int index;
    unsigned int bit;
    UINT downMessage, upMessage, doubleMessage;
    switch (button.button) {
    case SDL_BUTTON_LEFT:
        index = 0, bit = MK_LBUTTON, downMessage = WM_LBUTTONDOWN, upMessage = WM_LBUTTONUP,
        doubleMessage = WM_LBUTTONDBLCLK;
        break;
    case SDL_BUTTON_RIGHT:
        index = 1, bit = MK_RBUTTON, downMessage = WM_RBUTTONDOWN, upMessage = WM_RBUTTONUP,
        doubleMessage = WM_RBUTTONDBLCLK;
        break;
    case SDL_BUTTON_MIDDLE:
        index = 2, bit = MK_MBUTTON, downMessage = WM_MBUTTONDOWN, upMessage = WM_MBUTTONUP,
        doubleMessage = WM_MBUTTONDBLCLK;
        break;
    default:
        return; // side buttons: Windows sends messages the framework never reads
    }
    WindowInfo info;
    if (!mLookup(button.windowID, &info)) return;
    // The position is kept here too, so that a wheel turn after a click with no motion between
    // them still reports the right place.
    WindowState& state = mWindows[info.mWindow];
    state.mMouseX = button.x;
    state.mMouseY = button.y;
    const LPARAM position = MAKELPARAM(button.x, button.y);

    if (button.type == SDL_MOUSEBUTTONUP) {
        // The bit changes before MouseKeyState is read, so a release no longer lists its own
        // button, while a press, below, does.
        mButtons &= ~bit;
        Push(out, info.mWindow, upMessage, MouseKeyState(), position, button.timestamp);
        return;
    }
    mButtons |= bit;
    // As on Windows: the second press of a pair is the double click, and the press after a
    // double click starts a new pair.
    bool isDouble = info.mDoubleClicks && mLastClickWindow == info.mWindow && mLastClickButton == index &&
                    button.timestamp - mLastClickTime <= kDoubleClickTime &&
                    std::abs(button.x - mLastClickX) <= kDoubleClickWidth / 2 &&
                    std::abs(button.y - mLastClickY) <= kDoubleClickHeight / 2;
    if (isDouble) {
        // No button has index -1, so the next press cannot pair with this one. Left presses at one
        // spot at 1000, 1300 and 1500 ms give down, double click, down, and the third may begin a
        // new pair.
        mLastClickButton = -1;
    } else {
        // A press that fails any test becomes the first of a possible new pair: a right press
        // between two left ones keeps these from making a double click.
        mLastClickWindow = info.mWindow;
        mLastClickButton = index;
        mLastClickTime = button.timestamp;
        mLastClickX = button.x;
        mLastClickY = button.y;
    }
    // The double click takes the place of the button-down message; the two are not both sent.
    Push(out, info.mWindow, isDouble ? doubleMessage : downMessage, MouseKeyState(), position,
         button.timestamp);
}

void SdlEventTranslator::Window(const SDL_WindowEvent& window, std::vector<MSG>* out) {
    WindowInfo info;
    if (!mLookup(window.windowID, &info)) return;
    WindowState& state = mWindows[info.mWindow];
    const HWND hwnd = info.mWindow;
    const unsigned int time = window.timestamp;
    switch (window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        Push(out, hwnd, WM_CLOSE, 0, 0, time);
        break;
    case SDL_WINDOWEVENT_MOVED:
        Push(out, hwnd, WM_MOVE, 0, MAKELPARAM(window.data1, window.data2), time);
        break;
    case SDL_WINDOWEVENT_RESIZED:
        // The window has already been told SIZE_MINIMIZED; its size is sent again when it is
        // restored or maximized.
        if (state.mMinimized) break;
        // Resizing does not end the maximized state; only a restore event does.
        Push(out, hwnd, WM_SIZE, state.mMaximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
             MAKELPARAM(window.data1, window.data2), time);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        state.mMinimized = true;
        Push(out, hwnd, WM_SIZE, SIZE_MINIMIZED, 0, time);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        // A window can go from minimized straight to maximized, so the minimized flag must be
        // cleared here, or later resizes would be swallowed. The event carries no size, so the
        // client size comes from the lookup.
        state.mMinimized = false;
        state.mMaximized = true;
        Push(out, hwnd, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(info.mWidth, info.mHeight), time);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        state.mMinimized = false;
        state.mMaximized = false;
        Push(out, hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(info.mWidth, info.mHeight), time);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        Push(out, hwnd, WM_ACTIVATEAPP, TRUE, 0, time);
        Push(out, hwnd, WM_ACTIVATE, WA_ACTIVE, 0, time);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // The reverse of the order on gaining focus: the window is deactivated first, then the
        // application.
        Push(out, hwnd, WM_ACTIVATE, WA_INACTIVE, 0, time);
        Push(out, hwnd, WM_ACTIVATEAPP, FALSE, 0, time);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        Push(out, hwnd, WM_PAINT, 0, 0, time);
        break;
    // Broadcast although the event names one window. Unlike SDL_DISPLAYEVENT, it is sent only if
    // that window is known.
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        Push(out, HWND_BROADCAST, WM_DISPLAYCHANGE, 32, 0, time);
        break;
    default:
        break;
    }
}
