// Presenting into memory and into an SDL window, and device loss.
#include "tests/platform/d3d9/D3D9TestDevice.h"

#include <SDL.h>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace {

SDL_Window* gWindow = nullptr;
HWND const kHandle = reinterpret_cast<HWND>(0x1234);

SDL_Window* Resolve(HWND window) {
    return window == kHandle ? gWindow : nullptr;
}

class D3D9Presenting : public D3D9TestDevice {
protected:
    // SDL's dummy driver: windows and renderers without a GL stack, quick to start.
    void OpenWindow(int width, int height) {
        ReleaseDevice();
        mD3D->Release();
        mD3D = nullptr;
        ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        gWindow = SDL_CreateWindow("d3d9", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        ASSERT_NE(gWindow, nullptr) << SDL_GetError();
        D3D9SetWindowResolver(Resolve);
        mD3D = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferFormat = D3DFMT_UNKNOWN; // the display's
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = kHandle;
        p.Windowed = TRUE;
        ASSERT_EQ(
            mD3D->CreateDevice(0, D3DDEVTYPE_HAL, kHandle, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &mDevice),
            D3D_OK);
        EXPECT_EQ(p.BackBufferWidth, static_cast<UINT>(width)) << "a size of 0 takes the window's";
        EXPECT_EQ(p.BackBufferHeight, static_cast<UINT>(height));
    }
    void CloseWindow() {
        ReleaseDevice();
        EXPECT_EQ(SDL_GetRenderer(gWindow), nullptr) << "the device's renderer goes with it";
        SDL_DestroyWindow(gWindow);
        gWindow = nullptr;
        mD3D->Release();
        mD3D = nullptr;
        D3D9SetWindowResolver(nullptr);
        D3D9SetDrawableSizeQuery(nullptr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
    // What the window shows (the software renderer draws into the window's surface).
    static std::uint32_t Shown(int x, int y) {
        SDL_Surface* s = SDL_GetWindowSurface(gWindow);
        if (!s) return 0xDEADBEEFu;
        std::uint32_t p;
        std::memcpy(&p, static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
        Uint8 r, g, b;
        SDL_GetRGB(p, s->format, &r, &g, &b);
        return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
    }
};

TEST_F(D3D9Presenting, LostDevicesFailPresentButKeepTheirPixels) {
    IDirect3DSurface9* back = nullptr;
    mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0), D3D_OK);
    EXPECT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(mDevice->TestCooperativeLevel(), D3D_OK);

    ASSERT_TRUE(D3D9LoseDevice(mDevice));
    EXPECT_FALSE(D3D9LoseDevice(nullptr));
    EXPECT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(mDevice->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    Use2D(back);
    DrawQuad(0, 0, 64, 64, 0xFFFFFFFFu);
    // Nothing was drawn, and what was there can still be read back.
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(
        mDevice->CreateOffscreenPlainSurface(64, 64, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
        D3D_OK);
    ASSERT_EQ(mDevice->GetRenderTargetData(back, copy), D3D_OK);
    EXPECT_EQ(Read(copy), Pixels(64 * 64, 0xFF336699u));
    copy->Release();
    back->Release();
    D3D9DeviceStats stats{};
    ASSERT_TRUE(D3D9GetDeviceStats(mDevice, &stats));
    EXPECT_EQ(stats.presents, 1u);

    MakeDevice(); // a new device works again
    EXPECT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(D3D9Presenting, ShowsFramesInTheWindowThroughItsRenderer) {
    OpenWindow(48, 32);
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_NE(SDL_GetRenderer(gWindow), nullptr);
    EXPECT_EQ(Shown(0, 0), 0x00FF00u);
    EXPECT_EQ(Shown(47, 31), 0x00FF00u);
    // A window the layer no longer knows is not presented into.
    D3D9SetWindowResolver([](HWND) -> SDL_Window* { return nullptr; });
    EXPECT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    D3D9SetWindowResolver(Resolve);
    EXPECT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    CloseWindow();
}

// With vsync the frames wait for the display in a queue, as Direct3D 9's do: each is shown a
// refresh after the one before it, and presents return at once until three frames wait.
TEST_F(D3D9Presenting, FramesWaitForTheDisplayInAQueueOfThree) {
    D3D9Adapter slow = D3D9DefaultAdapter();
    slow.currentMode.RefreshRate = 10; // a refresh every 100 ms, far longer than a present
    D3D9SetAdapters({slow});
    OpenWindow(48, 32);
    const auto nowUs = [] {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    std::int64_t shown[5] = {}, returned[5] = {};
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        returned[i] = nowUs();
        ASSERT_TRUE(D3D9GetLastFrameShown(mDevice, &shown[i]));
    }
    // The first frame went to an idle display at once.
    EXPECT_LE(shown[0], returned[0]);
    for (int i = 1; i < 5; ++i)
        EXPECT_GE(shown[i] - shown[i - 1], 100000) << i;
    // The fourth present came back with three frames waiting; the fifth waited for the second
    // frame's refresh.
    EXPECT_LT(returned[3], shown[1]);
    EXPECT_GE(returned[4], shown[1]);
    D3D9SetAdapters({});
    CloseWindow();
}

TEST_F(D3D9Presenting, FramesAreFittedIntoTheSizeTheWindowReallyGot) {
    // SDL believes the window is 48 x 32; it got 40 x 24 (a full-screen request nobody
    // granted) and shows the top left of what SDL's software renderer draws. The frame,
    // green in a red border 4 pixels wide, is shown whole and centred in that part: 36 x 24
    // from (2, 0).
    OpenWindow(48, 32);
    D3D9SetDrawableSizeQuery([](SDL_Window*, int* w, int* h) {
        *w = 40;
        *h = 24;
        return true;
    });
    const D3DRECT inner{4, 4, 44, 28};
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
    mDevice->Clear(1, &inner, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
    ASSERT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const struct {
        int x, y;
        std::uint32_t color;
    } expected[] = {{0, 12, 0x000000u},  {1, 12, 0x000000u},  {2, 12, 0xFF0000u},  {20, 0, 0xFF0000u},
                    {20, 12, 0x00FF00u}, {20, 23, 0xFF0000u}, {37, 12, 0xFF0000u}, {38, 12, 0x000000u},
                    {20, 24, 0x000000u}, {44, 4, 0x000000u}};
    for (const auto& e : expected)
        EXPECT_EQ(Shown(e.x, e.y), e.color) << e.x << ", " << e.y;
    // Once SDL's size is the window's again, the frame fills it.
    D3D9SetDrawableSizeQuery([](SDL_Window*, int*, int*) { return false; });
    ASSERT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(Shown(0, 12), 0xFF0000u);
    EXPECT_EQ(Shown(24, 16), 0x00FF00u);
    CloseWindow();
}

} // namespace
