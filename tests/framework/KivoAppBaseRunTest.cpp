// The application started headless with its real window and renderer: screen modes and the
// renderer's start failures, input through the window's own events, cursors, screenshots,
// the image dump, the video statistics and the overlay.

#include "base/Utilities.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "graphics/D3DInterface.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ImageFiles.h"
#include "graphics/SysFont.h"
#include "platform/d3d9/D3D9Control.h"
#include "platform/win32/LooseFile.h"
#include "platform/win32/WinUser.h"
#include "tests/framework/ScreenTestSupport.h"
#include "tests/framework/WidgetTestSupport.h"
#include "tests/support/TestEnv.h"

#include <SDL2/SDL.h>
#include <climits>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Hands the given results to the renderer starts in turn; the real one once they run out.
class RendererResults {
public:
    explicit RendererResults(std::deque<int> results) : mResults(std::move(results)) {
        KivoAppBase::SetRendererResultForTesting([this](int real) {
            ++mStarts;
            if (mResults.empty()) return real;
            const int result = mResults.front();
            mResults.pop_front();
            return result;
        });
    }
    ~RendererResults() { KivoAppBase::SetRendererResultForTesting(nullptr); }
    RendererResults(const RendererResults&) = delete;
    RendererResults& operator=(const RendererResults&) = delete;

    std::deque<int> mResults;
    int mStarts = 0;
};

void Send(KivoAppBase& app, UINT message, WPARAM wParam, LPARAM lParam = 0) {
    app.WindowProc(app.mMainWindow, message, wParam, lParam);
    while (app.ProcessDeferredMessages()) {
    }
}

void AltEnter(KivoAppBase& app) {
    app.mWidgetManager->mKeyDown[VK_MENU] = true;
    Send(app, WM_SYSKEYDOWN, VK_RETURN);
}

bool HasCaption(HWND window) {
    return (GetWindowLongPtrA(window, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
}

} // namespace

TEST(ScreenModes, AltEnterSwitchesAndBackWithTheRendererRecreated) {
    HeadlessApp app;
    app.Init();
    D3DInterface* renderer = app.mRenderer;
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(app.mWindowIsWindowed);
    EXPECT_TRUE(HasCaption(app.mMainWindow));
    EXPECT_EQ(app.mRendererStarts, 1);
    EXPECT_EQ(app.mWidgetManager->mScreenImage, renderer->GetScreenImage());

    AltEnter(app);
    EXPECT_FALSE(app.mWindowed);
    EXPECT_FALSE(app.mWindowIsWindowed);
    EXPECT_FALSE(HasCaption(app.mMainWindow));
    EXPECT_TRUE(GetWindowLongPtrA(app.mMainWindow, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(app.mRenderer, renderer); // the same renderer, started again on the new window
    EXPECT_EQ(app.mRendererStarts, 2);
    EXPECT_TRUE(renderer->mReady);
    EXPECT_FALSE(renderer->mWindowed);
    EXPECT_EQ(renderer->mWindow, app.mMainWindow);
    EXPECT_NE(renderer->GetScreenImage(), nullptr);
    EXPECT_EQ(app.mWidgetManager->mScreenImage, renderer->GetScreenImage());
    EXPECT_FALSE(app.mWidgetManager->mKeyDown[VK_MENU]);

    AltEnter(app);
    EXPECT_TRUE(app.mWindowed);
    EXPECT_TRUE(app.mWindowIsWindowed);
    EXPECT_TRUE(HasCaption(app.mMainWindow));
    EXPECT_EQ(app.mRendererStarts, 3);
    EXPECT_TRUE(renderer->mReady);
    EXPECT_TRUE(renderer->mWindowed);
    EXPECT_EQ(renderer->mWindow, app.mMainWindow);
    EXPECT_EQ(app.mWidgetManager->mScreenImage, renderer->GetScreenImage());

    // Where the window went: centred at 38.2 % of the work area's free height.
    RECT work, outer;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(app.mMainWindow, &outer);
    const POINT at =
        KivoAppBase::PlaceWindow(work, outer.right - outer.left, outer.bottom - outer.top, -1, -1);
    EXPECT_EQ(outer.left, at.x);
    EXPECT_EQ(outer.top, at.y);
}

// Full screen covers the desktop as it is, with the renderer's own scaling: the display
// mode is never changed.
TEST(ScreenModes, FullScreenIsTheDesktopsOwn) {
    HeadlessApp app;
    app.mWindowed = false;
    app.Init();
    ASSERT_FALSE(app.mWindowIsWindowed);
    SDL_DisplayMode before{};
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &before), 0);
    ASSERT_TRUE(app.mRenderer->Present());
    SDL_Window* window = GetSdlWindow(app.mMainWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_DisplayMode after{};
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &after), 0);
    EXPECT_EQ(after.w, before.w);
    EXPECT_EQ(after.h, before.h);

    // The middle of the picture on the display is the middle of the game.
    const Rect dest = app.mRenderer->mDestRect;
    SDL_Event e{};
    e.motion.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(window);
    e.motion.x = dest.x + dest.width / 2;
    e.motion.y = dest.y + dest.height / 2;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    for (int step = 0; step < 1000 && !app.mWidgetManager->mMouseInWindow; ++step) {
        bool updated = false;
        app.UpdateAppStep(&updated);
    }
    EXPECT_EQ(app.mWidgetManager->mLastMouseX, 320);
    EXPECT_EQ(app.mWidgetManager->mLastMouseY, 180);
}

// In full screen a back buffer of a smaller mode is fitted into a window the desktop's size:
// the timer's mouse-leave check takes the picture's size, so a cursor beside it has left
// the game. Windowed, the picture is the client area.
TEST(ScreenModes, TheMouseLeavesTheGameAtThePicturesEdge) {
    D3D9Adapter adapter = D3D9DefaultAdapter();
    adapter.modes = {D3DDISPLAYMODE{640, 360, 60, D3DFMT_X8R8G8B8}};
    D3D9SetAdapters({adapter});
    for (bool windowed : {false, true}) {
        SCOPED_TRACE(windowed ? "windowed" : "full screen");
        HeadlessApp app;
        app.mWindowed = windowed;
        app.Init();
        ASSERT_EQ(app.mWindowIsWindowed, windowed);
        ASSERT_TRUE(app.mRenderer->Present());
        RECT client{};
        ASSERT_TRUE(GetClientRect(app.mMainWindow, &client));
        if (!windowed) {
            ASSERT_GT(client.right, 640); // the desktop's size
        }
        POINT origin{0, 0};
        ClientToScreen(app.mMainWindow, &origin);
        const RECT area = app.GameScreenRect(app.mMainWindow);
        EXPECT_EQ(area.left, origin.x);
        EXPECT_EQ(area.top, origin.y);
        EXPECT_EQ(area.right, origin.x + 640);
        EXPECT_EQ(area.bottom, origin.y + 360);
    }
    D3D9SetAdapters({});
}

// Maximising the window means full screen.
TEST(ScreenModes, MaximisingSwitchesToFullScreen) {
    HeadlessApp app;
    app.Init();
    ASSERT_TRUE(app.mWindowIsWindowed);
    Send(app, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(640, 360));
    EXPECT_FALSE(app.mWindowed);
    EXPECT_FALSE(app.mWindowIsWindowed);
    EXPECT_EQ(app.mRendererStarts, 2);
    EXPECT_FALSE(app.mRenderer->mWindowed);
}

TEST(ScreenModes, LostDeviceIsRecreatedOnlyOnceTheWindowIsRestored) {
    HeadlessApp app;
    app.Init();
    ASSERT_NE(app.mRenderer, nullptr);
    ASSERT_EQ(app.mRendererStarts, 1);
    app.mInMainLoop = true;

    app.mMinimized = true;
    ASSERT_TRUE(D3D9LoseDevice(app.mRenderer->mDevice));
    app.Redraw();
    EXPECT_TRUE(KivoAppBase::sDeviceLost);
    app.Redraw();
    EXPECT_EQ(app.mRendererStarts, 1); // nothing to show while minimised

    app.mMinimized = false;
    app.mActive = true;
    app.Redraw();
    EXPECT_EQ(app.mRendererStarts, 2);
    EXPECT_TRUE(app.mRenderer->mReady);
    EXPECT_EQ(app.mWidgetManager->mScreenImage, app.mRenderer->GetScreenImage());
    EXPECT_TRUE(app.mWidgetManager->mDirty);
    app.Redraw(); // the new device presents, and the loss is over
    EXPECT_FALSE(KivoAppBase::sDeviceLost);
    EXPECT_EQ(app.mRendererStarts, 2);
}

TEST(ScreenModes, RefusedFullScreenFallsBackToWindowedForGood) {
    for (int code : {4, 5}) {
        RendererResults results({code});
        HeadlessApp app;
        app.mWindowed = false;
        app.Init();
        EXPECT_EQ(results.mStarts, 2) << code;
        EXPECT_TRUE(app.mColorDepthFailure);
        EXPECT_TRUE(app.mWindowed);
        EXPECT_TRUE(app.mWindowIsWindowed);
        EXPECT_TRUE(app.mRenderer->mWindowed);
        AltEnter(app); // full screen cannot work: Alt+Enter stays windowed
        EXPECT_TRUE(app.mWindowIsWindowed);
        EXPECT_EQ(results.mStarts, 2);
    }
}

TEST(ScreenModes, DesktopColourDepthForcesFullScreen) {
    RendererResults results({6});
    HeadlessApp app;
    app.Init();
    EXPECT_EQ(results.mStarts, 2);
    EXPECT_TRUE(app.mForcedFullScreen);
    EXPECT_FALSE(app.mWindowIsWindowed);
    EXPECT_FALSE(app.mRenderer->mWindowed);
    app.SwitchScreenMode(true); // windowed requests are refused from now on
    EXPECT_FALSE(app.mWindowIsWindowed);
    EXPECT_EQ(results.mStarts, 2);
}

TEST(ScreenModesDeathTest, EveryOtherStartFailureIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        bool mWindowed;
        bool mForced;
        bool mColorDepthFailure;
        std::deque<int> mResults;
        const char* mMessage;
    } cases[] = {
        {true, false, false, {1}, "FATAL ERROR: Failed to initialize Direct3D: RESULT_FAIL "},
        {true, false, false, {2}, "FATAL ERROR: Failed to initialize Direct3D: RESULT_DIRECTX_CREATE_FAIL "},
        {true, false, false, {3}, "FATAL ERROR: Failed to initialize Direct3D: RESULT_SURFACE_FAIL "},
        {true, false, false, {4}, "FATAL ERROR: Failed to initialize Direct3D: RESULT_EXCLUSIVE_FAIL "},
        {true, false, false, {5}, "FATAL ERROR: Failed to initialize Direct3D: RESULT_DISPCHANGE_FAIL "},
        {true, false, true, {6}, "FATAL ERROR: Please set your desktop color depth to 16 bit."},
        {false, false, false, {1}, "FATAL ERROR: Failed to initialize Direct3D: RESULT_FAIL "},
        {false, false, false, {2}, "FATAL ERROR: Failed to initialize Direct3D: RESULT_DIRECTX_CREATE_FAIL "},
        {false, false, false, {3}, "FATAL ERROR: Failed to initialize Direct3D: RESULT_SURFACE_FAIL "},
        {false, false, false, {6}, "FATAL ERROR: Failed to initialize Direct3D: RESULT_INVALID_COLORDEPTH "},
        // Full screen forced (the logical screen does not fit, or a screen saver): no
        // windowed mode to fall back to.
        {false, true, false, {4}, "FATAL ERROR: Failed to initialize Direct3D: RESULT_EXCLUSIVE_FAIL "},
        {false, true, false, {5}, "FATAL ERROR: Failed to initialize Direct3D: RESULT_DISPCHANGE_FAIL "},
        // The colour depth forces full screen, which is then refused.
        {true, false, false, {6, 4}, "FATAL ERROR: Failed to initialize Direct3D: RESULT_EXCLUSIVE_FAIL "},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                RendererResults results(c.mResults);
                HeadlessApp app;
                app.mColorDepthFailure = c.mColorDepthFailure;
                if (c.mForced) app.mWidth = 4000; // wider than any desktop: full screen is forced
                app.mWindowed = c.mWindowed;
                app.Init();
                std::_Exit(0);
            },
            testing::ExitedWithCode(1), c.mMessage)
            << c.mResults.front();
    }
}

namespace {

// The application running, with one recording widget at (100, 80) size 200 x 100 in game
// coordinates, and a window that shows the game at half its size.
class InputFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mApp.Init();
        mWindowId = SDL_GetWindowID(GetSdlWindow(mApp.mMainWindow));
        ASSERT_NE(mWindowId, 0u);
        mApp.mWidgetManager->SetMouseScaling(Rect(0, 0, 640, 360), Rect(0, 0, 320, 180));
        mWidget = new RecWidget(&mLog, "w");
        mWidget->Resize(100, 80, 200, 100);
        mWidget->mWantsFocus = true;
        mApp.mWidgetManager->AddWidget(mWidget);
        Window(SDL_WINDOWEVENT_FOCUS_GAINED);
        Run();
        mLog.Take();
    }

    // Loop steps until a message step has taken in what was pushed and every deferred
    // message is handled.
    void Run() {
        bool pumped = false;
        for (int step = 0; step < 1000; ++step) {
            if (mApp.mLoopState == 0 || mApp.mLoopState == 3) pumped = true;
            bool updated = false;
            mApp.UpdateAppStep(&updated);
            if (pumped && mApp.mLoopState != 0 && mApp.mMessageQueue.empty()) break;
        }
    }
    // What the widget saw apart from the update and draw walks.
    std::vector<std::string> Input() {
        std::vector<std::string> lines;
        for (const std::string& line : mLog.Take())
            if (line != "w Update" && line != "w Smooth" && line != "w Draw") lines.push_back(line);
        return lines;
    }
    void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
    void Window(SDL_WindowEventID what) {
        SDL_Event e{};
        e.window.type = SDL_WINDOWEVENT;
        e.window.windowID = mWindowId;
        e.window.event = static_cast<Uint8>(what);
        Push(e);
    }
    void Motion(int x, int y) {
        SDL_Event e{};
        e.motion.type = SDL_MOUSEMOTION;
        e.motion.windowID = mWindowId;
        e.motion.x = x;
        e.motion.y = y;
        Push(e);
    }
    void Button(Uint32 type, Uint8 button, int x, int y) {
        SDL_Event e{};
        e.button.type = type;
        e.button.windowID = mWindowId;
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        Push(e);
    }
    void Wheel(int notches) {
        SDL_Event e{};
        e.wheel.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = mWindowId;
        e.wheel.y = notches;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        Push(e);
    }
    void Key(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym) {
        SDL_Event e{};
        e.key.type = type;
        e.key.windowID = mWindowId;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = sym;
        Push(e);
    }
    void Text(const char* text) {
        SDL_Event e{};
        e.text.type = SDL_TEXTINPUT;
        e.text.windowID = mWindowId;
        std::snprintf(e.text.text, sizeof(e.text.text), "%s", text);
        Push(e);
    }

    EventLog mLog;
    HeadlessApp mApp;
    Uint32 mWindowId = 0;
    RecWidget* mWidget = nullptr;
};

} // namespace

TEST_F(InputFixture, WindowEventsReachTheWidgetInGameCoordinates) {
    Motion(60, 50); // game (120, 100): the widget's (20, 20)
    Run();
    EXPECT_EQ(Input(), (std::vector<std::string>{"w Enter", "w Move 20,20"}));

    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 60, 50);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 70, 55); // right while the left is held
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 70, 55);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 70, 55);
    Wheel(-2);
    Run();
    // Moves while the button is captured are drags; the focus came with the press.
    EXPECT_EQ(Input(), (std::vector<std::string>{"w GotFocus", "w Down 20,20 b0 c1", "w Drag 40,30",
                                                 "w Down 40,30 b1 c1", "w Drag 40,30", "w Up 40,30 b1 c1",
                                                 "w Drag 40,30", "w Up 40,30 b0 c1", "w Wheel -2"}));

    Key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);
    Text("a");
    Key(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a);
    Run();
    EXPECT_EQ(Input(), (std::vector<std::string>{"w KeyDown 65", "w Char a", "w KeyUp 65"}));

    // Losing the focus releases the keys still held.
    Key(SDL_KEYDOWN, SDL_SCANCODE_B, SDLK_b);
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Run();
    EXPECT_EQ(Input(), (std::vector<std::string>{"w KeyDown 66", "w KeyUp 66", "w LostFocus"}));
    EXPECT_FALSE(mApp.mFocused);
}

TEST_F(InputFixture, CustomCursorImageGoesToTheRenderer) {
    Motion(60, 50); // the mouse is in the window now
    Run();
    Image cursor;
    cursor.Create(8, 8);
    cursor.Clear();
    mApp.mForceDraw = false;
    mApp.SetCursorImage(12, &cursor);
    mApp.SetCursor(12);
    EXPECT_EQ(mApp.mRenderer->mCursorImage, &cursor);
    EXPECT_TRUE(mApp.mRenderer->mSoftwareCursor); // no hot spot configured: drawn each frame
    EXPECT_TRUE(mApp.mForceDraw);
    mApp.SetCursor(3);
    EXPECT_EQ(mApp.mRenderer->mCursorImage, nullptr);
    mApp.SetCursorImage(12, nullptr);
}

TEST_F(InputFixture, CursorThreadHandsThePositionToTheRenderer) {
    mApp.StartCursorThread();
    EXPECT_TRUE(mApp.mCursorThreadRunning);
    Motion(60, 50);
    Run();
    D3DInterface* renderer = mApp.mRenderer;
    for (int i = 0; i < 500 && !(renderer->mCursorX == 60 && renderer->mCursorY == 50); ++i)
        SDL_Delay(10);
    EXPECT_EQ(renderer->mCursorX, 60); // client coordinates of the window
    EXPECT_EQ(renderer->mCursorY, 50);
    mApp.Shutdown(); // waits for the thread
    EXPECT_FALSE(mApp.mCursorThreadRunning);
}

namespace {

// The screen image filled with one colour, as a frame would leave it.
void FillScreen(KivoAppBase& app, const Color& color) {
    Image* screen = app.mRenderer->GetScreenImage();
    screen->FillRect(Rect(0, 0, screen->mWidth, screen->mHeight), color, nullptr);
}

} // namespace

TEST(DebugServices, ScreenshotsAreNumberedPngFiles) {
    const std::string folder = MakeTestFolder("screenshots");
    InFolder inside(folder);
    ASSERT_TRUE(WriteTestFile(folder + "/_screenshots/image7.png", "not a picture"));
    HeadlessApp app;
    app.Init();
    FillScreen(app, Color(10, 200, 30));
    app.TakeScreenshot();
    FillScreen(app, Color(255, 255, 255));
    app.TakeScreenshot();

    std::unique_ptr<ImageData> first = ReadPngImage(folder + "/_screenshots/image8.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Width(), 640);
    EXPECT_EQ(first->Height(), 360);
    EXPECT_EQ(first->Bits()[0], 0xFF0AC81Eu);
    EXPECT_EQ(first->Bits()[640 * 360 - 1], 0xFF0AC81Eu);
    std::unique_ptr<ImageData> second = ReadPngImage(folder + "/_screenshots/image9.png");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Bits()[1000], 0xFFFFFFFFu);
}

TEST(DebugServices, DumpWritesThePageTheImagesAndOpensIt) {
    FakeOpener opener;
    HeadlessApp app;
    app.Init();
    const std::uint32_t pixels[6] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF00FF00};
    Image small;
    small.mName = "two-by-three";
    small.SetBits(3, 2, pixels, true);

    app.DumpImages();
    const std::string dump = GetDataFolderOverride() + "_dump\\";
    const std::string page = ReadTestFile(LooseFile::Resolve(dump + "imagelist.html"));
    ASSERT_EQ(page.rfind("<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>", 0), 0u);
    const size_t row = page.find("<TD>two-by-three</TD>");
    ASSERT_NE(row, std::string::npos);
    const size_t link = page.rfind("<TD><A HREF=img", row);
    ASSERT_NE(link, std::string::npos);
    const std::string index = page.substr(link + 15, 4);
    EXPECT_NE(page.find("<TD ALIGN=RIGHT>2 x 3<BR>24 bytes</TD>\n<TD>mBits<BR>24</TD>", link),
              std::string::npos);

    std::unique_ptr<ImageData> full = ReadPngImage(LooseFile::Resolve(dump + "img" + index + ".png"));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(std::vector<std::uint32_t>(full->Bits(), full->Bits() + 6),
              std::vector<std::uint32_t>(pixels, pixels + 6));
    std::unique_ptr<ImageData> thumb = ReadJpegImage(LooseFile::Resolve(dump + "thumb" + index + ".jpg"));
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->Width(), 64);
    EXPECT_EQ(thumb->Height(), 64);

    EXPECT_NE(opener.Calls(1).find("/_dump/imagelist.html\n"), std::string::npos);
}

TEST(DebugServices, VideoStatsAndOverlay) {
    HeadlessApp app;
    app.Init();
    testing::internal::CaptureStderr();
    app.ShowVideoStats();
    const std::string box = testing::internal::GetCapturedStderr();
    EXPECT_EQ(box.rfind("Video Stats: Num Images: ", 0), 0u) << box;
    EXPECT_NE(box.find("Surface A8R8G8B8: "), std::string::npos);

    // The overlay box sits 10 pixels from the right and bottom edges.
    FillScreen(app, Color(255, 255, 255));
    app.mDebugKeys = true;
    auto drawFrame = [&app] {
        KivoAppBase::sLastIdleCheckTick = timeGetTime(); // no idle check in this draw
        app.mForceDraw = true;
        app.mWidgetManager->mDirty = false; // a tree draw would clear the screen first
        app.mLastDrawTick = timeGetTime();
        EXPECT_TRUE(app.DrawIfDirty());
        return std::unique_ptr<Image>(app.mRenderer->CaptureScreen());
    };
    app.DebugKeyDown(VK_F3);
    std::unique_ptr<Image> shot = drawFrame();
    const std::uint32_t* bits = shot->GetBits();
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[(360 - 11) * 640 + (640 - 11)], 0xFF000000u);
    EXPECT_EQ(bits[(360 - 11) * 640 + (640 - 60)], 0xFF000000u);
    EXPECT_EQ(bits[(360 - 11) * 640 + (640 - 61)], 0xFFFFFFFFu);
    EXPECT_EQ(bits[(360 - 10) * 640 + (640 - 11)], 0xFFFFFFFFu);
    EXPECT_EQ(bits[(360 - 9) * 640 + (640 - 9)], 0xFFFFFFFFu);

    // The box holds the text in white on black, in "Tahoma" at size 8, from x = 2 with the top
    // of the line one pixel down: the frame rate (0 right after switching on), then with Shift
    // the mouse position.
    SysFont font(&app, "Tahoma", 8);
    const int width = 50, height = font.GetHeight() + 4;
    auto expectBox = [&](const Image* screen, const std::string& text) {
        Image expected;
        expected.Create(width, height);
        expected.FillRect(Rect(0, 0, width, height), Color(0, 0, 0), nullptr);
        Graphics g(&expected);
        g.SetFont(&font);
        g.SetColor(Color::White);
        g.DrawString(text, 2, font.GetAscent());
        const std::uint32_t* want = expected.GetBits();
        const std::uint32_t* got = const_cast<Image*>(screen)->GetBits();
        ASSERT_NE(want, nullptr);
        int lit = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint32_t pixel = got[(360 - 10 - height + y) * 640 + (640 - 10 - width + x)];
                ASSERT_EQ(pixel, want[y * width + x]) << text << " at " << x << "," << y;
                if (pixel != 0xFF000000u) {
                    ++lit;
                    EXPECT_TRUE(x >= 2 && y >= 1) << x << "," << y;
                }
            }
        EXPECT_GT(lit, 20) << text;
    };
    expectBox(shot.get(), "FPS: 0");
    app.mWidgetManager->mLastMouseX = 123;
    app.mWidgetManager->mLastMouseY = 45;
    app.mWidgetManager->mKeyDown[VK_SHIFT] = true;
    app.DebugKeyDown(VK_F3);
    app.mWidgetManager->mKeyDown[VK_SHIFT] = false;
    ASSERT_EQ(app.mOverlayMode, 1);
    shot = drawFrame();
    expectBox(shot.get(), "123,45");
}
