// Loaded into a program with LD_PRELOAD: reports when its first frame with content was
// presented (from the time in PROBE_EXEC_TIME, seconds since the epoch, taken just
// before the program started), then the processor time it used over PROBE_SPAN seconds
// (default 10) of presenting after PROBE_WARM seconds (default 3), and the frames it
// presented meanwhile; then it ends the program.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

double Now() {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double CpuSeconds() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double Setting(const char* name, double fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atof(v) : fallback;
}

bool gContent = false; // a frame with more than one colour was seen
double gFirst = 0;     // when the first frame with content was presented
double gCpuFrom = -1;  // processor time at the start of the span
long gFrames = 0;

// The texture's height, through SDL_QueryTexture; 0 when it cannot be had.
int TextureHeight(void* texture) {
    using Fn = int (*)(void*, std::uint32_t*, int*, int*, int*);
    static Fn query = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDL_QueryTexture"));
    int height = 0;
    return query && query(texture, nullptr, nullptr, nullptr, &height) == 0 ? height : 0;
}

} // namespace

extern "C" int SDL_UpdateTexture(void* texture, const void* rect, const void* pixels, int pitch) {
    using Fn = int (*)(void*, const void*, const void*, int);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDL_UpdateTexture"));
    // The whole frame: a first screen may be one colour but for a line of text low down.
    if (!gContent && pixels && !rect) {
        const auto* p = static_cast<const std::uint32_t*>(pixels);
        const long n = static_cast<long>(pitch / 4) * TextureHeight(texture);
        for (long i = 1; i < n && !gContent; ++i)
            gContent = (p[i] & 0xFFFFFFu) != (p[0] & 0xFFFFFFu);
    }
    return real(texture, rect, pixels, pitch);
}

extern "C" void SDL_RenderPresent(void* renderer) {
    using Fn = void (*)(void*);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    real(renderer);
    const double now = Now();
    if (gContent && gFirst == 0) {
        gFirst = now;
        std::fprintf(stderr, "probe: first frame %.1f ms\n", (now - Setting("PROBE_EXEC_TIME", now)) * 1000);
    }
    if (gFirst == 0) return;
    const double warm = Setting("PROBE_WARM", 3), span = Setting("PROBE_SPAN", 10);
    if (gCpuFrom < 0 && now - gFirst >= warm) {
        gCpuFrom = CpuSeconds();
        gFrames = 0;
    } else if (gCpuFrom >= 0) {
        ++gFrames;
        if (now - gFirst >= warm + span) {
            const double cpu = CpuSeconds() - gCpuFrom;
            std::fprintf(stderr, "probe: cpu %.3f s over %.1f s, %ld frames\n", cpu, now - gFirst - warm,
                         gFrames);
            std::fflush(stderr);
            _exit(0);
        }
    }
}
