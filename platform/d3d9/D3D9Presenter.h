#pragma once
// Shows a device's back buffer in its SDL window through a streaming texture, or keeps
// frames in memory when the device has no window. Used from the thread that presents.
// The device must go before its window: the renderer it made on the window is destroyed
// with the device (a window that vanished earlier leaves it to SDL).
//
// A full-screen device asks for full screen when it is configured. Each frame is fitted
// into the window's real size, whole and centred, with black bands where the proportions
// differ; when SDL's idea of the size is wrong, into the part of SDL's picture the window
// really shows (the top left of the software renderer's, the bottom left of OpenGL's).
//
// With vsync, frames wait for the display in a queue, as Direct3D 9's do: each is shown at
// the first refresh after the one that showed the frame before it (at once when the display
// had nothing waiting), and a present returns at once while fewer than kFrameLatency frames
// wait; one more waits until the oldest of them is shown.

#include "platform/win32/WinTypes.h"

#include <SDL_rect.h>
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
    // The largest rectangle of the frame's proportions inside (0, 0, width, height), centred.
    static SDL_Rect Fit(int frameWidth, int frameHeight, int width, int height);

    static constexpr int kFrameLatency = 3;

    // vsync: frames wait for the display's refresh (emulated at refreshRate when the
    // renderer cannot wait for it itself).
    void Configure(HWND window, bool fullScreen, bool vsync, unsigned refreshRate);
    // Under the device lock: takes the frame.
    void Stage(const std::uint32_t* pixels, int width, int height);
    // Outside the device lock: shows the staged frame and waits as the interval asks.
    void Show();
    // When the frame of the last Show is, or was, on the display: later than the return of
    // Show while it waits in the queue.
    std::chrono::steady_clock::time_point LastFrameShown();

private:
    SDL_Window* CurrentWindow();
    void Drop();
    void Forget();
    void Pace();
    void UseLogicalSize(bool use);
    void EnsureFullScreen(SDL_Window* window);

    std::mutex mMutex;
    HWND mWindowHandle = nullptr;
    bool mFullScreen = false;
    bool mFullScreenSet = false;
    bool mVsync = true;
    unsigned mRefreshRate = 60;
    bool mStaged = false;
    SDL_Window* mWindow = nullptr; // resolved from the handle at every present
    unsigned mWindowId = 0;
    SDL_Renderer* mRenderer = nullptr; // owned
    SDL_Texture* mTexture = nullptr;   // owned by the renderer
    bool mRendererWaits = false;       // the renderer itself waits for the refresh
    bool mRendererSoftware = false;    // SDL's software renderer, drawing into the window surface
    bool mLogical = false;             // SDL's logical size is the frame's
    int mFrameWidth = 0;
    int mFrameHeight = 0;
    std::chrono::steady_clock::time_point mLastShown{};
    // When each of the last kFrameLatency frames is shown, the oldest at mQueueNext.
    std::chrono::steady_clock::time_point mQueue[kFrameLatency]{};
    int mQueueNext = 0;
};
