// The hidden-object game's costs. Run: build/bench/bench_hidden_object
#include "game/effects/BlurScreenImage.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::vector<std::uint32_t> ScreenPixels() {
    std::vector<std::uint32_t> pixels(1280u * 720u);
    std::uint32_t seed = 99;
    for (std::uint32_t& p : pixels) {
        seed = seed * 1664525u + 1013904223u;
        p = seed | 0xFF000000u;
    }
    return pixels;
}

// The popup backdrop's blur of a full screen, on one thread.
void blur(benchmark::State& state) {
    const std::vector<std::uint32_t> source = ScreenPixels();
    for (auto _ : state) {
        std::vector<std::uint32_t> out = BlurScreenPixels(source.data(), 1280, 720);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(blur)->Unit(benchmark::kMillisecond);

// The yardstick of the blur: copying the same screen once.
void blur_memcpy(benchmark::State& state) {
    const std::vector<std::uint32_t> source = ScreenPixels();
    std::vector<std::uint32_t> out(source.size());
    for (auto _ : state) {
        std::memcpy(out.data(), source.data(), source.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(blur_memcpy)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
