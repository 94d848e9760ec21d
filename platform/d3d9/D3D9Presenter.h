#pragma once
// Shows a device's back buffer in its SDL window through a streaming texture, or keeps
// frames in memory when the device has no window. Used from the thread that presents.
// The device must go before its window: the renderer it made on the window is destroyed
// with the device (a window that vanished earlier leaves it to SDL).

#include "platform/win32/WinTypes.h"

#include <chrono>
#include <cstdint>
#include <mutex>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

class D3D9Presenter {
public:
    D3D9Presenter() = default;
    ~D3D9Presenter();
    D3D9Presenter(const D3D9Presenter&) = delete;
    D3D9Presenter& operator=(const D3D9Presenter&) = delete;

    static void WindowSize(SDL_Window* window, int* width, int* height);

    // vsync: wait for the display's refresh (emulated at refreshRate when the renderer
    // cannot wait for it itself).
    void Configure(HWND window, bool fullScreen, unsigned width, unsigned height, bool vsync,
                   unsigned refreshRate);
    // Under the device lock: takes the frame.
    void Stage(const std::uint32_t* pixels, int width, int height);
    // Outside the device lock: shows the staged frame and waits as the interval asks.
    void Show();

private:
    SDL_Window* CurrentWindow();
    void Drop();
    void Forget();
    void Pace();

    std::mutex mMutex;
    HWND mWindowHandle = nullptr;
    bool mFullScreen = false;
    bool mFullScreenSet = false;
    unsigned mWidth = 0;
    unsigned mHeight = 0;
    bool mVsync = true;
    unsigned mRefreshRate = 60;
    bool mStaged = false;
    SDL_Window* mWindow = nullptr; // resolved from the handle at every present
    unsigned mWindowId = 0;
    SDL_Renderer* mRenderer = nullptr; // owned
    SDL_Texture* mTexture = nullptr;   // owned by the renderer
    bool mRendererWaits = false;       // the renderer itself waits for the refresh
    std::chrono::steady_clock::time_point mLastShown{};
};
