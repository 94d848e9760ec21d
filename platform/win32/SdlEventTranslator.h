#pragma once

// Turns SDL events into the Win32 messages the framework's window procedure reads: virtual
// keys, system keys while Alt is held and for F10, characters from text input plus the
// control characters, double clicks as Windows makes them, wheel notches times 120,
// activation, size, move, close, paint and display changes. Pure apart from the window
// lookup it is given, so it can be tested as a table of events and messages.

#include "platform/win32/WinUser.h"

#include <SDL2/SDL_events.h>
#include <functional>
#include <map>
#include <vector>

class SdlEventTranslator {
public:
    struct WindowInfo {
        HWND mWindow = nullptr;
        int mScreenX = 0; // client area's top-left corner on the screen
        int mScreenY = 0;
        int mWidth = 0; // client size
        int mHeight = 0;
        bool mDoubleClicks = false; // the window's class has CS_DBLCLKS
    };
    // Answers the window behind an SDL window id; false when the id is none of ours.
    using WindowLookup = std::function<bool(unsigned int sdlWindowId, WindowInfo* info)>;

    explicit SdlEventTranslator(WindowLookup lookup);

    // Appends the messages the event stands for (often none, sometimes two or three). A
    // message for every top-level window has HWND_BROADCAST as its window. Time stamps are
    // the event's.
    void Translate(const SDL_Event& event, std::vector<MSG>* out);

    // The Windows virtual-key code of a key; 0 when it has none.
    static int VirtualKey(const SDL_Keysym& key);

    // Double clicks: a second press of the same button within this many milliseconds and
    // within half the double-click rectangle of the first.
    static constexpr unsigned int kDoubleClickTime = 500;
    static constexpr int kDoubleClickWidth = 4;
    static constexpr int kDoubleClickHeight = 4;

private:
    struct WindowState {
        bool mMinimized = false;
        bool mMaximized = false;
        int mMouseX = 0;
        int mMouseY = 0;
    };

    void Key(const SDL_KeyboardEvent& key, std::vector<MSG>* out);
    void Text(const SDL_TextInputEvent& text, std::vector<MSG>* out);
    void Button(const SDL_MouseButtonEvent& button, std::vector<MSG>* out);
    void Window(const SDL_WindowEvent& window, std::vector<MSG>* out);
    WPARAM MouseKeyState() const;
    bool AltHeld() const;
    void Push(std::vector<MSG>* out, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
              unsigned int time) const;

    WindowLookup mLookup;
    std::map<HWND, WindowState> mWindows;
    SDL_Keymod mModifiers = KMOD_NONE;
    unsigned int mButtons = 0; // MK_LBUTTON, MK_RBUTTON, MK_MBUTTON
    // The last press that may start a double click.
    HWND mLastClickWindow = nullptr;
    int mLastClickButton = -1;
    unsigned int mLastClickTime = 0;
    int mLastClickX = 0;
    int mLastClickY = 0;
};
