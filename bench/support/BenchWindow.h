// The window a benchmark's renderer is made on: no SDL window stands behind it, so the
// device draws into its own back buffer and a present shows nowhere.
#pragma once

#include "platform/d3d9/D3D9Control.h"
#include "platform/win32/WinUser.h"

namespace bench {

inline LRESULT CALLBACK BenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

inline SDL_Window* NoWindow(HWND) {
    return nullptr;
}

// Points the device's window resolver at nothing and makes a popup window of the given
// client size, its class registered on first use.
inline HWND CreateBenchWindow(int width, int height) {
    static const bool registered = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = BenchWindowProc;
        windowClass.lpszClassName = "BenchWindow";
        return RegisterClassA(&windowClass) != 0;
    }();
    (void)registered;
    D3D9SetWindowResolver(NoWindow);
    return CreateWindowExA(0, "BenchWindow", "", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr,
                           nullptr);
}

} // namespace bench
