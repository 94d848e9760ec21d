// Presenting into memory and into an SDL window, and device loss.
#include "tests/platform/d3d9/D3D9TestDevice.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

SDL_Window* gWindow = nullptr;
HWND const kHandle = reinterpret_cast<HWND>(0x1234);

SDL_Window* Resolve(HWND window) {
    return window == kHandle ? gWindow : nullptr;
}

class D3D9Presenting : public D3D9TestDevice {};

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
    // SDL's dummy driver: windows and renderers without a GL stack, quick to start.
    ReleaseDevice();
    mD3D->Release();
    mD3D = nullptr;
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    gWindow = SDL_CreateWindow("d3d9", 0, 0, 48, 32, SDL_WINDOW_HIDDEN);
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
    EXPECT_EQ(p.BackBufferWidth, 48u) << "a size of 0 takes the window's";
    EXPECT_EQ(p.BackBufferHeight, 32u);
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_NE(SDL_GetRenderer(gWindow), nullptr);
    // A window the layer no longer knows is not presented into.
    D3D9SetWindowResolver([](HWND) -> SDL_Window* { return nullptr; });
    EXPECT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    D3D9SetWindowResolver(Resolve);
    EXPECT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ReleaseDevice();
    EXPECT_EQ(SDL_GetRenderer(gWindow), nullptr) << "the device's renderer goes with it";
    SDL_DestroyWindow(gWindow);
    gWindow = nullptr;
    mD3D->Release();
    mD3D = nullptr;
    D3D9SetWindowResolver(nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

} // namespace
