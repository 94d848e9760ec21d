// The yardstick for the program's idle cost and its first frame: a minimal SDL program
// that presents 1280 x 720 frames the way the software device's presenter does (a window
// made full screen over the desktop, a renderer with vertical sync, a streaming texture
// updated every frame), until it is stopped: at the display's refresh, or at the rate given
// in frames per second (the rate the program presented at; it redraws an unchanged screen only
// once a second).
//   sdl_present [frames-per-second]
#include <SDL.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    constexpr int kWidth = 1280, kHeight = 720;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_DisplayMode mode{};
    const bool full =
        SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w - 10 <= kWidth && mode.h - 10 <= kHeight;
    SDL_Window* window = SDL_CreateWindow("reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                                          kHeight, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!window) return 1;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) return 1;
    SDL_RenderSetLogicalSize(renderer, kWidth, kHeight);
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
    if (!texture) return 1;
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            frame[static_cast<std::size_t>(y) * kWidth + x] =
                0xFF000000u |
                static_cast<std::uint32_t>((x * 255 / kWidth) << 16 | (y * 255 / kHeight) << 8 | 96);
    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer, &info);
    const double rate = argc > 1 ? std::atof(argv[1]) : 0;
    const bool given = rate > 0 && rate < 1000;
    // Below the refresh, waiting for the display does not set the pace.
    const bool waits =
        !given && (info.flags & SDL_RENDERER_PRESENTVSYNC) && !(info.flags & SDL_RENDERER_SOFTWARE);
    const auto period =
        std::chrono::nanoseconds(static_cast<long long>(1e9 / (given                   ? rate
                                                               : mode.refresh_rate > 0 ? mode.refresh_rate
                                                                                       : 60)));
    auto next = std::chrono::steady_clock::now();
    for (int n = 0;; ++n) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT) return 0;
        frame[static_cast<std::size_t>(n % kHeight) * kWidth + n % kWidth] ^= 0x00FFFFFFu; // a changing frame
        SDL_UpdateTexture(texture, nullptr, frame.data(), kWidth * 4);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        if (!waits) { // the display's refresh as the presenter emulates it, or the given rate
            next += period;
            const auto now = std::chrono::steady_clock::now();
            if (next < now)
                next = now;
            else
                std::this_thread::sleep_until(next);
        }
    }
}
