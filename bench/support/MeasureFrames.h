// The frames of a headless game timed for a benchmark: the warm-up frames first (the first ones
// make the textures), then one frame an iteration, with before run ahead of every frame. The
// counters split the time between the updates and the draw.
#pragma once

#include "tests/support/HeadlessGame.h"

#include <benchmark/benchmark.h>

namespace bench {

template <typename Before>
void MeasureFrames(benchmark::State& state, HeadlessGame& game, int warmUp, Before before) {
    for (int i = 0; i < warmUp; ++i) {
        before();
        game.Frame();
    }
    game.mUpdateSeconds = game.mDrawSeconds = 0.0;
    for (auto _ : state) {
        before();
        game.Frame();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["update_ms"] = game.mUpdateSeconds * 1000.0 / frames;
    state.counters["draw_ms"] = game.mDrawSeconds * 1000.0 / frames;
}

inline void MeasureFrames(benchmark::State& state, HeadlessGame& game, int warmUp) {
    MeasureFrames(state, game, warmUp, [] {});
}

} // namespace bench
