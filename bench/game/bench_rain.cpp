// Rain's cost per frame at 60 Hz on one thread: the three layers a scene shows at once (close,
// medium and far: 1,080 drops of the three-cel "rain" image), updated and drawn into the
// 1280 x 720 screen image as one frame of the main loop runs them: the fixed updates the frame
// owes (100 a second), one smooth update, which moves the drops and the wind, then the draw,
// one batch per layer, and the present. The counters split the time between the two.
//
// rain3: the whole frame.

#include "bench/support/MeasureFrames.h"
#include "game/effects/Rain.h"
#include "tests/support/HeadlessGame.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

constexpr int kCelWidth = 8;
constexpr int kCelHeight = 64;

// Three pale streaks side by side in cels of 8 x 64, as the game's own.
std::uint32_t Streaks(int x, int y, int, int) {
    const float dx = std::fabs(static_cast<float>(x % kCelWidth) + 0.5f - kCelWidth / 2.0f);
    const float a = dx >= 2.0f ? 0.0f : (1.0f - dx / 2.0f) * static_cast<float>(y) / kCelHeight;
    return static_cast<std::uint32_t>(a * 255.0f) << 24 | 0xDDEBFFu;
}

class RainBench {
public:
    RainBench() {
        mOk = mGame.WriteImage("rain", 3 * kCelWidth, kCelHeight, Streaks);
        mGame.Write("properties/animations.xml", "<animations/>");
        mGame.Write(
            "properties/assets.xml",
            "<assets><persistent><image name=\"rain\" path=\"images\" cols=\"3\"/></persistent></assets>");
        mOk = mOk && mGame.Load() && mGame.DrawToScreen();
        if (!mOk) return;
        AnimationWidget* host = mGame.StartHost();
        for (int depth = 0; depth < 3; ++depth)
            host->AddWidget(new Rain(depth, 0.0f));
    }

    HeadlessGame mGame{"bench-rain", 1};
    bool mOk = false;
};

void Rain3(benchmark::State& state) {
    RainBench bench;
    if (!bench.mOk) {
        state.SkipWithError("the rain image or the renderer did not start");
        return;
    }
    // Past the first frames, which make the texture, and into the drops' steady renewal.
    bench::MeasureFrames(state, bench.mGame, 120);
}

BENCHMARK(Rain3)->Name("rain3")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
