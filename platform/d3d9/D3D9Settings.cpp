/*
 * Keeps process-wide settings behind setters and turns each into a usable value when it is read.
 * The adapter model and the shader loader are guarded by one mutex and handed out as copies, so a
 * later setter doesn't change what a caller already holds. The two function pointers and the
 * thread count are separate atomics. Adapters, window lookup, drawable size and thread count have
 * a fallback when nothing was set: SDL's displays, the window layer's own functions and the
 * processor count.
 */
#include "platform/d3d9/D3D9Settings.h"

#include "platform/win32/WinUser.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace {

std::mutex gMutex;
std::vector<D3D9Adapter> gAdapterModel; // under gMutex
D3D9ShaderLoader gShaderLoader;         // under gMutex
std::atomic<SDL_Window* (*)(HWND)> gResolver{nullptr};
std::atomic<bool (*)(SDL_Window*, int*, int*)> gDrawableSize{nullptr};
// 0 means unset: RenderThreads() then chooses from the processor count.
std::atomic<int> gRenderThreads{0};

// Starts from the default adapter, so every display reports the same caps and formats; only the
// ordinal and the modes come from SDL.
D3D9Adapter AdapterFromDisplay(int display) {
    D3D9Adapter adapter = D3D9DefaultAdapter();
    adapter.caps.AdapterOrdinal = static_cast<UINT>(display);
    SDL_DisplayMode current;
    if (SDL_GetCurrentDisplayMode(display, &current) == 0 && current.w > 0 && current.h > 0) {
        adapter.currentMode = {static_cast<UINT>(current.w), static_cast<UINT>(current.h),
                               current.refresh_rate > 0 ? static_cast<UINT>(current.refresh_rate) : 60u,
                               D3DFMT_X8R8G8B8};
    } else {
        // currentMode keeps the default's 1280x720 here, so this flag is what tells it from a mode
        // that was read.
        adapter.currentModeFails = true;
    }
    adapter.modes.clear();
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(display, i, &m) != 0 || m.w <= 0 || m.h <= 0) continue;
        D3DDISPLAYMODE mode{static_cast<UINT>(m.w), static_cast<UINT>(m.h),
                            m.refresh_rate > 0 ? static_cast<UINT>(m.refresh_rate) : 60u, D3DFMT_X8R8G8B8};
        // SDL can list modes that differ only in pixel format. The format is fixed here, so those
        // would become duplicates.
        const bool known =
            std::any_of(adapter.modes.begin(), adapter.modes.end(), [&](const D3DDISPLAYMODE& o) {
                return o.Width == mode.Width && o.Height == mode.Height && o.RefreshRate == mode.RefreshRate;
            });
        if (!known) adapter.modes.push_back(mode);
    }
    // The current mode stands in for an empty list only if SDL really gave it; otherwise the list
    // stays empty.
    if (adapter.modes.empty() && !adapter.currentModeFails) adapter.modes.push_back(adapter.currentMode);
    // Smallest first, as adapters list their modes.
    std::sort(adapter.modes.begin(), adapter.modes.end(),
              [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
                  // Width decides before height: 1280x1024 comes before 1360x768 although it has
                  // more pixels.
                  if (a.Width != b.Width) return a.Width < b.Width;
                  if (a.Height != b.Height) return a.Height < b.Height;
                  return a.RefreshRate < b.RefreshRate;
              });
    return adapter;
}

} // namespace

D3D9Adapter D3D9DefaultAdapter() {
    D3D9Adapter adapter;
    adapter.currentMode = {1280, 720, 60, D3DFMT_X8R8G8B8};
    adapter.modes = {adapter.currentMode};
    adapter.displayFormats = {D3DFMT_X8R8G8B8};
    adapter.resourceFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};
    D3DCAPS9& caps = adapter.caps;
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = 0;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.TextureCaps = 0;
    caps.MaxTextureWidth = 4096;
    caps.MaxTextureHeight = 4096;
    caps.MaxTextureAspectRatio = 0;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.NumSimultaneousRTs = 1;
    caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
    caps.MaxVertexShaderConst = kD3D9ShaderConstants;
    caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    return adapter;
}

// An empty vector removes the model, and Adapters() goes back to SDL's displays.
void D3D9SetAdapters(std::vector<D3D9Adapter> adapters) {
    std::lock_guard<std::mutex> lock(gMutex);
    gAdapterModel = std::move(adapters);
}

void D3D9SetWindowResolver(SDL_Window* (*resolver)(HWND window)) {
    gResolver = resolver;
}

void D3D9SetDrawableSizeQuery(bool (*query)(SDL_Window* window, int* width, int* height)) {
    gDrawableSize = query;
}

void D3D9SetRenderThreads(int count) {
    // Zero and negative counts become 0, the automatic choice; 40 becomes 16.
    gRenderThreads = std::clamp(count, 0, 16);
}

int D3D9GetRenderThreads() {
    return D3D9Settings::RenderThreads();
}

void D3D9SetShaderLoader(const D3D9ShaderLoader& loader) {
    std::lock_guard<std::mutex> lock(gMutex);
    gShaderLoader = loader;
}

namespace D3D9Settings {

std::vector<D3D9Adapter> Adapters() {
    {
        // The block ends the lock before SDL is queried; the returned copy is made while it is
        // still held.
        std::lock_guard<std::mutex> lock(gMutex);
        if (!gAdapterModel.empty()) return gAdapterModel;
    }
    std::vector<D3D9Adapter> adapters;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        // A negative error result skips the loop, and the default adapter below keeps the list
        // from being empty.
        const int displays = SDL_GetNumVideoDisplays();
        for (int i = 0; i < displays; ++i)
            adapters.push_back(AdapterFromDisplay(i));
    }
    if (adapters.empty()) adapters.push_back(D3D9DefaultAdapter());
    return adapters;
}

SDL_Window* ResolveWindow(HWND window) {
    if (!window) return nullptr;
    // Loaded once, so the pointer tested is the one called even if a setter runs in between.
    SDL_Window* (*resolver)(HWND) = gResolver;
    return resolver ? resolver(window) : GetSdlWindow(window);
}

bool DrawableSize(SDL_Window* window, int* width, int* height) {
    bool (*query)(SDL_Window*, int*, int*) = gDrawableSize;
    return query ? query(window, width, height) : GetWindowSystemSize(window, width, height);
}

// An explicit count wins and may reach 16, while the automatic one stays within 1 to 4: an unknown
// processor count (0) gives 1, and 12 gives 4.
int RenderThreads() {
    const int set = gRenderThreads;
    if (set > 0) return set;
    // Asking the system reads files: once is enough.
    static const int cores = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    return cores;
}

D3D9ShaderLoader ShaderLoader() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gShaderLoader;
}

} // namespace D3D9Settings
