#include "platform/d3d9/D3D9Presenter.h"

#include "platform/d3d9/D3D9Settings.h"

#include <SDL.h>
#include <thread>

D3D9Presenter::~D3D9Presenter() {
    std::lock_guard<std::mutex> lock(mMutex);
    Drop();
}

void D3D9Presenter::WindowSize(SDL_Window* window, int* width, int* height) {
    SDL_GetWindowSize(window, width, height);
}

void D3D9Presenter::Configure(HWND window, bool fullScreen, unsigned width, unsigned height, bool vsync,
                              unsigned refreshRate) {
    std::lock_guard<std::mutex> lock(mMutex);
    mWindowHandle = window;
    mFullScreen = fullScreen;
    mWidth = width;
    mHeight = height;
    mVsync = vsync;
    mRefreshRate = refreshRate ? refreshRate : 60;
}

// The window. When the window layer no longer maps the handle to the same window, the
// renderer and texture made on the old one are destroyed with it if it still exists, or
// forgotten.
SDL_Window* D3D9Presenter::CurrentWindow() {
    SDL_Window* window = D3D9Settings::ResolveWindow(mWindowHandle);
    if (window != mWindow) {
        Drop();
        mWindow = window;
        mWindowId = window ? SDL_GetWindowID(window) : 0;
    } else if (window && mRenderer && SDL_GetRenderer(window) != mRenderer) {
        Forget();
    }
    return window;
}

// Destroys what was made on the window, unless the window is gone (it is only touched
// while SDL still lists it).
void D3D9Presenter::Drop() {
    if (mWindow && mWindowId != 0 && SDL_GetWindowFromID(mWindowId) == mWindow) {
        if (mFullScreenSet) SDL_SetWindowFullscreen(mWindow, 0);
        if (mRenderer && SDL_GetRenderer(mWindow) == mRenderer) SDL_DestroyRenderer(mRenderer);
    }
    Forget();
}

void D3D9Presenter::Forget() {
    mRenderer = nullptr;
    mTexture = nullptr;
    mFullScreenSet = false;
}

void D3D9Presenter::Stage(const std::uint32_t* pixels, int width, int height) {
    std::lock_guard<std::mutex> lock(mMutex);
    mStaged = true;
    SDL_Window* window = CurrentWindow();
    if (!window) return; // presented into memory: the back buffer is the frame
    if (mFullScreen && !mFullScreenSet) {
        // Full screen covers the desktop as it is; the display mode is never changed.
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        mFullScreenSet = true;
    }
    if (!mRenderer) {
        mRenderer = SDL_CreateRenderer(window, -1, mVsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        if (!mRenderer) mRenderer = SDL_CreateRenderer(window, -1, 0);
        if (!mRenderer) return;
        // A back buffer of another size than the desktop is fitted in, and SDL maps the
        // mouse back into back-buffer pixels.
        if (mFullScreen)
            SDL_RenderSetLogicalSize(mRenderer, static_cast<int>(mWidth), static_cast<int>(mHeight));
        SDL_RendererInfo info;
        // SDL's software renderer reports vsync without waiting for the display.
        mRendererWaits = SDL_GetRendererInfo(mRenderer, &info) == 0 &&
                         (info.flags & SDL_RENDERER_PRESENTVSYNC) && !(info.flags & SDL_RENDERER_SOFTWARE);
    }
    if (mTexture) {
        int w = 0, h = 0;
        if (SDL_QueryTexture(mTexture, nullptr, nullptr, &w, &h) != 0 || w != width || h != height) {
            SDL_DestroyTexture(mTexture);
            mTexture = nullptr;
        }
    }
    if (!mTexture)
        mTexture = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width,
                                     height);
    if (!mTexture) return;
    SDL_SetTextureBlendMode(mTexture, SDL_BLENDMODE_NONE);
    SDL_UpdateTexture(mTexture, nullptr, pixels, width * 4);
}

void D3D9Presenter::Show() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mStaged) return;
    mStaged = false;
    if (!mWindow || !mRenderer || !mTexture) return; // into memory: nothing to wait for
    SDL_RenderClear(mRenderer);
    SDL_RenderCopy(mRenderer, mTexture, nullptr, nullptr);
    SDL_RenderPresent(mRenderer);
    if (mVsync && !mRendererWaits) Pace();
}

// Waits for the next refresh of an emulated display of mRefreshRate Hz.
void D3D9Presenter::Pace() {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::nanoseconds(1000000000LL / mRefreshRate);
    const auto now = Clock::now();
    auto next = mLastShown + period;
    if (next < now)
        next = now; // late: no catching up
    else
        std::this_thread::sleep_until(next);
    mLastShown = next;
}
