#pragma once

// Shared pieces of the application object's tests: a fake clock that Sleep advances, and
// the test window class.

#include "framework/KivoAppBase.h"
#include "platform/win32/WinBase.h"
#include "platform/win32/WinUser.h"

// While alive, timeGetTime and GetTickCount read mNow and Sleep advances it.
class FakeClock {
public:
    explicit FakeClock(DWORD start = 100000) : mNow(start) {
        SetTimeSourceForTesting([this] { return mNow; },
                                [this](DWORD ms) {
                                    mNow += ms;
                                    ++mSleeps;
                                });
    }
    ~FakeClock() { SetTimeSourceForTesting(nullptr, nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    DWORD mNow;
    int mSleeps = 0;
};

// A real window of the application's main class, with the application in its slot.
inline HWND MakeAppWindow(KivoAppBase* app, int width = 640, int height = 360) {
    WNDCLASSA windowClass{};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = KivoAppBase::StaticWindowProc;
    windowClass.lpszClassName = "MainWindow";
    RegisterClassA(&windowClass); // already registered by an earlier test: fine
    HWND window = CreateWindowExA(0, "MainWindow", "test", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                                  nullptr, nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(app));
    return window;
}
