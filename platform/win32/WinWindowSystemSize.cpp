// The window system's own answer to how large a window is. SDL keeps the size it asked
// for: an X server without a window manager never grants a full-screen request, and SDL
// goes on reporting the screen's size for a window that kept its old one.

#include "platform/win32/WinUser.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <atomic>
#include <dlfcn.h>

namespace {

std::atomic<bool (*)(SDL_Window*, int*, int*)> gQuery{nullptr};

bool AskX11(SDL_Window* window, int* width, int* height) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // SDL loaded the X library for its window: it is looked up, never loaded here.
    static const auto getGeometry = [] {
        void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        return x11 ? reinterpret_cast<decltype(&XGetGeometry)>(dlsym(x11, "XGetGeometry")) : nullptr;
    }();
    if (!getGeometry) return false;
    Window root;
    int x, y;
    unsigned w, h, border, depth;
    if (!getGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth))
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
#else
    (void)window;
    (void)width;
    (void)height;
    return false;
#endif
}

} // namespace

bool GetWindowSystemSize(SDL_Window* window, int* width, int* height) {
    bool (*query)(SDL_Window*, int*, int*) = gQuery;
    return query ? query(window, width, height) : AskX11(window, width, height);
}

void SetWindowSystemSizeQuery(bool (*query)(SDL_Window* window, int* width, int* height)) {
    gQuery = query;
}
