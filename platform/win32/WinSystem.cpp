// SDL start-up, session end, system metrics and parameters, last input, system sounds.

#include "platform/win32/WinBase.h"
#include "platform/win32/WinFolders.h"
#include "platform/win32/WinInternal.h"
#include "platform/win32/WinUser.h"

#include <SDL2/SDL.h>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Counts signals not yet taken. The handler only adds to it, and TakeSessionEndRequest, called
// from ordinary code, does the rest.
std::atomic<int> gSessionEndSignals{0};
std::atomic<DWORD> gLastInputTick{0};

// Values the system would keep; Linux has no system-wide setting a program may change.
int gMouseSpeed = 10;
UINT gScreenSaveTimeout = 0;
BOOL gScreenSaverActive = FALSE; // no screen saver a program can see or wait for
BOOL gScreenSaverRunning = FALSE;

extern "C" void OnSessionEndSignal(int) {
    gSessionEndSignals.fetch_add(1);
}

bool gVideoTried = false;
bool gVideoRunning = false;

BOOL WINAPI GetLastInputInfoEntry(LASTINPUTINFO* info) {
    return GetLastInputInfo(info);
}

const BuiltinProc kUser32Procs[] = {
    {"GetLastInputInfo", reinterpret_cast<FARPROC>(&GetLastInputInfoEntry)},
};

const BuiltinProc kShellProcs[] = {
    {"SHGetFolderPathA", reinterpret_cast<FARPROC>(&SHGetFolderPathA)},
};

// Bounds of display 0, with usable leaving out panels and docks. The 1920 by 1080 default stands
// whenever video cannot start, the query fails or the size is empty, so callers always get a
// positive size.
void DisplayBounds(SDL_Rect* bounds, bool usable) {
    *bounds = SDL_Rect{0, 0, 1920, 1080};
    if (!win32::EnsureSdlVideo()) return;
    SDL_Rect r;
    int result = usable ? SDL_GetDisplayUsableBounds(0, &r) : SDL_GetDisplayBounds(0, &r);
    if (result == 0 && r.w > 0 && r.h > 0) *bounds = r;
}

} // namespace

namespace win32 {

void RegisterSystemModules() {
    RegisterBuiltinModule("user32.dll", kUser32Procs, 1);
    RegisterBuiltinModule("shell32.dll", kShellProcs, 1);
    RegisterBuiltinModule("shfolder.dll", kShellProcs, 1);
    RegisterVersionModule();
}

// Only the first call tries; a failure is remembered and answered again without a retry. The hints
// come before SDL_InitSubSystem because SDL reads the signal one while starting its events. Both
// flags are set before ApplyCurrentCursor, so a call back into here from there returns at once.
bool EnsureSdlVideo() {
    if (gVideoTried) return gVideoRunning;
    gVideoTried = true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A game that loses the focus in full screen stays where it is; minimising is the
    // window code's decision.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    gVideoRunning = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    if (gVideoRunning) ApplyCurrentCursor();
    return gVideoRunning;
}

bool SdlVideoRunning() {
    return gVideoRunning;
}

// BRINDLEWICK_NO_MESSAGE_BOX counts by being set at all, even to nothing, whereas an empty DISPLAY
// or WAYLAND_DISPLAY counts as no display. The driver check comes before those two, so "dummy" is
// headless even on a desktop.
bool Headless() {
    if (std::getenv("BRINDLEWICK_NO_MESSAGE_BOX")) return true;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return !(x11 && *x11) && !(wayland && *wayland);
}

void InstallSessionEndHandlers() {
    static std::once_flag sOnce;
    std::call_once(sOnce, [] {
        struct sigaction action;
        // Zeroed flags mean no SA_RESTART: a blocking system call that a signal interrupts may
        // return EINTR.
        std::memset(&action, 0, sizeof(action));
        action.sa_handler = OnSessionEndSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
    });
}

// Takes all pending signals as one request: after three signals the first call answers true and
// the next false. If the exchange fails, pending is reloaded with the current count and the loop
// tries again, so a signal arriving in between is not lost.
bool TakeSessionEndRequest() {
    int pending = gSessionEndSignals.load();
    while (pending > 0) {
        if (gSessionEndSignals.compare_exchange_weak(pending, 0)) return true;
    }
    return false;
}

void RecordInput(DWORD tick) {
    gLastInputTick = tick;
}

} // namespace win32

// Sizes are in pixels and asked of SDL at each call, so a changed display mode shows in the next
// answer. A metric not listed gives 0.
int GetSystemMetrics(int index) {
    SDL_Rect bounds;
    switch (index) {
    case SM_CXSCREEN:
        DisplayBounds(&bounds, false);
        return bounds.w;
    case SM_CYSCREEN:
        DisplayBounds(&bounds, false);
        return bounds.h;
    case SM_CXFULLSCREEN:
        // The client area of a maximised window: the work area without a caption.
        DisplayBounds(&bounds, true);
        return bounds.w;
    case SM_CYFULLSCREEN:
        DisplayBounds(&bounds, true);
        return bounds.h - STANDIN_FRAME_CAPTION;
    case SM_CXDOUBLECLK:
        return 4;
    case SM_CYDOUBLECLK:
        return 4;
    case SM_TABLETPC:
        return 0;
    default:
        return 0;
    }
}

// Returns FALSE for an action not listed, and for a null pvParam where a result is to be written.
// What is set here lives in this process's variables and ends with it.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* pvParam, UINT) {
    switch (action) {
    case SPI_GETMOUSESPEED:
        if (!pvParam) return FALSE;
        *static_cast<int*>(pvParam) = gMouseSpeed;
        return TRUE;
    case SPI_SETMOUSESPEED: {
        // The speed arrives in the pointer argument itself.
        auto speed = static_cast<int>(reinterpret_cast<intptr_t>(pvParam));
        // Windows' own range of 1 to 20; a value outside it leaves the stored speed as it was.
        if (speed < 1 || speed > 20) return FALSE;
        gMouseSpeed = speed;
        return TRUE;
    }
    case SPI_GETSCREENSAVETIMEOUT:
        if (!pvParam) return FALSE;
        *static_cast<UINT*>(pvParam) = gScreenSaveTimeout;
        return TRUE;
    case SPI_GETSCREENSAVEACTIVE:
        if (!pvParam) return FALSE;
        *static_cast<BOOL*>(pvParam) = gScreenSaverActive;
        return TRUE;
    case SPI_GETSCREENSAVERRUNNING:
        if (!pvParam) return FALSE;
        *static_cast<BOOL*>(pvParam) = gScreenSaverRunning;
        return TRUE;
    case SPI_SCREENSAVERRUNNING:
        gScreenSaverRunning = uiParam ? TRUE : FALSE;
        return TRUE;
    // SDL gives a position and size, RECT wants edges: x 0, y 30, w 1920, h 1050 becomes left 0,
    // top 30, right 1920, bottom 1080. Right and bottom lie just past the area.
    case SPI_GETWORKAREA: {
        if (!pvParam) return FALSE;
        SDL_Rect bounds;
        DisplayBounds(&bounds, true);
        *static_cast<RECT*>(pvParam) = RECT{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Changes what the two screen saver queries answer; the running flag is set separately, through
// SPI_SCREENSAVERRUNNING.
void SetScreenSaverForTesting(bool active, UINT timeoutSeconds) {
    gScreenSaverActive = active ? TRUE : FALSE;
    gScreenSaveTimeout = timeoutSeconds;
}

void SetLastInputForTesting(DWORD tick) {
    gLastInputTick = tick;
}

BOOL GetLastInputInfo(LASTINPUTINFO* info) {
    if (!info) return FALSE;
    // Read once into a local, so the test and the answer use the same tick even if RecordInput
    // runs meanwhile. Tick 0 stands for no input yet and is answered with the current tick, so a
    // caller working out the idle time gets about zero rather than the whole uptime.
    DWORD tick = gLastInputTick;
    info->dwTime = tick ? tick : GetTickCount();
    return TRUE;
}

// Plays nothing and reports failure for every sound.
BOOL PlaySoundA(LPCSTR, HMODULE, DWORD) {
    return FALSE;
}
