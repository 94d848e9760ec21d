/*
 * Feeds hand-made SDL events to SdlEventTranslator and compares the Windows messages that come
 * out. Each table row is a Case: a run of events and the messages expected from its last one, the
 * earlier events serving to set up the state the translator keeps, such as held keys and buttons,
 * the previous click, the pointer position and whether the window is minimised. Check plays a row
 * through a translator of its own, so rows do not affect each other. Lookup plays the part of the
 * program's window list, and the small builder functions fill in just the event fields that a test
 * needs.
 */
#include "platform/win32/SdlEventTranslator.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Made-up handles: they are compared as values and do not belong to real windows.
const HWND kMain = reinterpret_cast<HWND>(0x1000);
const HWND kPlain = reinterpret_cast<HWND>(0x2000); // a window class without CS_DBLCLKS

// Knows two windows by SDL number, 1 for kMain and 2 for kPlain; any other number is refused,
// which is how an event for a foreign window is played. Both windows have the same place and size,
// and the expected screen positions and WM_SIZE values below are worked out from these numbers.
// Only window 1 accepts double clicks.
bool Lookup(unsigned int id, SdlEventTranslator::WindowInfo* info) {
    if (id != 1 && id != 2) return false;
    info->mWindow = id == 1 ? kMain : kPlain;
    info->mScreenX = 100;
    info->mScreenY = 50;
    info->mWidth = 640;
    info->mHeight = 480;
    info->mDoubleClicks = id == 1;
    return true;
}

// The modifiers are passed separately from the key, since SDL reports them as a state within each
// key event. A test for a released Alt key therefore passes none, even though the key itself is
// Alt.
SDL_Event Key(bool down, SDL_Keycode sym, SDL_Scancode code, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = 1;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    return e;
}

// Text events carry no modifiers, so a test that needs Alt or Ctrl held sends a Key event first.
// Text longer than SDL's fixed buffer would be cut, not overrun it.
SDL_Event Text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = 1;
    std::snprintf(e.text.text, sizeof(e.text.text), "%s", utf8);
    return e;
}

// The time is given by the test, so double-click limits can be tried exactly and without waiting.
// SDL's own click count stays zero; what makes a double click here is the time, the place and the
// button.
SDL_Event Button(bool down, Uint8 button, int x, int y, Uint32 time, Uint32 window = 1) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.timestamp = time;
    return e;
}

// The event's button state is left at zero, so any key or button flags expected in the message
// must come from events sent before it.
SDL_Event Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = 1;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// Counts in notches, positive for up. A flipped direction means the sign is to be reversed. The
// event is given no pointer position, so that has to come from an earlier Motion.
SDL_Event Wheel(int y, bool flipped = false) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = 1;
    e.wheel.y = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return e;
}

// What data1 and data2 mean depends on the event: a position for a move, a width and height for a
// resize, and nothing for the others used here.
SDL_Event WindowEvent(Uint8 event, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = 1;
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

// The fields with defaults may be left out of a table row, which then expects kMain and leaves
// lParam unchecked. As -1 is the mark for that, a message whose lParam really is -1 cannot be
// tested this way.
struct Expected {
    UINT mMessage;
    WPARAM mWParam;
    LPARAM mLParam = -1; // -1: not checked
    HWND mWindow = kMain;
};

struct Case {
    const char* mName;
    std::vector<SDL_Event> mEvents;
    // An empty list is a check as well: the last event must give no message at all.
    std::vector<Expected> mMessages; // of the last event only
};

// Used in failure texts only. The casts make the arguments fit the format whatever width WPARAM
// and LPARAM have.
std::string Describe(const MSG& m) {
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "{0x%04x, w=%lu, l=0x%lx}", m.message,
                  static_cast<unsigned long>(m.wParam), static_cast<unsigned long>(m.lParam));
    return buffer;
}

void Check(const Case& c) {
    // A new translator for each case, so that no held key or earlier click carries over.
    SdlEventTranslator translator(Lookup);
    std::vector<MSG> out;
    for (size_t i = 0; i < c.mEvents.size(); ++i) {
        // Drops the messages of the events before the last, which keeps the table rows short; the
        // translator itself remembers what those events changed.
        out.clear();
        translator.Translate(c.mEvents[i], &out);
    }
    std::string got;
    for (const MSG& m : out)
        got += Describe(m) + " ";
    // Has to stop here on a mismatch, as the loop below uses one index for both lists. The text
    // lists all the messages received, to show which one is missing or extra.
    ASSERT_EQ(out.size(), c.mMessages.size()) << c.mName << ": " << got;
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].message, c.mMessages[i].mMessage) << c.mName << " #" << i << ": " << got;
        EXPECT_EQ(out[i].wParam, c.mMessages[i].mWParam) << c.mName << " #" << i << ": " << got;
        EXPECT_EQ(out[i].hwnd, c.mMessages[i].mWindow) << c.mName << " #" << i;
        if (c.mMessages[i].mLParam != -1) {
            EXPECT_EQ(out[i].lParam, c.mMessages[i].mLParam) << c.mName << " #" << i;
        }
    }
}

// Builds the lParam of a key message: a repeat count of 1 in the low bits, SDL's scan code from
// bit 16 up, and the flags in extra. SDL_SCANCODE_A is 4, so a plain press of A gives 0x40001.
// Going through int32_t extends the sign, so when a flag sets bit 31 a 64-bit LPARAM becomes
// negative, and the expected value has to be built the same way to match.
LPARAM KeyBits(SDL_Scancode code, DWORD extra = 0) {
    return static_cast<LPARAM>(static_cast<int32_t>(1u | (static_cast<DWORD>(code) << 16) | extra));
}

} // namespace

TEST(SdlEventTranslator, Keys) {
    const Uint16 alt = KMOD_LALT, ctrl = KMOD_LCTRL, shift = KMOD_LSHIFT;
    // The virtual key follows the character of the layout, not the place of the key: 'z' on the
    // key SDL calls Y gives 'Z'. Left and right modifiers share one code. Keys that make a control
    // character give a second message straight after the key message, also when they repeat; with
    // Ctrl held that character is the letter's code less 64, so 'V', 86, gives 22. With Alt the
    // pair becomes WM_SYSKEYDOWN and WM_SYSCHAR. Releasing Alt is still a system key, although its
    // event no longer shows Alt as held.
    const Case cases[] = {
        {"letter", {Key(true, 'a', SDL_SCANCODE_A)}, {{WM_KEYDOWN, 'A', KeyBits(SDL_SCANCODE_A)}}},
        {"letter up",
         {Key(false, 'a', SDL_SCANCODE_A)},
         {{WM_KEYUP, 'A', KeyBits(SDL_SCANCODE_A, KF_REPEAT_BIT | KF_UP_BIT)}}},
        {"repeat",
         {Key(true, 'a', SDL_SCANCODE_A, 0, true)},
         {{WM_KEYDOWN, 'A', KeyBits(SDL_SCANCODE_A, KF_REPEAT_BIT)}}},
        {"layout letter", {Key(true, 'z', SDL_SCANCODE_Y)}, {{WM_KEYDOWN, 'Z'}}},
        {"digit", {Key(true, '7', SDL_SCANCODE_7)}, {{WM_KEYDOWN, '7'}}},
        {"shift", {Key(true, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, shift)}, {{WM_KEYDOWN, VK_SHIFT}}},
        {"right control",
         {Key(true, SDLK_RCTRL, SDL_SCANCODE_RCTRL, KMOD_RCTRL)},
         {{WM_KEYDOWN, VK_CONTROL}}},
        {"arrows",
         {Key(true, SDLK_LEFT, SDL_SCANCODE_LEFT)},
         {{WM_KEYDOWN, VK_LEFT, KeyBits(SDL_SCANCODE_LEFT, KF_EXTENDED_BIT)}}},
        {"home", {Key(true, SDLK_HOME, SDL_SCANCODE_HOME)}, {{WM_KEYDOWN, VK_HOME}}},
        {"delete", {Key(true, SDLK_DELETE, SDL_SCANCODE_DELETE)}, {{WM_KEYDOWN, VK_DELETE}}},
        {"F1", {Key(true, SDLK_F1, SDL_SCANCODE_F1)}, {{WM_KEYDOWN, VK_F1}}},
        {"F11", {Key(true, SDLK_F11, SDL_SCANCODE_F11)}, {{WM_KEYDOWN, VK_F11}}},
        {"numpad", {Key(true, SDLK_KP_5, SDL_SCANCODE_KP_5)}, {{WM_KEYDOWN, VK_NUMPAD5}}},
        {"punctuation", {Key(true, ';', SDL_SCANCODE_SEMICOLON)}, {{WM_KEYDOWN, VK_OEM_1}}},
        {"unknown key", {Key(true, SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN)}, {}},
        // System keys: while Alt is held, for Alt itself and for F10.
        {"alt down",
         {Key(true, SDLK_LALT, SDL_SCANCODE_LALT, alt)},
         {{WM_SYSKEYDOWN, VK_MENU, KeyBits(SDL_SCANCODE_LALT, KF_ALTDOWN_BIT)}}},
        {"alt up", {Key(false, SDLK_LALT, SDL_SCANCODE_LALT)}, {{WM_SYSKEYUP, VK_MENU}}},
        {"alt+C", {Key(true, 'c', SDL_SCANCODE_C, alt)}, {{WM_SYSKEYDOWN, 'C'}}},
        {"alt+C up", {Key(false, 'c', SDL_SCANCODE_C, alt)}, {{WM_SYSKEYUP, 'C'}}},
        {"F10", {Key(true, SDLK_F10, SDL_SCANCODE_F10)}, {{WM_SYSKEYDOWN, VK_F10}}},
        {"alt+F4", {Key(true, SDLK_F4, SDL_SCANCODE_F4, alt)}, {{WM_SYSKEYDOWN, VK_F4}}},
        {"alt+enter",
         {Key(true, SDLK_RETURN, SDL_SCANCODE_RETURN, alt)},
         {{WM_SYSKEYDOWN, VK_RETURN}, {WM_SYSCHAR, 13}}},
        // Ctrl+Alt is AltGr on many layouts: ordinary keys, as on Windows.
        {"ctrl+alt+D", {Key(true, 'd', SDL_SCANCODE_D, alt | ctrl)}, {{WM_KEYDOWN, 'D'}}},
        // Control characters.
        {"backspace",
         {Key(true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE)},
         {{WM_KEYDOWN, VK_BACK}, {WM_CHAR, 8}}},
        {"tab", {Key(true, SDLK_TAB, SDL_SCANCODE_TAB, shift)}, {{WM_KEYDOWN, VK_TAB}, {WM_CHAR, 9}}},
        {"enter", {Key(true, SDLK_RETURN, SDL_SCANCODE_RETURN)}, {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}}},
        {"keypad enter",
         {Key(true, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER)},
         {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}}},
        {"escape", {Key(true, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE)}, {{WM_KEYDOWN, VK_ESCAPE}, {WM_CHAR, 27}}},
        {"repeated backspace",
         {Key(true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, true)},
         {{WM_KEYDOWN, VK_BACK}, {WM_CHAR, 8}}},
        {"ctrl+A", {Key(true, 'a', SDL_SCANCODE_A, ctrl)}, {{WM_KEYDOWN, 'A'}, {WM_CHAR, 1}}},
        {"ctrl+C", {Key(true, 'c', SDL_SCANCODE_C, ctrl)}, {{WM_KEYDOWN, 'C'}, {WM_CHAR, 3}}},
        {"ctrl+V", {Key(true, 'v', SDL_SCANCODE_V, ctrl)}, {{WM_KEYDOWN, 'V'}, {WM_CHAR, 22}}},
        {"ctrl+X", {Key(true, 'x', SDL_SCANCODE_X, ctrl | shift)}, {{WM_KEYDOWN, 'X'}, {WM_CHAR, 24}}},
        {"ctrl+Z", {Key(true, 'z', SDL_SCANCODE_Z, ctrl)}, {{WM_KEYDOWN, 'Z'}, {WM_CHAR, 26}}},
    };
    // The ASSERT in Check returns from Check alone, so the remaining cases run even after one
    // fails.
    for (const Case& c : cases)
        Check(c);
}

TEST(SdlEventTranslator, Characters) {
    // UTF-8 becomes one byte of the Windows-1252 code page for each character: C3 A9 is U+00E9 and
    // stays 0xE9, E2 82 AC is U+20AC, which has the place 0x80 there, and a character without a
    // place becomes '?'. Whether the text is a WM_SYSCHAR depends on the key event before it: Alt
    // alone makes it one, but Alt together with Ctrl, as AltGr reports itself, leaves it an
    // ordinary WM_CHAR.
    const Case cases[] = {
        {"ascii", {Text("a")}, {{WM_CHAR, 'a', 1}}},
        {"several", {Text("hi")}, {{WM_CHAR, 'h'}, {WM_CHAR, 'i'}}},
        {"latin-1", {Text("\xC3\xA9")}, {{WM_CHAR, 0xE9}}},
        {"euro sign", {Text("\xE2\x82\xAC")}, {{WM_CHAR, 0x80}}},
        {"outside the code page", {Text("\xE6\x97\xA5")}, {{WM_CHAR, '?'}}},
        {"with alt", {Key(true, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT), Text("c")}, {{WM_SYSCHAR, 'c'}}},
        {"alt+space", {Key(true, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT), Text(" ")}, {{WM_SYSCHAR, ' '}}},
        {"altgr",
         {Key(true, SDLK_RALT, SDL_SCANCODE_RALT, KMOD_RALT | KMOD_LCTRL), Text("@")},
         {{WM_CHAR, '@'}}},
        // The control character comes from the key; text input repeating it is dropped.
        {"ctrl text", {Key(true, 'c', SDL_SCANCODE_C, KMOD_LCTRL), Text("c")}, {}},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(SdlEventTranslator, MouseButtonsAndDoubleClicks) {
    const LPARAM at = MAKELPARAM(10, 20);
    // A press doubles when it follows one of the same button soon and close by: 400 ms and one
    // pixel away passes, while 501 ms or three pixels does not. A double click uses up the pair,
    // so the third press is single and the fourth doubles again. A press of another button in
    // between breaks the pair. wParam holds the buttons down after the event: the released button
    // is already gone from it, and one still held stays, as MK_LBUTTON does when the right button
    // goes up.
    const Case cases[] = {
        {"left down", {Button(true, SDL_BUTTON_LEFT, 10, 20, 1000)}, {{WM_LBUTTONDOWN, MK_LBUTTON, at}}},
        {"left up",
         {Button(true, SDL_BUTTON_LEFT, 10, 20, 1000), Button(false, SDL_BUTTON_LEFT, 10, 20, 1050)},
         {{WM_LBUTTONUP, 0, at}}},
        {"second left click",
         {Button(true, SDL_BUTTON_LEFT, 10, 20, 1000), Button(false, SDL_BUTTON_LEFT, 10, 20, 1050),
          Button(true, SDL_BUTTON_LEFT, 11, 19, 1400)},
         {{WM_LBUTTONDBLCLK, MK_LBUTTON}}},
        {"third click starts anew",
         {Button(true, SDL_BUTTON_LEFT, 10, 20, 1000), Button(true, SDL_BUTTON_LEFT, 10, 20, 1100),
          Button(true, SDL_BUTTON_LEFT, 10, 20, 1200)},
         {{WM_LBUTTONDOWN, MK_LBUTTON}}},
        {"fourth click doubles again",
         {Button(true, SDL_BUTTON_LEFT, 10, 20, 1000), Button(true, SDL_BUTTON_LEFT, 10, 20, 1100),
          Button(true, SDL_BUTTON_LEFT, 10, 20, 1200), Button(true, SDL_BUTTON_LEFT, 10, 20, 1300)},
         {{WM_LBUTTONDBLCLK, MK_LBUTTON}}},
        {"too slow",
         {Button(true, SDL_BUTTON_LEFT, 10, 20, 1000), Button(true, SDL_BUTTON_LEFT, 10, 20, 1501)},
         {{WM_LBUTTONDOWN, MK_LBUTTON}}},
        {"too far",
         {Button(true, SDL_BUTTON_LEFT, 10, 20, 1000), Button(true, SDL_BUTTON_LEFT, 13, 20, 1100)},
         {{WM_LBUTTONDOWN, MK_LBUTTON}}},
        {"other button between",
         {Button(true, SDL_BUTTON_LEFT, 10, 20, 1000), Button(true, SDL_BUTTON_RIGHT, 10, 20, 1050),
          Button(true, SDL_BUTTON_LEFT, 10, 20, 1100)},
         {{WM_LBUTTONDOWN, MK_LBUTTON | MK_RBUTTON}}},
        {"right double",
         {Button(true, SDL_BUTTON_RIGHT, 5, 5, 0), Button(false, SDL_BUTTON_RIGHT, 5, 5, 10),
          Button(true, SDL_BUTTON_RIGHT, 5, 5, 100)},
         {{WM_RBUTTONDBLCLK, MK_RBUTTON}}},
        {"middle double",
         {Button(true, SDL_BUTTON_MIDDLE, 5, 5, 0), Button(false, SDL_BUTTON_MIDDLE, 5, 5, 10),
          Button(true, SDL_BUTTON_MIDDLE, 5, 5, 100)},
         {{WM_MBUTTONDBLCLK, MK_MBUTTON}}},
        {"class without double clicks",
         {Button(true, SDL_BUTTON_LEFT, 5, 5, 0, 2), Button(true, SDL_BUTTON_LEFT, 5, 5, 100, 2)},
         {{WM_LBUTTONDOWN, MK_LBUTTON, -1, kPlain}}},
        {"right up while left held",
         {Button(true, SDL_BUTTON_LEFT, 1, 1, 0), Button(true, SDL_BUTTON_RIGHT, 1, 1, 600),
          Button(false, SDL_BUTTON_RIGHT, 1, 1, 700)},
         {{WM_RBUTTONUP, MK_LBUTTON}}},
        {"side button", {Button(true, SDL_BUTTON_X1, 1, 1, 0)}, {}},
        {"shift and ctrl in the key state",
         {Key(true, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT | KMOD_LCTRL), Motion(3, 4)},
         {{WM_MOUSEMOVE, MK_SHIFT | MK_CONTROL, MAKELPARAM(3, 4)}}},
        {"negative coordinates", {Motion(-5, 7)}, {{WM_MOUSEMOVE, 0, MAKELPARAM(-5, 7)}}},
    };
    for (const Case& c : cases)
        Check(c);

    // The table compares packed values; here the coordinates are unpacked as a window procedure
    // would do it. -5 is packed as the 16-bit 0xFFFB, and it must come back as -5 and not as
    // 65531.
    SdlEventTranslator translator(Lookup);
    std::vector<MSG> out;
    translator.Translate(Motion(-5, 7), &out);
    EXPECT_EQ(GET_X_LPARAM(out[0].lParam), -5);
    EXPECT_EQ(GET_Y_LPARAM(out[0].lParam), 7);
}

TEST(SdlEventTranslator, WheelInNotchesOf120) {
    // Each notch counts 120, in the high word of wParam: two up give 240, and one down gives -120,
    // stored as 0xFF88. Unlike the other mouse messages, the position is on the screen: the last
    // motion at 10, 20 plus the window's corner at 100, 50 makes 110, 70.
    const Case cases[] = {
        {"two up", {Motion(10, 20), Wheel(2)}, {{WM_MOUSEWHEEL, MAKEWPARAM(0, 240), MAKELPARAM(110, 70)}}},
        {"one down", {Wheel(-1)}, {{WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120))}}},
        {"flipped", {Wheel(1, true)}, {{WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120))}}},
        {"horizontal only", {Wheel(0)}, {}},
    };
    for (const Case& c : cases)
        Check(c);
    // Reads the amount back through the macro that programs use, to show that the sign survives
    // the unsigned high word.
    SdlEventTranslator translator(Lookup);
    std::vector<MSG> out;
    translator.Translate(Wheel(-1), &out);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(out[0].wParam), -120);
}

TEST(SdlEventTranslator, WindowEvents) {
    // A display event belongs to no single window, so its message is expected for HWND_BROADCAST
    // and not for kMain.
    SDL_Event display{};
    display.type = SDL_DISPLAYEVENT;
    SDL_Event foreign = WindowEvent(SDL_WINDOWEVENT_CLOSE);
    // Lookup refuses 99, so even a close request gives no message.
    foreign.window.windowID = 99;
    // A restore event carries no size, so WM_SIZE takes the 640 by 480 that Lookup reports,
    // whereas a resize brings its own numbers. A resize keeps the maximised state, and during
    // minimising it is dropped. The order of the activation pair matters: the application's
    // message comes first on gaining the focus and last on losing it.
    const Case cases[] = {
        {"close", {WindowEvent(SDL_WINDOWEVENT_CLOSE)}, {{WM_CLOSE, 0, 0}}},
        {"not ours", {foreign}, {}},
        {"move", {WindowEvent(SDL_WINDOWEVENT_MOVED, 300, 200)}, {{WM_MOVE, 0, MAKELPARAM(300, 200)}}},
        {"minimise", {WindowEvent(SDL_WINDOWEVENT_MINIMIZED)}, {{WM_SIZE, SIZE_MINIMIZED, 0}}},
        {"restore",
         {WindowEvent(SDL_WINDOWEVENT_MINIMIZED), WindowEvent(SDL_WINDOWEVENT_RESTORED)},
         {{WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480)}}},
        {"maximise", {WindowEvent(SDL_WINDOWEVENT_MAXIMIZED)}, {{WM_SIZE, SIZE_MAXIMIZED}}},
        {"resize while maximised",
         {WindowEvent(SDL_WINDOWEVENT_MAXIMIZED), WindowEvent(SDL_WINDOWEVENT_RESIZED, 800, 600)},
         {{WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(800, 600)}}},
        {"resize while minimised",
         {WindowEvent(SDL_WINDOWEVENT_MINIMIZED), WindowEvent(SDL_WINDOWEVENT_RESIZED, 1, 1)},
         {}},
        {"activate",
         {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)},
         {{WM_ACTIVATEAPP, TRUE}, {WM_ACTIVATE, WA_ACTIVE}}},
        {"deactivate",
         {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)},
         {{WM_ACTIVATE, WA_INACTIVE}, {WM_ACTIVATEAPP, FALSE}}},
        {"expose", {WindowEvent(SDL_WINDOWEVENT_EXPOSED)}, {{WM_PAINT, 0}}},
        {"display change", {display}, {{WM_DISPLAYCHANGE, 32, 0, HWND_BROADCAST}}},
        {"shown", {WindowEvent(SDL_WINDOWEVENT_SHOWN)}, {}},
    };
    for (const Case& c : cases)
        Check(c);
}
