#pragma once

// Input as a player's hand gives it, for the tools that play the game: each call makes the
// SDL events the system would make for the window's SDL window, so they take the road real
// input takes (the event translator, the window procedure, the application's deferred
// messages). Positions are the window's client pixels; a move inside the client area puts
// the pointer in the window (WindowFromPoint finds it there), one outside takes it out.
// Events are stamped with GetTickCount, so double clicks follow the program's clock. Main
// thread.
// Each answers false, sending nothing, when the window has no SDL window.

#include "platform/win32/WinTypes.h"

#include <string>

bool SyntheticMouseMove(HWND window, int x, int y);
// The left button at (x, y), pressed or released.
bool SyntheticMouseButton(HWND window, int x, int y, bool down);
// A key by its virtual-key code: letters, digits, the space, VK_RETURN, VK_ESCAPE, VK_BACK,
// VK_TAB, VK_SHIFT and VK_F1 to VK_F12 (false for any other). With shift the key comes with
// Shift held, as in a capital letter.
bool SyntheticKey(HWND window, int virtualKey, bool down, bool shift);
// Typed text, 8-bit, as the system's text input brings it.
bool SyntheticText(HWND window, const std::string& text);
// The window's close button.
bool SyntheticClose(HWND window);
