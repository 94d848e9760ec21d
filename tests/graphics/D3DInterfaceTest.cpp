/*
 * Checks what surrounds the renderer's drawing: result and error texts, the choice of display mode
 * and destination rectangle, start-up and its failures, device loss, presenting and the mouse
 * cursor. The first tests call functions directly or fill in a bare renderer's fields, without a
 * device. The others share the fixture's application, window and renderer on a software device,
 * whose adapters have to be replaced before Init reads them. What a presented frame holds is read
 * from the back buffer, because the cursor and the fitted picture appear there and not in the
 * screen image.
 */
#include "graphics/D3DInterface.h"

#include "graphics/Graphics.h"
#include "graphics/ScratchPool.h"
#include "graphics/TextureLimits.h"
#include "platform/win32/WinUser.h"
#include "tests/graphics/RendererFixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

// The position in the table is the result code, so the order of the names matters. Codes just
// outside either end get the fallback name.
TEST(D3DInterfaceTexts, ResultNames) {
    const char* names[] = {"RESULT_OK",
                           "RESULT_FAIL",
                           "RESULT_DIRECTX_CREATE_FAIL",
                           "RESULT_SURFACE_FAIL",
                           "RESULT_EXCLUSIVE_FAIL",
                           "RESULT_DISPCHANGE_FAIL",
                           "RESULT_INVALID_COLORDEPTH"};
    for (int code = 0; code < 7; ++code)
        EXPECT_EQ(GetD3DResultName(code), names[code]);
    EXPECT_EQ(GetD3DResultName(7), "RESULT_UNKNOWN");
    EXPECT_EQ(GetD3DResultName(-1), "RESULT_UNKNOWN");
}

TEST(D3DInterfaceTexts, ErrorTexts) {
    // The codes are kept unsigned and cast at the call, because HRESULT is signed and failure
    // codes have the top bit set.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x00000000u, "No error occurred."},
        {0x80004005u, "DSERR_GENERIC"},
        {0x80070057u, "An invalid parameter was passed to the returning function "},
        {0x8876086Cu,
         "The method call is invalid. For example, a method's parameter may have an invalid value."},
        {0x88760868u,
         "The device is lost and cannot be restored at the current time, so rendering is not possible."},
        {0x887800AAu, "DSERR_UNINITIALIZED"},
        // Anything else: lower-case hexadecimal, no prefix, no leading zeros.
        {0x0000BEEFu, "beef"},
        {0x8876086Du, "8876086d"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(DirectXErrorText(static_cast<HRESULT>(code)), text) << code;
    EXPECT_FALSE(CheckD3DError("Anything", D3D_OK));
    // S_FALSE is not zero but still a success code, so a plain comparison with D3D_OK would report
    // it wrongly.
    EXPECT_FALSE(CheckD3DError("Anything", S_FALSE));
    EXPECT_TRUE(CheckD3DError("Anything", D3DERR_INVALIDCALL));
}

// The picture takes the full display in one direction and is centred in the other. 1280 x 720 on
// 1920 x 1200 becomes 1920 * 9 / 16 = 1080 high, with (1200 - 1080) / 2 = 60 left above.
// Stretching gives up the aspect and fills everything.
TEST(D3DInterfaceDisplay, DestinationRectangleKeepsTheAspect) {
    struct Case {
        bool windowed;
        bool stretch;
        unsigned int drawWidth, drawHeight, desktopWidth, desktopHeight;
        Rect dest;
        bool scaled;
    };
    const Case cases[] = {
        {false, false, 1280, 720, 1920, 1200, Rect(0, 60, 1920, 1080), true},
        {false, false, 1280, 720, 1024, 768, Rect(0, 96, 1024, 576), true},
        {false, true, 1280, 720, 1024, 768, Rect(0, 0, 1024, 768), true},
        {false, false, 1024, 768, 1920, 1080, Rect(240, 0, 1440, 1080), true},
        {false, false, 1280, 720, 1280, 720, Rect(0, 0, 1280, 720), false},
        // Windowed, the source fills the client area.
        {true, false, 1280, 720, 1920, 1200, Rect(0, 0, 1280, 720), false},
    };
    for (const Case& c : cases) {
        // No application, window or device: SetupDrawRect is expected to work from the fields set
        // below alone, so each of them has to be filled in by hand.
        D3DInterface renderer(nullptr);
        renderer.mWindowed = c.windowed;
        renderer.mDrawBufferWidth = c.drawWidth;
        renderer.mDrawBufferHeight = c.drawHeight;
        // Aspects are kept in lowest terms, 1280 x 720 as 16 : 9, so that equal proportions
        // compare as equal at different sizes.
        renderer.mDrawBufferAspect.SetReduced(static_cast<int>(c.drawWidth), static_cast<int>(c.drawHeight));
        renderer.mDesktopWidth = c.desktopWidth;
        renderer.mDesktopHeight = c.desktopHeight;
        renderer.mDesktopAspect.SetReduced(static_cast<int>(c.desktopWidth),
                                           static_cast<int>(c.desktopHeight));
        // The area presented into: the client area when windowed, which here is as large as the
        // picture, and the whole desktop in full screen.
        renderer.mDisplayWidth = c.windowed ? c.drawWidth : c.desktopWidth;
        renderer.mDisplayHeight = c.windowed ? c.drawHeight : c.desktopHeight;
        renderer.mDisplayAspect.SetReduced(static_cast<int>(renderer.mDisplayWidth),
                                           static_cast<int>(renderer.mDisplayHeight));
        renderer.mSourceRect = Rect(0, 0, static_cast<int>(c.drawWidth), static_cast<int>(c.drawHeight));
        renderer.SetupDrawRect(c.stretch);
        EXPECT_EQ(renderer.mDestRect, c.dest)
            << c.drawWidth << " x " << c.drawHeight << " on " << c.desktopWidth << " x " << c.desktopHeight;
        EXPECT_EQ(renderer.mScaled, c.scaled);
        // The two flags agree in these cases because a picture that is moved away from the corner
        // is always scaled here as well.
        EXPECT_EQ(renderer.mOffsetOrScaled, c.scaled);
    }
}

// The desktop is 1920 x 1200 at 60 Hz throughout. The choice falls on its own size first, then on
// the widest mode of its 8 : 5 shape, then on the largest mode of any shape.
TEST(D3DInterfaceDisplay, FullScreenModeChoice) {
    auto mode = [](UINT w, UINT h, UINT hz) { return D3DDISPLAYMODE{w, h, hz, D3DFMT_X8R8G8B8}; };
    struct Case {
        std::vector<D3DDISPLAYMODE> modes;
        bool anyRefresh;
        bool found;
        UINT width, height;
    };
    // In the second case 2048 x 1536 is wider than 1680 x 1050, but it is 4 : 3 and must lose. In
    // the first, the desktop's size wins over a larger mode after it in the list.
    const Case cases[] = {
        // The desktop's own size is taken at once.
        {{mode(800, 600, 60), mode(1920, 1200, 60), mode(2560, 1600, 60)}, false, true, 1920, 1200},
        // Otherwise the widest mode of the desktop's aspect.
        {{mode(1280, 800, 60), mode(1680, 1050, 60), mode(1440, 900, 60), mode(2048, 1536, 60)},
         false,
         true,
         1680,
         1050},
        // Otherwise the largest mode.
        {{mode(1024, 768, 60), mode(1600, 1200, 60), mode(1280, 1024, 60)}, false, true, 1600, 1200},
        // Only modes at the desktop's refresh rate count...
        {{mode(1920, 1200, 75), mode(1280, 800, 60)}, false, true, 1280, 800},
        // ... unless the refresh rate is unknown.
        {{mode(1920, 1200, 75), mode(1280, 800, 60)}, true, true, 1920, 1200},
        {{mode(1920, 1200, 75)}, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        D3DDISPLAYMODE chosen{};
        EXPECT_EQ(D3DInterface::ChooseFullScreenMode(c.modes, 1920, 1200, 60, c.anyRefresh, &chosen),
                  c.found);
        // Without a match there is no mode to compare, and the zeros in that case are not used.
        if (c.found) {
            EXPECT_EQ(chosen.Width, c.width);
            EXPECT_EQ(chosen.Height, c.height);
        }
    }
}

// Divides the colours by alpha, with rounding: 0x40 at alpha 0x80 is 64 * 255 / 128 = 127.5 and
// becomes 0x80. Opaque pixels stay as they are, and alpha 0 gives 0, where a division would be by
// zero.
TEST(D3DInterfaceCursor, StraightAlphaForSystemCursors) {
    const std::uint32_t in[] = {0xFF102030u, 0x80400000u, 0x00000000u, 0x01010101u, 0x80808080u};
    std::uint32_t out[5];
    ToStraightAlpha(in, 5, out);
    EXPECT_EQ(out[0], 0xFF102030u);
    EXPECT_EQ(out[1], 0x80800000u);
    EXPECT_EQ(out[2], 0u);
    // The smallest alpha: 1 * 255 / 1 restores the full 255 in each channel.
    EXPECT_EQ(out[3], 0x01FFFFFFu);
    EXPECT_EQ(out[4], 0x80FFFFFFu);
}

// Adds to the shared renderer fixture a way to imitate desktops with different refresh rates.
class D3DInterfaceTest : public RendererFixture {
protected:
    // An adapter of the software device with the given desktop refresh rate.
    static std::vector<D3D9Adapter> AdapterAt(UINT refresh) {
        D3D9Adapter adapter = D3D9DefaultAdapter();
        adapter.currentMode.RefreshRate = refresh;
        // The mode list has to follow the current mode, since full screen considers only modes at
        // the desktop's refresh rate.
        for (D3DDISPLAYMODE& mode : adapter.modes)
            mode.RefreshRate = refresh;
        return {adapter};
    }
};

// A failing call leaves its name and the error text in the application's settings, where only the
// latest failure is kept.
TEST_F(D3DInterfaceTest, FailedCallsAreRecordedInTheSettings) {
    // Reads the setting again at each use, so every check sees what is stored at that moment.
    auto stored = [&] { return mApp->Setting("Test3D\\RuntimeError"); };
    EXPECT_FALSE(CheckD3DError("SetTexture", D3D_OK));
    // A successful call must not write anything.
    EXPECT_EQ(stored(), "");
    EXPECT_TRUE(CheckD3DError("GetBackBuffer", D3DERR_INVALIDCALL));
    EXPECT_EQ(stored(),
              "GetBackBuffer: The method call is invalid. For example, a method's parameter may have an "
              "invalid value.");
    // Every later failure overwrites it.
    EXPECT_TRUE(CheckD3DError("Clear Rect", static_cast<HRESULT>(0x8000FFFFu)));
    // A code without a text is stored in hexadecimal, and it replaces the earlier message instead
    // of being added to it.
    EXPECT_EQ(stored(), "Clear Rect: 8000ffff");
}

// Offers a smaller, an equal and a doubled mode, so that neither taking the first nor taking the
// largest would pass.
TEST_F(D3DInterfaceTest, FullScreenTakesTheDesktopsMode) {
    const UINT desktopWidth = static_cast<UINT>(GetSystemMetrics(SM_CXSCREEN));
    const UINT desktopHeight = static_cast<UINT>(GetSystemMetrics(SM_CYSCREEN));
    D3D9Adapter adapter = D3D9DefaultAdapter();
    adapter.currentMode = D3DDISPLAYMODE{desktopWidth, desktopHeight, 60, D3DFMT_X8R8G8B8};
    adapter.modes = {D3DDISPLAYMODE{640, 480, 60, D3DFMT_X8R8G8B8},
                     D3DDISPLAYMODE{desktopWidth, desktopHeight, 60, D3DFMT_X8R8G8B8},
                     D3DDISPLAYMODE{desktopWidth * 2, desktopHeight * 2, 60, D3DFMT_X8R8G8B8}};
    // Has to come before Init, which looks at the adapters to choose the mode.
    D3D9SetAdapters({adapter});
    // Built by hand instead of with StartRenderer, because this test needs full screen and
    // stretching.
    mRenderer = new D3DInterface(mApp);
    mApp->mRenderer = mRenderer;
    ASSERT_EQ(mRenderer->Init(nullptr, false, true), RESULT_OK);
    EXPECT_EQ(mRenderer->mDisplayWidth, desktopWidth);
    EXPECT_EQ(mRenderer->mDisplayHeight, desktopHeight);
    // Stretched to fill the display.
    EXPECT_EQ(mRenderer->mDestRect,
              Rect(0, 0, static_cast<int>(desktopWidth), static_cast<int>(desktopHeight)));
    EXPECT_TRUE(mRenderer->mScaled);
    EXPECT_TRUE(mRenderer->Present());
}

// Full screen where the system left the window smaller than the desktop, as an X server
// without a window manager does: the back buffer is the window's, and the picture is fitted
// into it, letterboxed, with the mouse mapped the same way.
TEST_F(D3DInterfaceTest, FullScreenFitsThePictureIntoTheWindowTheSystemGave) {
    // A class name can be registered only once per process. The static keeps the result, so
    // running the test repeatedly does not fail on a second registration.
    static const bool registered = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "FullScreenTestWindow";
        return RegisterClassA(&windowClass) != 0;
    }();
    ASSERT_TRUE(registered);
    const UINT desktopWidth = static_cast<UINT>(GetSystemMetrics(SM_CXSCREEN));
    const UINT desktopHeight = static_cast<UINT>(GetSystemMetrics(SM_CYSCREEN));
    D3D9Adapter adapter = D3D9DefaultAdapter();
    adapter.currentMode = D3DDISPLAYMODE{desktopWidth, desktopHeight, 60, D3DFMT_X8R8G8B8};
    adapter.modes = {adapter.currentMode};
    D3D9SetAdapters({adapter});
    // The window's own full-screen request, on the offscreen driver; the system keeps the
    // window at 640 x 400, smaller than the desktop and of other proportions than the picture.
    D3D9SetWindowResolver(nullptr);
    // Stands in for the system's answer about the window size. It must be in place before Init and
    // is taken away right after it, so that later windows report their real size.
    SetWindowSystemSizeQuery([](SDL_Window*, int* width, int* height) {
        *width = 640;
        *height = 400;
        return true;
    });
    // The size of the picture, set before the renderer is created. It is 16 : 9, while the window
    // is 8 : 5.
    mApp->mWidth = 1280;
    mApp->mHeight = 720;
    mWindow = CreateWindowExA(WS_EX_TOPMOST, "FullScreenTestWindow", "test", WS_POPUP | WS_VISIBLE, 0, 0, 640,
                              400, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(mWindow, nullptr);
    mRenderer = new D3DInterface(mApp);
    mApp->mRenderer = mRenderer;
    ASSERT_EQ(mRenderer->Init(mWindow, false, false), RESULT_OK);
    SetWindowSystemSizeQuery(nullptr);
    // The test shows something only if the desktop is wider than the window; otherwise the display
    // size below could have come from either.
    ASSERT_GT(desktopWidth, 640u);
    EXPECT_EQ(mRenderer->mDisplayWidth, 640u);
    EXPECT_EQ(mRenderer->mDisplayHeight, 400u);
    // 640 * 9 / 16 = 360 rows, centred in 400: (400 - 360) / 2 = 20 above and below.
    EXPECT_EQ(mRenderer->mDestRect, Rect(0, 20, 640, 360));
    // The mouse uses the same rectangle; otherwise clicks would be off by the height of the bar.
    EXPECT_EQ(mApp->mMouseDest, Rect(0, 20, 640, 360));

    // Drawn in picture coordinates. Fitting it into the 640 x 400 back buffer is left to Present.
    mRenderer->GetScreenImage()->FillRect(Rect(0, 0, 1280, 720), Color(0x20, 0x80, 0xC0), nullptr);
    ASSERT_TRUE(mRenderer->Present());
    IDirect3DSurface9* copy = nullptr;
    // The render target is not locked directly. Direct3D 9 copies it into a system memory surface,
    // which must have the same size and format.
    ASSERT_EQ(mRenderer->mDevice->CreateOffscreenPlainSurface(640, 400, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                              &copy, nullptr),
              D3D_OK);
    ASSERT_EQ(mRenderer->mDevice->GetRenderTargetData(mRenderer->mBackBufferImage->mSurface, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int y = 0; y < 400; ++y) {
        // Pitch is in bytes and may be more than 640 * 4, so each row is found by bytes before it
        // is read as pixels.
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch);
        // Rows 20 to 379 hold the picture and the bars are black. The top byte is masked off in
        // the comparison, as X8R8G8B8 gives it no meaning.
        const std::uint32_t expected = y >= 20 && y < 380 ? 0x2080C0u : 0u;
        for (int x = 0; x < 640; ++x)
            if ((row[x] & 0xFFFFFFu) != expected) {
                ADD_FAILURE() << x << ", " << y << ": " << std::hex << row[x];
                // Ends the outer loop too, so one wrong pixel is reported instead of thousands,
                // and the surface is still unlocked and released below.
                y = 400;
                break;
            }
    }
    copy->UnlockRect();
    copy->Release();
}

// A renderer that was only constructed must refuse to present and has no screen image to give out,
// instead of reaching for a device that does not exist.
TEST_F(D3DInterfaceTest, PresentNeedsAnInitialisedRenderer) {
    D3DInterface renderer(mApp);
    EXPECT_FALSE(renderer.Present());
    EXPECT_EQ(renderer.GetScreenImage(), nullptr);
}

TEST_F(D3DInterfaceTest, InitMakesTheScreenImagesAndPresents) {
    ASSERT_TRUE(StartRenderer());
    Image* screen = mRenderer->GetScreenImage();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->mWidth, kWidth);
    EXPECT_EQ(screen->mHeight, kHeight);
    EXPECT_TRUE(mRenderer->mReady);
    EXPECT_FALSE(mRenderer->mOffsetOrScaled);
    // Starting up has already presented one frame, so the explicit call below makes it two.
    EXPECT_EQ(Stats().presents, 1u);
    EXPECT_TRUE(mRenderer->Present());
    EXPECT_EQ(Stats().presents, 2u);
}

// Rates are held between 60 and 100, and a rate that had to be changed marks vertical sync as
// broken. The period is the whole number of milliseconds: 1000 / 60 gives 16 and 1000 / 75 gives
// 13.
TEST_F(D3DInterfaceTest, RefreshRateIsClampedAndMarksVerticalSyncBroken) {
    struct Case {
        UINT refresh;
        unsigned int rate;
        unsigned int period;
        bool broken;
    };
    for (const Case& c : {Case{59, 60, 16, true}, Case{120, 100, 10, true}, Case{75, 75, 13, false}}) {
        // The rate is read while the renderer starts, so the adapter is set first.
        D3D9SetAdapters(AdapterAt(c.refresh));
        ASSERT_TRUE(StartRenderer());
        EXPECT_EQ(mRenderer->mRefreshRate, c.rate) << c.refresh;
        EXPECT_EQ(mRenderer->mFramePeriod, c.period) << c.refresh;
        EXPECT_EQ(mApp->mVSyncBroken, c.broken) << c.refresh;
        // Each case needs a renderer of its own, as the adapter of the next one only counts at a
        // new start.
        StopRenderer();
    }
}

// Runs one renderer through one failing start after another. Each failure must leave nothing
// behind that would hinder the next Init, and the successful starts at the end show that.
TEST_F(D3DInterfaceTest, InitFailures) {
    ASSERT_TRUE(StartRenderer());
    StopRenderer();
    HWND window = CreateWindowExA(0, "RendererTestWindow", "", WS_POPUP, 0, 0, kWidth, kHeight, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    D3DInterface renderer(mApp);
    // The application points to a local object from here on, so the pointer has to be cleared
    // before the test returns.
    mApp->mRenderer = &renderer;

    D3D9Adapter noFormats = D3D9DefaultAdapter();
    noFormats.displayFormats.clear();
    D3D9SetAdapters({noFormats});
    EXPECT_EQ(renderer.Init(window, true, false), RESULT_INVALID_COLORDEPTH);
    // The failure comes after Direct3D was asked for its formats, so the object itself has to be
    // given up again.
    EXPECT_EQ(renderer.mD3D, nullptr);

    D3D9Adapter oneStage = D3D9DefaultAdapter();
    // Drawing needs more than one texture stage, so an adapter with a single one is turned down.
    oneStage.caps.MaxTextureBlendStages = 1;
    D3D9SetAdapters({oneStage});
    EXPECT_EQ(renderer.Init(window, true, false), RESULT_DIRECTX_CREATE_FAIL);
    EXPECT_EQ(renderer.GetScreenImage(), nullptr);
    EXPECT_FALSE(renderer.Present());

    // Surfaces of 16 bits but no A8R8G8B8 textures: nothing could be drawn, and that is a failure,
    // not a success without screen images.
    D3D9Adapter noTextures = D3D9DefaultAdapter();
    // The list replaces the default one, leaving 4 bits per channel as the only format for
    // resources.
    noTextures.resourceFormats = {D3DFMT_A4R4G4B4};
    D3D9SetAdapters({noTextures});
    EXPECT_EQ(renderer.Init(window, true, false), RESULT_INVALID_COLORDEPTH);
    EXPECT_EQ(renderer.GetScreenImage(), nullptr);
    // The device must be gone as well, not only the screen images.
    EXPECT_EQ(renderer.mDevice, nullptr);
    EXPECT_FALSE(renderer.Present());

    // A window without a client area (minimised) has nothing to draw into yet.
    D3D9SetAdapters({});
    HWND empty = CreateWindowExA(0, "RendererTestWindow", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                 nullptr);
    EXPECT_EQ(renderer.Init(empty, true, false), RESULT_DIRECTX_CREATE_FAIL);

    // A retry without Cleanup after a success releases what the first one made.
    ASSERT_EQ(renderer.Init(window, true, false), RESULT_OK);
    // The same window and renderer again, with the first device still alive.
    ASSERT_EQ(renderer.Init(window, true, false), RESULT_OK);
    EXPECT_TRUE(renderer.Present());
    mApp->mRenderer = nullptr;
    // The renderer lets go of its device before the window it presents into is destroyed.
    renderer.Release();
    DestroyWindow(empty);
    DestroyWindow(window);
}

// Starting again without Cleanup first gives the images up as Cleanup would: they keep their
// pixels and draw on the new device.
TEST_F(D3DInterfaceTest, InitAgainWithoutCleanupKeepsImagesDrawable) {
    ASSERT_TRUE(StartRenderer());
    Image* sprite = MakeImage(2, 2, 0xFF00FF00u);
    Image* drawn = MakeImage(2, 2, 0u);
    DrawState copy;
    copy.mDrawMode = kDrawModeCopy;
    // Puts the pixels of this image there by drawing, while those of sprite were supplied from
    // memory. Both kinds have to survive the new device.
    drawn->Blt(sprite, 0, 0, FRect(0, 0, 2, 2), Color::White, &copy);
    ASSERT_EQ(mRenderer->Init(mWindow, true, false), RESULT_OK);
    Image* target = MakeImage(2, 2, 0u);
    // Copy mode writes the source unchanged, so the target shows the sprite's own pixels or
    // reveals that they were lost.
    target->Blt(sprite, 0, 0, FRect(0, 0, 2, 2), Color::White, &copy);
    EXPECT_EQ(Pixels(target), std::vector<std::uint32_t>(4, 0xFF00FF00u));
    EXPECT_EQ(Pixels(drawn), std::vector<std::uint32_t>(4, 0xFF00FF00u));
}

// Goes through the order a caller has to keep after a loss: Present reports it by returning false,
// Cleanup gives up the device, and Init with the same window makes a new one.
TEST_F(D3DInterfaceTest, LostDeviceIsRecreated) {
    ASSERT_TRUE(StartRenderer());
    ASSERT_TRUE(D3D9LoseDevice(mRenderer->mDevice));
    EXPECT_FALSE(mRenderer->Present());
    mRenderer->Cleanup();
    EXPECT_FALSE(mRenderer->mReady);
    // Between Cleanup and Init there is no device, and Present must say so instead of failing
    // hard.
    EXPECT_FALSE(mRenderer->Present());
    ASSERT_EQ(mRenderer->Init(mWindow, true, false), RESULT_OK);
    EXPECT_TRUE(mRenderer->Present());
    // Drawing works on the new device.
    mRenderer->GetScreenImage()->FillRect(Rect(0, 0, 2, 2), Color(255, 0, 0), nullptr);
    EXPECT_EQ(ScreenPixels()[0], 0xFFFF0000u);
}

TEST_F(D3DInterfaceTest, ReleasingTheDeviceEmptiesTheScratchPool) {
    ASSERT_TRUE(StartRenderer());
    // Taking an image and giving it back at once leaves exactly one waiting in the pool.
    ReturnPooledImage(GetPooledImage(8, 8));
    ASSERT_EQ(PooledImageCount(), 1);
    mRenderer->Cleanup();
    // An image left in the pool would outlive the device it was made on and could be handed out
    // after the next Init.
    EXPECT_EQ(PooledImageCount(), 0);
}

TEST_F(D3DInterfaceTest, CaptureScreenCopiesTheScreenImage) {
    ASSERT_TRUE(StartRenderer());
    Image* screen = mRenderer->GetScreenImage();
    screen->Clear();
    // Four different numbers, so that a mix-up of position and size or of width and height would
    // show.
    screen->FillRect(Rect(3, 4, 5, 6), Color(10, 20, 30), nullptr);
    const std::vector<std::uint32_t> pixels = ScreenPixels();
    // Checked first, because the loops below index the whole picture.
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth * kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The rectangle starts at (3, 4) and is 5 x 6, so it covers x from 3 to 7 and y from 4
            // to 9.
            const bool inside = x >= 3 && x < 8 && y >= 4 && y < 10;
            ASSERT_EQ(pixels[static_cast<std::size_t>(y * kWidth + x)], inside ? 0xFF0A141Eu : 0u)
                << x << ", " << y;
        }
}

TEST_F(D3DInterfaceTest, NothingIsDrawnIntoTheScreenWhileMinimised) {
    ASSERT_TRUE(StartRenderer());
    Image* screen = mRenderer->GetScreenImage();
    screen->Clear();
    mApp->mMinimized = true;
    screen->FillRect(Rect(0, 0, 4, 4), Color(255, 255, 255), nullptr);
    // Restored before the capture, so that the check reads the screen in the normal state and
    // depends only on what the fill did.
    mApp->mMinimized = false;
    EXPECT_EQ(ScreenPixels()[0], 0u);
}

// The cursor is put on top of the back buffer during Present. The screen image has to stay without
// it, or the cursor would leave a trail when it moves.
TEST_F(D3DInterfaceTest, SoftwareCursorIsDrawnIntoThePresentedFrameOnly) {
    ASSERT_TRUE(StartRenderer());
    Image* screen = mRenderer->GetScreenImage();
    screen->Clear();
    Image* cursor = MakeImage(2, 2, 0xFFFFFFFFu);
    // The name has no entry in gCursorHotSpots, which makes this a cursor the renderer draws
    // itself.
    cursor->mName = "drawn_cursor";
    bool software = false;
    mRenderer->SetCursorPos(10, 10);
    EXPECT_TRUE(mRenderer->SetCursorImage(cursor, &software));
    EXPECT_TRUE(software);
    // Without a listed hot spot the middle of the image is used: half of the width of 2.
    EXPECT_EQ(mRenderer->mHotSpotX, 1);
    const std::uint64_t presents = Stats().presents;
    // The same image again changes nothing and presents nothing.
    EXPECT_TRUE(mRenderer->SetCursorImage(cursor, &software));
    EXPECT_EQ(Stats().presents, presents);

    EXPECT_TRUE(mRenderer->Present());
    // Present notes the position at which it drew the cursor.
    EXPECT_EQ(mRenderer->mLastCursorX, 10);
    // The screen image itself stays without the cursor; the back buffer has it at (9, 9).
    EXPECT_EQ(ScreenPixels()[static_cast<std::size_t>(9 * kWidth + 9)], 0u);
    IDirect3DSurface9* back = mRenderer->mBackBufferImage->mSurface;
    IDirect3DSurface9* copy = nullptr;
    // Same size and format as the back buffer, as GetRenderTargetData requires.
    ASSERT_EQ(mRenderer->mDevice->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_X8R8G8B8,
                                                              D3DPOOL_SYSTEMMEM, &copy, nullptr),
              D3D_OK);
    ASSERT_EQ(mRenderer->mDevice->GetRenderTargetData(back, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Steps through the rows by the pitch in bytes and drops the top byte, which has no meaning in
    // X8R8G8B8.
    auto pixel = [&](int x, int y) {
        return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(locked.pBits) +
                                                      y * locked.Pitch)[x] &
               0xFFFFFFu;
    };
    // Position 10 less the hot spot 1 is 9, so the 2 x 2 image covers 9 and 10 in both directions,
    // and 8 and 11 stay black.
    EXPECT_EQ(pixel(9, 9), 0xFFFFFFu);
    EXPECT_EQ(pixel(10, 10), 0xFFFFFFu);
    EXPECT_EQ(pixel(11, 11), 0u);
    EXPECT_EQ(pixel(8, 8), 0u);
    copy->UnlockRect();
    copy->Release();

    // A deleted cursor image is forgotten.
    mImages.erase(std::find(mImages.begin(), mImages.end(), cursor));
    delete cursor;
    // The renderer keeps a plain pointer to the image; had it not been cleared, the next Present
    // would draw from freed memory.
    EXPECT_EQ(mRenderer->mCursorImage, nullptr);
    EXPECT_TRUE(mRenderer->Present());
}

// A callback can draw the cursor instead of an image. Present calls it with the cursor position
// and a Graphics for the frame.
TEST_F(D3DInterfaceTest, ACursorDrawerDrawsAtTheCursor) {
    ASSERT_TRUE(StartRenderer());
    mRenderer->GetScreenImage()->Clear();
    // Red, while the drawer paints green, so the pixels show which of the two was drawn.
    Image* cursor = MakeImage(8, 8, 0xFFFF0000u);
    bool software = false;
    mRenderer->SetCursorImage(cursor, &software);
    ASSERT_TRUE(software);
    mRenderer->SetCursorPos(20, 30);
    // Paints 3 x 3 pixels around the position: at (20, 30) that is x from 19 to 21 and y from 29
    // to 31.
    mRenderer->SetCursorDrawer([](Graphics* g, int x, int y) {
        DrawState normal;
        g->mDestination->FillRect(Rect(x - 1, y - 1, 3, 3), Color(0, 255, 0), &normal);
    });
    EXPECT_EQ(mRenderer->mCursorImage, nullptr); // the drawer takes the image's place
    EXPECT_TRUE(mRenderer->mSoftwareCursor);
    ASSERT_TRUE(mRenderer->Present());
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(mRenderer->mDevice->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_X8R8G8B8,
                                                              D3DPOOL_SYSTEMMEM, &copy, nullptr),
              D3D_OK);
    ASSERT_EQ(mRenderer->mDevice->GetRenderTargetData(mRenderer->mBackBufferImage->mSurface, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    auto pixel = [&](int x, int y) {
        return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(locked.pBits) +
                                                      y * locked.Pitch)[x] &
               0xFFFFFFu;
    };
    EXPECT_EQ(pixel(19, 29), 0x00FF00u);
    EXPECT_EQ(pixel(21, 31), 0x00FF00u);
    // One pixel to the right of the drawer's square. The 8 x 8 image would have reached it, so
    // black also means that the image was not drawn.
    EXPECT_EQ(pixel(22, 31), 0u);
    copy->UnlockRect();
    copy->Release();
    mRenderer->SetCursorDrawer(nullptr);
    // The image was dropped when the drawer was set, so nothing is left for the renderer to draw.
    EXPECT_FALSE(mRenderer->mSoftwareCursor);
}

// An image whose name has an entry in gCursorHotSpots is turned into a system cursor, which the
// renderer keeps for later use and no longer draws itself.
TEST_F(D3DInterfaceTest, ListedCursorImagesBecomeSystemCursors) {
    ASSERT_TRUE(StartRenderer());
    // Premultiplied half-transparent red, with a blue top row.
    std::vector<std::uint32_t> pixels(64, 0x80FF0000u);
    // The first 8 of the 64 pixels are the top row. It differs from the rest so that a picture
    // turned upside down would be noticed.
    std::fill(pixels.begin(), pixels.begin() + 8, 0xFF0000FFu);
    Image* cursor = MakeImage(8, 8, pixels);
    cursor->mName = "system_cursor";
    // Must be entered before the image is set, since SetCursorImage decides by this list. Two
    // different numbers show whether x and y are swapped.
    gCursorHotSpots["system_cursor"] = POINT{2, 3};
    // Starts as true, so the false below must have been written by the call.
    bool software = true;
    EXPECT_FALSE(mRenderer->SetCursorImage(cursor, &software));
    EXPECT_FALSE(software);
    EXPECT_EQ(mRenderer->mHotSpotX, 2);
    EXPECT_EQ(mRenderer->mHotSpotY, 3);
    // The cache is keyed by the image's address, one system cursor for each image.
    ASSERT_EQ(mRenderer->mCursorCache.count(cursor), 1u);
    // The system cursor stands upright, in straight alpha, with the hot spot.
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> shown;
    POINT hotSpot{};
    ASSERT_TRUE(GetColorCursorForTesting(mRenderer->mCursorCache[cursor], &width, &height, &shown, &hotSpot));
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 8);
    EXPECT_EQ(hotSpot.x, 2);
    EXPECT_EQ(hotSpot.y, 3);
    std::vector<std::uint32_t> expected(64, 0x80FF0000u);
    // The blue row has to be the first one again; in a bitmap stored bottom-up it would come last.
    std::fill(expected.begin(), expected.begin() + 8, 0xFF0000FFu);
    EXPECT_EQ(shown, expected);
    // The cache entry goes with the image.
    mImages.erase(std::find(mImages.begin(), mImages.end(), cursor));
    delete cursor;
    // A new image could get the same address, and an entry left behind would then give it the old
    // picture.
    EXPECT_TRUE(mRenderer->mCursorCache.empty());
    // The list is global, so the entry is removed to keep it out of other tests.
    gCursorHotSpots.clear();

    // After a re-creation the renderer draws the cursor until another image is set.
    mRenderer->Cleanup();
    ASSERT_EQ(mRenderer->Init(mWindow, true, false), RESULT_OK);
    EXPECT_TRUE(mRenderer->mSoftwareCursor);
    // Neither image nor widget: nothing to draw, and presenting still works.
    EXPECT_TRUE(mRenderer->Present());
}
