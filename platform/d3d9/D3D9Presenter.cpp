#include "platform/d3d9/D3D9Presenter.h"

#include "platform/d3d9/D3D9Settings.h"

#include <SDL.h>
#include <algorithm>
#include <thread>

namespace {

// A renderer for the window as it was made: SDL makes the window again (a long wait) for
// an OpenGL renderer on a window made without OpenGL, so such a window gets the software
// one, unless a renderer was asked for by name.
int RendererFor(SDL_Window* window) {
    const char* wanted = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if ((wanted && *wanted) || (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) return -1;
    const int count = SDL_GetNumRenderDrivers();
    for (int i = 0; i < count; ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && SDL_strcmp(info.name, "software") == 0) {
            // The software renderer draws into the window's surface, which SDL would otherwise
            // back with an accelerated renderer of its own: OpenGL after all.
            SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
            return i;
        }
    }
    return -1;
}

} // namespace

D3D9Presenter::~D3D9Presenter() {
    std::lock_guard<std::mutex> lock(mMutex);
    Drop();
}

void D3D9Presenter::WindowSize(SDL_Window* window, int* width, int* height) {
    SDL_GetWindowSize(window, width, height);
}

SDL_Rect D3D9Presenter::Fit(int frameWidth, int frameHeight, int width, int height) {
    if (frameWidth <= 0 || frameHeight <= 0 || width <= 0 || height <= 0) return {0, 0, 0, 0};
    const long long fw = frameWidth, fh = frameHeight, w = width, h = height;
    SDL_Rect r;
    if (w * fh <= h * fw) { // as wide as the window
        r.w = width;
        r.h = static_cast<int>((w * fh * 2 + fw) / (2 * fw));
    } else {
        r.h = height;
        r.w = static_cast<int>((h * fw * 2 + fh) / (2 * fh));
    }
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    return r;
}

void D3D9Presenter::Configure(HWND window, bool fullScreen, bool vsync, unsigned refreshRate) {
    std::lock_guard<std::mutex> lock(mMutex);
    mWindowHandle = window;
    mFullScreen = fullScreen;
    mVsync = vsync;
    mRefreshRate = refreshRate ? refreshRate : 60;
    // At once, not with the first frame: whoever made the device can then see the size the
    // window system gave the window.
    if (SDL_Window* sdl = CurrentWindow()) EnsureFullScreen(sdl);
}

void D3D9Presenter::EnsureFullScreen(SDL_Window* window) {
    if (!mFullScreen) return;
    // Full screen covers the desktop as it is; the display mode is never changed. Asked
    // again when another device of the window took it out of full screen as it went.
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN))
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    mFullScreenSet = true;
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
    mLogical = false;
}

void D3D9Presenter::Stage(const std::uint32_t* pixels, int width, int height) {
    std::lock_guard<std::mutex> lock(mMutex);
    mStaged = true;
    SDL_Window* window = CurrentWindow();
    if (!window) return; // presented into memory: the back buffer is the frame
    EnsureFullScreen(window);
    if (!mRenderer) {
        const int driver = RendererFor(window);
        mRenderer = SDL_CreateRenderer(window, driver, mVsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        if (!mRenderer) mRenderer = SDL_CreateRenderer(window, driver, 0);
        if (!mRenderer) return;
        SDL_RendererInfo info;
        const bool known = SDL_GetRendererInfo(mRenderer, &info) == 0;
        mRendererSoftware = known && (info.flags & SDL_RENDERER_SOFTWARE);
        // SDL's software renderer reports vsync without waiting for the display.
        mRendererWaits = known && (info.flags & SDL_RENDERER_PRESENTVSYNC) && !mRendererSoftware;
    }
    if (mTexture) {
        int w = 0, h = 0;
        if (SDL_QueryTexture(mTexture, nullptr, nullptr, &w, &h) != 0 || w != width || h != height) {
            SDL_DestroyTexture(mTexture);
            mTexture = nullptr;
        }
    }
    // Without alpha, which the window does not show: SDL's software renderer copies such a
    // texture into an X11 window's surface as it is, and one with alpha pixel by pixel.
    if (!mTexture)
        mTexture =
            SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!mTexture) return;
    if (width != mFrameWidth || height != mFrameHeight) mLogical = false;
    mFrameWidth = width;
    mFrameHeight = height;
    SDL_SetTextureBlendMode(mTexture, SDL_BLENDMODE_NONE);
    SDL_UpdateTexture(mTexture, nullptr, pixels, width * 4);
}

// With SDL's logical size set to the frame's, SDL fits the frame in and maps the mouse
// back into frame pixels.
void D3D9Presenter::UseLogicalSize(bool use) {
    if (use == mLogical) return;
    mLogical = use;
    if (use)
        SDL_RenderSetLogicalSize(mRenderer, mFrameWidth, mFrameHeight);
    else
        SDL_RenderSetLogicalSize(mRenderer, 0, 0);
}

void D3D9Presenter::Show() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mStaged) return;
    mStaged = false;
    if (!mWindow || !mRenderer || !mTexture) { // into memory: nothing to wait for
        mLastShown = std::chrono::steady_clock::now();
        return;
    }
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(mRenderer, &outW, &outH);
    int realW = outW, realH = outH;
    if (!D3D9Settings::DrawableSize(mWindow, &realW, &realH) || realW <= 0 || realH <= 0) {
        realW = outW;
        realH = outH;
    }
    SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
    if (realW == outW && realH == outH) {
        UseLogicalSize(true);
        // Only where the frame leaves bands: a frame of the window's size covers it all.
        if (outW != mFrameWidth || outH != mFrameHeight) SDL_RenderClear(mRenderer);
        SDL_RenderCopy(mRenderer, mTexture, nullptr, nullptr);
    } else {
        // SDL draws a picture of the size it believes in, and the window shows a part of it:
        // the top left of the software renderer's, which X11 copies from the window's first
        // row, and the bottom left of an OpenGL one's, whose rows count from the bottom.
        UseLogicalSize(false);
        SDL_RenderClear(mRenderer);
        SDL_Rect to = Fit(mFrameWidth, mFrameHeight, realW, realH);
        if (!mRendererSoftware) to.y += outH - realH;
        SDL_RenderCopy(mRenderer, mTexture, nullptr, &to);
    }
    SDL_RenderPresent(mRenderer);
    if (mVsync && !mRendererWaits)
        Pace();
    else
        mLastShown = std::chrono::steady_clock::now();
}

std::chrono::steady_clock::time_point D3D9Presenter::LastFrameShown() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLastShown;
}

// The queue of an emulated display of mRefreshRate Hz.
void D3D9Presenter::Pace() {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::nanoseconds(1000000000LL / mRefreshRate);
    const auto now = Clock::now();
    // Late: no catching up.
    const auto shown = std::max(now, mLastShown + period);
    Clock::time_point& oldest = mQueue[mQueueNext];
    if (oldest > now) std::this_thread::sleep_until(oldest);
    oldest = shown;
    mQueueNext = (mQueueNext + 1) % kFrameLatency;
    mLastShown = shown;
}
