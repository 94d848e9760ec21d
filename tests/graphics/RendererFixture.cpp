/*
 * Gives each test a fresh application host and, on request, a renderer on a window of its own.
 * SetUp resets the adapters and the window lookup and makes the host; StartRenderer adds the
 * window and the renderer, and MakeImage records what it creates. TearDown then goes backwards
 * through images, renderer, window and host, and resets the adapters and the lookup so that the
 * next test inherits nothing.
 */
#include "tests/graphics/RendererFixture.h"

#include "platform/win32/WinUser.h"

namespace {

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// The class is registered on the first call, since registering the same name twice in a process
// fails. Later calls reuse the result.
const char* WindowClassName() {
    static const bool registered = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = TestWindowProc;
        windowClass.lpszClassName = "RendererTestWindow";
        return RegisterClassA(&windowClass) != 0;
    }();
    return registered ? "RendererTestWindow" : "";
}

SDL_Window* NoWindow(HWND) {
    return nullptr;
}

} // namespace

// Does not start the renderer, so a test can set its own adapters first.
void RendererFixture::SetUp() {
    D3D9SetAdapters({});
    // Frames go to memory: nothing to show them in, and no presenter to start for every test.
    D3D9SetWindowResolver(NoWindow);
    mApp = new FakeGraphicsHost();
    mApp->mWidth = kWidth;
    mApp->mHeight = kHeight;
}

void RendererFixture::TearDown() {
    for (Image* image : mImages)
        delete image;
    mImages.clear();
    StopRenderer();
    delete mApp;
    mApp = nullptr;
    D3D9SetAdapters({});
    D3D9SetWindowResolver(nullptr);
}

// WS_POPUP has no frame, so the window's size is also its client size. The host learns of the
// renderer before Init runs. If Init fails, both pointers stay set and StopRenderer cleans up as
// usual.
bool RendererFixture::StartRenderer(int clientWidth, int clientHeight) {
    mWindow = CreateWindowExA(0, WindowClassName(), "test", WS_POPUP, 0, 0, clientWidth, clientHeight,
                              nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(mWindow, nullptr);
    mRenderer = new D3DInterface(mApp);
    mApp->mRenderer = mRenderer;
    const int result = mRenderer->Init(mWindow, true, false);
    EXPECT_EQ(result, RESULT_OK) << GetD3DResultName(result);
    return result == RESULT_OK;
}

// Resets what it releases, so a test may call it itself and TearDown can call it again.
void RendererFixture::StopRenderer() {
    if (mRenderer) {
        mApp->mRenderer = nullptr;
        delete mRenderer;
        mRenderer = nullptr;
    }
    // The window goes last because the renderer was initialised on it.
    if (mWindow) DestroyWindow(mWindow);
    mWindow = nullptr;
}

Image* RendererFixture::MakeImage(int width, int height, std::uint32_t color, bool premultiply) {
    return MakeImage(width, height,
                     std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), color),
                     premultiply);
}

Image* RendererFixture::MakeImage(int width, int height, const std::vector<std::uint32_t>& pixels,
                                  bool premultiply) {
    Image* image = new Image(false);
    // SetBits takes the height before the width, the other way round from MakeImage.
    image->SetBits(height, width, pixels.data(), premultiply);
    mImages.push_back(image);
    return image;
}

std::vector<std::uint32_t> RendererFixture::Pixels(Image* image) {
    const std::uint32_t* bits = image->GetBits();
    // An image without bits gives an empty vector, which fails the size check in ExpectPixels.
    if (!bits) return {};
    return std::vector<std::uint32_t>(bits, bits + static_cast<std::size_t>(image->mWidth * image->mHeight));
}

std::vector<std::uint32_t> RendererFixture::ScreenPixels() {
    Image* copy = mRenderer->CaptureScreen();
    std::vector<std::uint32_t> pixels = Pixels(copy);
    // The captured copy belongs to the caller and is not in mImages, so it is deleted here.
    delete copy;
    return pixels;
}

void RendererFixture::ExpectPixels(const std::vector<std::uint32_t>& pixels,
                                   const std::function<std::uint32_t(int x, int y)>& expected) {
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t want = expected(x, y);
            const std::uint32_t got = pixels[static_cast<size_t>(y * kWidth + x)];
            // Mismatches past the fifth are still counted, without a message of their own.
            if (got != want && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " instead of "
                              << want;
        }
    }
    EXPECT_EQ(wrong, 0);
}

D3D9DeviceStats RendererFixture::Stats() {
    D3D9DeviceStats stats;
    if (mRenderer && mRenderer->mDevice) D3D9GetDeviceStats(mRenderer->mDevice, &stats);
    return stats;
}
