// Rain's cost per frame at 60 Hz on one thread: the three layers a scene shows at once (close,
// medium and far: 1,080 drops of the three-cel "rain" image), updated and drawn into the
// 1280 x 720 screen image as one frame of the main loop runs them: the fixed updates the frame
// owes (100 a second), one smooth update, which moves the drops and the wind, then the draw,
// one batch per layer, and the present. The counters split the time between the two.
//
// rain3: the whole frame.

#include "engine/AnimationWidget.h"
#include "engine/ScriptRunner.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "game/effects/Rain.h"
#include "graphics/D3DInterface.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "platform/d3d9/D3D9Control.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr float kStepsPerFrame = 100.0f / 60.0f;
constexpr int kCelWidth = 8;
constexpr int kCelHeight = 64;

// Three pale streaks side by side in cels of 8 x 64, as the game's own; straight alpha as
// the files hold it.
bool WriteRainImage(const std::string& path) {
    ImageData data;
    if (!data.Create(3 * kCelWidth, kCelHeight)) return false;
    for (int y = 0; y < kCelHeight; ++y)
        for (int x = 0; x < 3 * kCelWidth; ++x) {
            const float dx = std::fabs(static_cast<float>(x % kCelWidth) + 0.5f - kCelWidth / 2.0f);
            const float a = dx >= 2.0f ? 0.0f : (1.0f - dx / 2.0f) * static_cast<float>(y) / kCelHeight;
            data.Bits()[y * 3 * kCelWidth + x] = static_cast<std::uint32_t>(a * 255.0f) << 24 | 0xDDEBFFu;
        }
    return WritePngImage(path, data);
}

class RainBench {
public:
    RainBench() {
        D3D9SetRenderThreads(1);
        const char* tmp = std::getenv("TMPDIR");
        mFolder =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/brindlewick-bench-rain-" + std::to_string(getpid());
        std::filesystem::create_directories(mFolder + "/properties");
        std::filesystem::create_directories(mFolder + "/images");
        mOk = WriteRainImage(mFolder + "/images/rain.png");
        Write("properties/animations.xml", "<animations/>");
        Write("properties/assets.xml",
              "<assets><persistent><image name=\"rain\" path=\"images\" cols=\"3\"/></persistent></assets>");
        mRunner = std::make_unique<ScriptRunner>();
        mOk = mOk && mRunner->Load(mFolder, nullptr) && mRunner->App()->mRenderer != nullptr;
        if (!mOk) return;
        mManager = mRunner->App()->mWidgetManager;
        mManager->mScreenImage = mRunner->App()->mRenderer->GetScreenImage();
        AnimationWidget* host = mRunner->Start(new AnimationWidget("", 0, 0, 0));
        host->Resize(0, 0, 1280, 720);
        for (int depth = 0; depth < 3; ++depth)
            host->AddWidget(new Rain(depth, 0.0f));
    }
    ~RainBench() {
        if (mRunner) mRunner->Start(nullptr);
        mRunner.reset();
        std::error_code error;
        std::filesystem::remove_all(mFolder, error);
        D3D9SetRenderThreads(0);
    }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream out(mFolder + "/" + name, std::ios::binary | std::ios::trunc);
        out << text;
    }

    // One frame of the main loop; the seconds spent updating and drawing are added up.
    void Frame() {
        const auto start = std::chrono::steady_clock::now();
        mOwedSteps += kStepsPerFrame;
        while (mOwedSteps >= 1.0f) {
            mManager->UpdateFrame();
            mOwedSteps -= 1.0f;
        }
        mManager->UpdateFrameSmooth(kStepsPerFrame);
        mRunner->App()->FlushDeferredDeletes();
        const auto updated = std::chrono::steady_clock::now();
        mManager->MarkDirty();
        mManager->DrawScreen();
        mRunner->App()->mRenderer->Present(); // the frame's pixels are made by now at the latest
        const auto drawn = std::chrono::steady_clock::now();
        mUpdateSeconds += std::chrono::duration<double>(updated - start).count();
        mDrawSeconds += std::chrono::duration<double>(drawn - updated).count();
    }

    std::string mFolder;
    std::unique_ptr<ScriptRunner> mRunner;
    WidgetManager* mManager = nullptr;
    bool mOk = false;
    float mOwedSteps = 0.0f;
    double mUpdateSeconds = 0.0;
    double mDrawSeconds = 0.0;
};

void Rain3(benchmark::State& state) {
    RainBench bench;
    if (!bench.mOk) {
        state.SkipWithError("the rain image or the renderer did not start");
        return;
    }
    // Past the first frames, which make the texture, and into the drops' steady renewal.
    for (int i = 0; i < 120; ++i)
        bench.Frame();
    bench.mUpdateSeconds = bench.mDrawSeconds = 0.0;
    for (auto _ : state)
        bench.Frame();
    const double frames = static_cast<double>(state.iterations());
    state.counters["update_ms"] = bench.mUpdateSeconds * 1000.0 / frames;
    state.counters["draw_ms"] = bench.mDrawSeconds * 1000.0 / frames;
}

BENCHMARK(Rain3)->Name("rain3")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
