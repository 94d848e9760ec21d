// The renderer's cost per frame: presenting the 1280 x 720 screen image into the back buffer,
// at its own size, stretched to a 1920 x 1080 window, and with the drawn cursor (which adds the
// copy into the intermediate image). Frames go to memory, so SDL's share is not counted.
// Arguments: render threads (0: the device's default).

#include "bench/support/BenchWindow.h"
#include "graphics/D3DInterface.h"
#include "graphics/Image.h"
#include "platform/d3d9/D3D9Control.h"
#include "platform/win32/WinUser.h"
#include "tests/graphics/FakeGraphicsHost.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

class Renderer {
public:
    Renderer(int clientWidth, int clientHeight, int threads) {
        D3D9SetRenderThreads(threads);
        mApp.mWidth = 1280;
        mApp.mHeight = 720;
        mWindow = bench::CreateBenchWindow(clientWidth, clientHeight);
        mRenderer = new D3DInterface(&mApp);
        mApp.mRenderer = mRenderer;
        mOk = mRenderer->Init(mWindow, true, false) == RESULT_OK;
        if (!mOk) return;
        // Something on the screen, so the copies move real pixels.
        Image* screen = mRenderer->GetScreenImage();
        DrawState normal;
        for (int i = 0; i < 16; ++i)
            screen->FillRect(Rect(i * 80, i * 45, 80, 45), Color(i * 16, 255 - i * 16, 128), &normal);
    }
    ~Renderer() {
        mApp.mRenderer = nullptr;
        delete mRenderer;
        DestroyWindow(mWindow);
        D3D9SetRenderThreads(0);
    }

    FakeGraphicsHost mApp;
    HWND mWindow = nullptr;
    D3DInterface* mRenderer = nullptr;
    bool mOk = false;
};

void Run(benchmark::State& state, int clientWidth, int clientHeight, bool cursor) {
    Renderer renderer(clientWidth, clientHeight, static_cast<int>(state.range(0)));
    if (!renderer.mOk) {
        state.SkipWithError("the renderer did not start");
        return;
    }
    Image* cursorImage = nullptr;
    if (cursor) {
        cursorImage = new Image(false);
        cursorImage->Create(32, 32);
        cursorImage->Clear();
        renderer.mRenderer->SetCursorPos(400, 300);
        renderer.mRenderer->SetCursorImage(cursorImage, nullptr);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(renderer.mRenderer->Present());
    state.SetItemsProcessed(state.iterations()); // frames
    delete cursorImage;
}

void BM_PresentUnscaled(benchmark::State& state) {
    Run(state, 1280, 720, false);
}
void BM_PresentScaled(benchmark::State& state) {
    Run(state, 1920, 1080, false);
}
void BM_PresentWithDrawnCursor(benchmark::State& state) {
    Run(state, 1280, 720, true);
}

BENCHMARK(BM_PresentUnscaled)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PresentScaled)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PresentWithDrawnCursor)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Headless: windows without a display, frames into memory.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
