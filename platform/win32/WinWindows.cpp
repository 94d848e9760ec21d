// Window classes, windows and the message queue of the stand-in, over SDL2.

#include "platform/win32/CodePage.h"
#include "platform/win32/SdlEventTranslator.h"
#include "platform/win32/WinBase.h"
#include "platform/win32/WinInternal.h"
#include "platform/win32/WinUser.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kWindowMagic = 0x57494E44;

struct WindowClass {
    UINT mStyle = 0;
    WNDPROC mProc = nullptr;
};

// A window handle is the address of this object. CreateWindowExA puts it into gWindows and
// DestroyWindow takes it out and deletes it; between the two, Find accepts the handle.
struct WindowObject {
    uint32_t mMagic = kWindowMagic;
    std::string mClassName;
    // A copy of the registered class, so replacing the procedure through GWLP_WNDPROC or
    // unregistering the class leaves other windows as they were.
    WindowClass mClass;
    DWORD mStyle = 0;
    DWORD mExStyle = 0;
    std::string mTitle;
    // Null for a top-level window. A window with a parent gets no SDL window, no broadcasts and
    // never becomes the active window through ShowWindow.
    HWND mParent = nullptr;
    LONG_PTR mUserData = 0;
    SDL_Window* mSdl = nullptr;
    // Client area on the screen. For windows without an SDL window, what was asked.
    int mX = 0, mY = 0, mWidth = 0, mHeight = 0;
    bool mVisible = false;
    bool mMinimized = false;
    bool mMaximized = false;
    bool mEnabled = true;
    // Stands in for a queued WM_PAINT: NextMessage makes the message from this flag, so several
    // invalidations before the next paint merge into one.
    bool mNeedsPaint = false;
    // Set as the first step of DestroyWindow. A second DestroyWindow call from inside the
    // WM_DESTROY handler then returns at once, and the window gets no more broadcasts or paint
    // messages.
    bool mDestroying = false;
};

// A message sent from another thread: the sender waits until the window's thread ran it.
struct SyncSend {
    // Guards the two result fields below. It is separate from gLock because the sender sleeps on
    // it while the window thread still needs gLock to take the message out of the queue.
    std::mutex mMutex;
    std::condition_variable mDone;
    // The condition the sender waits for; it covers a reply that comes before the wait begins as
    // well as a spurious wakeup.
    bool mFinished = false;
    LRESULT mResult = 0;
};

struct QueuedMessage {
    MSG mMsg{};
    // Null for posted and input messages. When set, the entry belongs to RunSentMessages and
    // NextMessage passes over it. Ownership is shared because either the sender or the window
    // thread may let go of it last.
    std::shared_ptr<SyncSend> mSync;
};

struct Timer {
    HWND mWindow = nullptr;
    UINT_PTR mId = 0;
    UINT mInterval = 0;
    // Tick count at which the timer is next due. Compare it by signed difference, never with a
    // plain less-than, because the tick count wraps around.
    DWORD mNext = 0;
    TIMERPROC mProc = nullptr;
};

// One lock for the window set, the queue and the timers; never held while a window
// procedure runs.
std::recursive_mutex gLock;
std::map<std::string, WindowClass> gClasses; // lower-case names
std::set<WindowObject*> gWindows;
std::deque<QueuedMessage> gQueue;
std::vector<Timer> gTimers;
// Source of ids for timers without a window. It is incremented before use, so the first such timer
// gets 0x7F01.
UINT_PTR gNextTimerId = 0x7F00;
// A flag and not a queue entry, so that WM_QUIT comes out after the queued messages that match,
// whenever it was posted.
bool gQuitPosted = false;
int gQuitCode = 0;
// Zero until the first CreateWindowExA finds its class, then the id of that thread for the rest of
// the run.
DWORD gWindowThread = 0;
HWND gActiveWindow = nullptr;
HWND gFocusWindow = nullptr;
HWND gCaptureWindow = nullptr;
std::atomic<int64_t> gCursorScreen{0}; // x in the high half, y in the low half
// The window WindowFromPoint falls back on when SDL reports no window under the mouse.
// DestroyWindow clears it if it names the window being destroyed.
std::atomic<HWND> gSyntheticPointerWindow{nullptr};

std::string Lower(const char* text) {
    std::string s = text ? text : "";
    // tolower is undefined for negative values, which plain char yields for Windows-1252 letters
    // above 0x7F, hence the cast to unsigned char.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Checks a handle by looking its address up in gWindows without dereferencing it, so a destroyed
// or made-up handle gives null. The lock ends with the call: a thread other than the window thread
// has to hold gLock around both the lookup and the use of the object, as ScreenToClient does.
WindowObject* Find(HWND window) {
    auto* object = reinterpret_cast<WindowObject*>(window);
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (!object || gWindows.find(object) == gWindows.end()) return nullptr;
    return object;
}

HWND Handle(WindowObject* object) {
    return reinterpret_cast<HWND>(object);
}

// Whether there is a graphics processor to draw with: a device of the kernel's graphics
// drivers, or of NVIDIA's. Without one, OpenGL is a software rasterizer.
bool HasGraphicsDevice() {
    // With an error_code, a missing or unreadable /dev/dri gives a loop of no rounds in place of
    // an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("renderD") || name.starts_with("card")) return true;
    }
    return access("/dev/nvidiactl", F_OK) == 0;
}

// What the renderer SDL will pick for a window needs of it: an OpenGL renderer on a
// window made without OpenGL makes SDL make the window again, which takes long enough to
// hold up the first frame. Windows of the headless drivers draw into memory only and are
// not worth loading an OpenGL library for. Nor is a window without a graphics processor
// behind it: the device's frames are made in memory already, and SDL's software renderer
// copies them into the window for a fraction of what a software OpenGL costs to draw them
// again (and to load), unless an OpenGL renderer was asked for by name.
Uint32 RendererWindowFlags() {
    const char* video = SDL_GetCurrentVideoDriver();
    if (!video || SDL_strcmp(video, "offscreen") == 0 || SDL_strcmp(video, "dummy") == 0) return 0;
    const char* wanted = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (!(wanted && *wanted) && !HasGraphicsDevice()) return 0;
    const int count = SDL_GetNumRenderDrivers();
    for (int i = 0; i < count; ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) != 0) continue;
        // With a driver asked for by name, others are passed over; without one, the first driver
        // SDL can describe decides, since that is the one SDL tries first.
        if (wanted && *wanted && SDL_strcasecmp(wanted, info.name) != 0) continue;
        // Comparing six letters accepts opengl, opengles and opengles2 alike.
        return SDL_strncmp(info.name, "opengl", 6) == 0 ? SDL_WINDOW_OPENGL : 0;
    }
    return 0;
}

bool HasFrame(DWORD style) {
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME (0x00800000 + 0x00400000), so both
    // must be set. A window with WS_BORDER alone counts as having no frame.
    return (style & WS_CAPTION) == WS_CAPTION;
}

// Reads the SDL window's client position and size into the object. The position is
// written under the lock: ScreenToClient reads it from the cursor thread. A full-screen
// window has the size the window system gave it, which SDL may not know.
void Refresh(WindowObject* object) {
    // Without an SDL window the stored numbers are the only record of the position and size, and
    // stay as they were asked for.
    if (!object->mSdl) return;
    int x, y, width, height;
    SDL_GetWindowPosition(object->mSdl, &x, &y);
    SDL_GetWindowSize(object->mSdl, &width, &height);
    Uint32 flags = SDL_GetWindowFlags(object->mSdl);
    int realWidth = 0, realHeight = 0;
    if ((flags & SDL_WINDOW_FULLSCREEN) && GetWindowSystemSize(object->mSdl, &realWidth, &realHeight) &&
        realWidth > 0 && realHeight > 0) {
        width = realWidth;
        height = realHeight;
    }
    std::lock_guard<std::recursive_mutex> lock(gLock);
    object->mX = x, object->mY = y, object->mWidth = width, object->mHeight = height;
    object->mMinimized = (flags & SDL_WINDOW_MINIMIZED) != 0;
    object->mMaximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
}

// Returns a copy, so callers can queue messages or run window procedures without holding gLock. A
// window destroyed while a caller walks the list is then simply not found by its handle.
std::vector<HWND> TopLevelWindows() {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    std::vector<HWND> result;
    for (WindowObject* object : gWindows)
        if (!object->mParent && !object->mDestroying) result.push_back(Handle(object));
    return result;
}

bool IsInputMessage(UINT message) {
    return (message >= WM_KEYDOWN && message <= WM_SYSCHAR) ||
           (message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL);
}

void Enqueue(const MSG& msg, std::shared_ptr<SyncSend> sync = nullptr) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    // Mouse moves coalesce as in Windows' input queue: a newer position replaces an
    // unread one with the same buttons.
    if (msg.message == WM_MOUSEMOVE && !sync && !gQueue.empty()) {
        // Only the newest entry is compared, so moves with a click or a key between them stay
        // separate and the order of input is kept.
        QueuedMessage& last = gQueue.back();
        if (last.mMsg.message == WM_MOUSEMOVE && last.mMsg.hwnd == msg.hwnd &&
            last.mMsg.wParam == msg.wParam && !last.mSync) {
            last.mMsg = msg;
            return;
        }
    }
    gQueue.push_back({msg, std::move(sync)});
}

SdlEventTranslator& Translator() {
    // The answers come from the stored geometry, not from SDL, which is why Pump runs
    // TrackWindowState on an event before it has the event translated.
    static SdlEventTranslator sTranslator([](unsigned int id, SdlEventTranslator::WindowInfo* info) {
        HWND window = WindowFromSdlWindowId(id);
        WindowObject* object = Find(window);
        if (!object) return false;
        info->mWindow = window;
        info->mScreenX = object->mX;
        info->mScreenY = object->mY;
        info->mWidth = object->mWidth;
        info->mHeight = object->mHeight;
        info->mDoubleClicks = (object->mClass.mStyle & CS_DBLCLKS) != 0;
        return true;
    });
    return sTranslator;
}

// What an SDL event does to the window's own state, before its messages are read.
void TrackWindowState(const SDL_Event& event) {
    if (event.type != SDL_WINDOWEVENT) return;
    WindowObject* object = Find(WindowFromSdlWindowId(event.window.windowID));
    if (!object) return;
    switch (event.window.event) {
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
        Refresh(object);
        // These two lines must follow Refresh, which overwrites both flags with what SDL reports
        // at this moment; here the event itself has the last word.
        if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) object->mMinimized = true;
        if (event.window.event == SDL_WINDOWEVENT_RESTORED) object->mMinimized = object->mMaximized = false;
        break;
    case SDL_WINDOWEVENT_SHOWN:
        object->mVisible = true;
        break;
    case SDL_WINDOWEVENT_HIDDEN:
        object->mVisible = false;
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        gActiveWindow = gFocusWindow = Handle(object);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Cleared only while this window still holds them, so that a loss arriving after another
        // window's gain does not wipe out the new owner.
        if (gActiveWindow == Handle(object)) gActiveWindow = nullptr;
        if (gFocusWindow == Handle(object)) gFocusWindow = nullptr;
        break;
    default:
        break;
    }
}

// Sorts what Pump gathered: a paint becomes the window's flag, a broadcast becomes one message for
// each top-level window, and the rest is queued. Input also updates the time of last input and,
// for mouse moves and buttons, the cursor position.
void Deliver(const MSG& msg) {
    if (msg.message == WM_PAINT) {
        if (WindowObject* object = Find(msg.hwnd)) object->mNeedsPaint = true;
        return;
    }
    if (msg.hwnd == HWND_BROADCAST) {
        for (HWND window : TopLevelWindows()) {
            MSG copy = msg;
            copy.hwnd = window;
            Enqueue(copy);
        }
        return;
    }
    if (IsInputMessage(msg.message)) {
        win32::RecordInput(GetTickCount());
        // The range stops before WM_MOUSEWHEEL, because in Win32 the wheel message carries screen
        // coordinates and adding the window's position would count it twice.
        if (msg.message >= WM_MOUSEMOVE && msg.message <= WM_MBUTTONDBLCLK) {
            if (WindowObject* object = Find(msg.hwnd)) {
                int64_t x = object->mX + GET_X_LPARAM(msg.lParam);
                int64_t y = object->mY + GET_Y_LPARAM(msg.lParam);
                // Both halves go into one atomic value, so a reader on another thread never pairs
                // an old x with a new y. A window at 100,200 with the mouse at client 10,20 stores
                // 110 and 220. The unsigned cast keeps a negative y from filling the x half with
                // ones.
                gCursorScreen = (x << 32) | static_cast<uint32_t>(y);
            }
        }
    }
    Enqueue(msg);
}

// The display server's connection when SDL's windows are X11 windows, else null.
Display* X11Display() {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    for (WindowObject* object : gWindows) {
        if (!object->mSdl) continue;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(object->mSdl, &info) && info.subsystem == SDL_SYSWM_X11)
            return info.info.x11.display;
        // The first window with an SDL window settles the answer: SDL runs one video driver at a
        // time, so the others would say the same.
        return nullptr;
    }
    return nullptr;
}

// Moves what the system has for us into the queue: SDL events, broadcasts from other
// processes, a session end. The application's loop looks for messages twice or more per
// frame, a fraction of a millisecond apart: the system is read only once kReadInterval has
// passed since the last read, which at most frame rates is once per frame, and in between
// only the events SDL already holds are taken. Reading the display server through SDL and
// the broadcast sockets costs half a dozen system calls even when nothing came, so one poll
// of them all first says which has something. An X11 display is read when its connection has
// data or Xlib already queued events (a present's round trip reads what came before its
// reply), and at least every kPumpInterval for SDL's own timed work. Window thread only.
void Pump() {
    constexpr Uint64 kReadInterval = 4;   // milliseconds; well under a frame or an update
    constexpr Uint64 kPumpInterval = 100; // SDL's delayed focus changes wait 200
    static bool sRead = false;
    static Uint64 sLastRead = 0, sLastPump = 0;
    const Uint64 now = SDL_GetTicks64();
    // After a read at 1000 ms, calls at 1001 and 1003 take only the events SDL already holds, and
    // a call at 1004 reads the system again.
    const bool read = !sRead || now - sLastRead >= kReadInterval;
    if (read) sRead = true, sLastRead = now;
    // Both start out as a full read. If there is nothing to poll or poll fails, they stay that
    // way, so no source is missed for want of an answer.
    bool pumpSdl = read, readSockets = read;
    if (read) {
        // Kept between calls so that their storage is reused and a read does not allocate each
        // time.
        thread_local std::vector<int> sockets;
        thread_local std::vector<pollfd> fds;
        sockets.clear();
        fds.clear();
        Display* display = win32::SdlVideoRunning() ? X11Display() : nullptr;
        // The display, if there is one, must be entry 0: the checks after the poll read it there
        // and start the sockets at index 1.
        if (display) fds.push_back({XConnectionNumber(display), POLLIN, 0});
        win32::BroadcastSockets(&sockets);
        for (int socket : sockets)
            fds.push_back({socket, POLLIN, 0});
        // A timeout of zero makes poll report and return at once; waiting is left to GetMessageA.
        if (!fds.empty() && poll(fds.data(), fds.size(), 0) >= 0) {
            readSockets = false;
            for (std::size_t i = display ? 1 : 0; i < fds.size(); ++i)
                readSockets = readSockets || fds[i].revents != 0;
            // Without an X11 display none of the polled descriptors speaks for SDL, so pumpSdl
            // stays true and SDL is read on every full read.
            if (display)
                pumpSdl = fds[0].revents != 0 || XEventsQueued(display, QueuedAlready) > 0 ||
                          now - sLastPump >= kPumpInterval;
        }
    }
    if (pumpSdl) sLastPump = now;
    // Gathered here first and delivered at the end, in the order SDL events, broadcasts, session
    // end.
    std::vector<MSG> messages;
    if (win32::SdlVideoRunning()) {
        if (pumpSdl) SDL_PumpEvents();
        SDL_Event event;
        // SDL_PeepEvents takes events without pumping. SDL_PollEvent could read the display again
        // and undo the saving made above.
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            TrackWindowState(event);
            Translator().Translate(event, &messages);
        }
    }
    if (readSockets) win32::PollBroadcasts(&messages);
    if (win32::TakeSessionEndRequest()) {
        MSG msg{};
        // Addressed to everyone, so that Deliver hands a copy to each top-level window.
        msg.hwnd = HWND_BROADCAST;
        msg.message = WM_ENDSESSION;
        msg.wParam = TRUE;
        msg.time = GetTickCount();
        messages.push_back(msg);
    }
    for (const MSG& msg : messages)
        Deliver(msg);
}

// A null window accepts messages for any window. The range includes both ends: 0x0200 to 0x020A
// lets through the mouse messages from WM_MOUSEMOVE to WM_MOUSEWHEEL.
bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
    if (window && msg.hwnd != window) return false;
    // As in Win32, zero for both limits means no filter by message number.
    if (filterMin == 0 && filterMax == 0) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

// The next message by Windows' priorities: queued (posted and input) messages in arrival
// order, then paint, then timers.
bool NextMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    for (auto it = gQueue.begin(); it != gQueue.end(); ++it) {
        // Messages sent from other threads have a waiting sender and are run by RunSentMessages;
        // handing one out here would lose its reply.
        if (it->mSync || !Matches(it->mMsg, window, filterMin, filterMax)) continue;
        *msg = it->mMsg;
        if (remove) gQueue.erase(it);
        return true;
    }
    // Reached when no queued message matches, and reported only to callers that give no message
    // range. A peek that does not remove leaves the flag set for the next call.
    if (gQuitPosted && (filterMin == 0 && filterMax == 0)) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(gQuitCode);
        if (remove) gQuitPosted = false;
        return true;
    }
    // The flag is not cleared here, even when the caller asks for removal. BeginPaint or
    // ValidateRect does that, so a procedure that handles WM_PAINT without either gets it again
    // and again, as on Windows.
    for (WindowObject* object : gWindows) {
        if (!object->mNeedsPaint || object->mDestroying) continue;
        MSG paint{};
        paint.hwnd = Handle(object);
        paint.message = WM_PAINT;
        paint.time = GetTickCount();
        if (!Matches(paint, window, filterMin, filterMax)) continue;
        *msg = paint;
        return true;
    }
    DWORD now = GetTickCount();
    for (Timer& timer : gTimers) {
        // The signed difference holds across the wrap of the tick count: with now at 0xFFFFFFFB
        // and the timer due at 5, it is -10, so the timer is not due yet.
        if (static_cast<int32_t>(now - timer.mNext) < 0) continue;
        MSG tick{};
        tick.hwnd = timer.mWindow;
        tick.message = WM_TIMER;
        tick.wParam = timer.mId;
        // The callback travels in the long parameter, where DispatchMessageA looks for it.
        tick.lParam = reinterpret_cast<LPARAM>(timer.mProc);
        tick.time = now;
        if (!Matches(tick, window, filterMin, filterMax)) continue;
        // Counted from now and not from the missed time, so a late timer does not fire in a burst.
        // A 20 ms timer due at 100 but read at 170 fires once and is next due at 190.
        if (remove) timer.mNext = now + timer.mInterval;
        *msg = tick;
        return true;
    }
    return false;
}

LRESULT CallProc(WindowObject* object, UINT message, WPARAM wParam, LPARAM lParam) {
    // The procedure may destroy the window, so nothing here reads the object once the procedure
    // has been entered.
    WNDPROC proc = object->mClass.mProc;
    if (!proc) return DefWindowProcA(Handle(object), message, wParam, lParam);
    return proc(Handle(object), message, wParam, lParam);
}

// Messages other threads sent run inside the window thread's next peek, as on Windows,
// and never come out of the queue as messages.
void RunSentMessages() {
    // Takes one entry per round and searches from the front again, because the procedure may add
    // or remove queue entries and make a kept iterator invalid. The inner block ends before the
    // call so that gLock is free while the procedure runs.
    for (;;) {
        QueuedMessage sent;
        {
            std::lock_guard<std::recursive_mutex> lock(gLock);
            auto it = std::find_if(gQueue.begin(), gQueue.end(),
                                   [](const QueuedMessage& q) { return q.mSync != nullptr; });
            if (it == gQueue.end()) return;
            sent = *it;
            gQueue.erase(it);
        }
        LRESULT result = 0;
        // If the window is gone the result stays 0, but the sender must still be woken below or it
        // would wait forever.
        if (WindowObject* object = Find(sent.mMsg.hwnd))
            result = CallProc(object, sent.mMsg.message, sent.mMsg.wParam, sent.mMsg.lParam);
        std::lock_guard<std::mutex> lock(sent.mSync->mMutex);
        sent.mSync->mResult = result;
        sent.mSync->mFinished = true;
        sent.mSync->mDone.notify_all();
    }
}

bool OnWindowThread() {
    // Before the first window exists any thread counts as the window thread, so an early
    // PeekMessageA or GetMessageA does the pumping itself.
    return gWindowThread == 0 || gWindowThread == GetCurrentThreadId();
}

// Turns an outer rectangle into the client area, the reverse of AdjustWindowRectEx. With a
// caption, 640 x 480 at 100,100 becomes 634 x 452 at 103,125: 3 off each side and 22 more off the
// top. Sizes smaller than the frame end at 0, and a window without a caption is left unchanged.
void ClientFromOuter(DWORD style, int* x, int* y, int* width, int* height) {
    if (!HasFrame(style)) return;
    *x += STANDIN_FRAME_SIDE;
    *y += STANDIN_FRAME_SIDE + STANDIN_FRAME_CAPTION;
    *width = std::max(0, *width - 2 * STANDIN_FRAME_SIDE);
    *height = std::max(0, *height - 2 * STANDIN_FRAME_SIDE - STANDIN_FRAME_CAPTION);
}

} // namespace

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass || !windowClass->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    win32::InstallSessionEndHandlers();
    std::lock_guard<std::recursive_mutex> lock(gLock);
    std::string name = Lower(windowClass->lpszClassName);
    // Names are compared in lower case, so "Main" and "MAIN" are one class. The first registration
    // stays in force and the second is refused.
    if (gClasses.count(name)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return 0;
    }
    gClasses[name] = {windowClass->style, windowClass->lpfnWndProc};
    return static_cast<ATOM>(0xC000 + gClasses.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    return gClasses.erase(Lower(className)) ? TRUE : FALSE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    WindowClass windowClass;
    {
        std::lock_guard<std::recursive_mutex> lock(gLock);
        auto found = gClasses.find(Lower(className));
        if (found == gClasses.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        windowClass = found->second;
        // The first window fixes the thread on which window procedures run; calls to SendMessageA
        // from other threads are queued for it from then on.
        if (gWindowThread == 0) gWindowThread = GetCurrentThreadId();
    }
    // The default in x decides for y as well, and the default in width for height, whatever those
    // arguments hold.
    if (x == CW_USEDEFAULT) x = y = 100;
    if (width == CW_USEDEFAULT) width = 640, height = 480;

    auto* object = new WindowObject();
    object->mClassName = className;
    object->mClass = windowClass;
    object->mStyle = style;
    object->mExStyle = exStyle;
    object->mTitle = windowName ? windowName : "";
    // A parent that is not one of our windows (a screen-saver host's handle) cannot hold a
    // child here: the window stands on its own.
    object->mParent = Find(parent) ? parent : nullptr;
    // Separate copies, because the creation messages below report the outer position and size the
    // caller gave, while the object and SDL need the client area.
    int cx = x, cy = y, cw = width, ch = height;
    ClientFromOuter(style, &cx, &cy, &cw, &ch);
    object->mX = cx, object->mY = cy, object->mWidth = cw, object->mHeight = ch;

    // A child, or a window whose client area is empty, exists only as a record here: it gets
    // messages and timers but has nothing on the screen.
    if (cw > 0 && ch > 0 && !object->mParent) {
        if (!win32::EnsureSdlVideo()) {
            delete object;
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        // Created hidden, so that nothing appears before the procedure has accepted WM_CREATE;
        // ShowWindow brings it up.
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (!HasFrame(style)) flags |= SDL_WINDOW_BORDERLESS;
        if (exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        const std::string title = AnsiToUtf8(object->mTitle);
        const Uint32 forRenderer = RendererWindowFlags();
        object->mSdl = SDL_CreateWindow(title.c_str(), cx, cy, cw, ch, flags | forRenderer);
        // Without the library the renderer wanted, a window as before (another renderer serves).
        if (!object->mSdl && forRenderer)
            object->mSdl = SDL_CreateWindow(title.c_str(), cx, cy, cw, ch, flags);
        if (!object->mSdl) {
            // The object is not in gWindows yet and no procedure has seen it, so a plain delete is
            // enough and no destroy messages are due.
            delete object;
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        Refresh(object);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(gLock);
        // Must come before WM_NCCREATE: the procedure may call window functions with its new
        // handle during creation, and Find knows only what is in the set.
        gWindows.insert(object);
    }
    HWND hwnd = Handle(object);
    CREATESTRUCTA create{};
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = object->mParent;
    create.cx = width, create.cy = height, create.x = x, create.y = y;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    // A procedure refuses creation with 0 here and with -1 for WM_CREATE. Either way DestroyWindow
    // cleans up, so the procedure still gets WM_DESTROY and WM_NCDESTROY for a window it refused.
    if (CallProc(object, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) == 0) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (CallProc(object, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

BOOL DestroyWindow(HWND window) {
    WindowObject* object = Find(window);
    if (!object || object->mDestroying) return FALSE;
    // Set before any procedure runs, since a handler may call DestroyWindow on the same window
    // again.
    object->mDestroying = true;
    if (win32::SyntheticPointerWindow() == window) win32::SetSyntheticPointerWindow(nullptr);
    // Children go first, as on Windows.
    std::vector<HWND> children;
    {
        // The children are listed under the lock but destroyed after it is released, because each
        // of them runs its own procedure and leaves gWindows, which would upset the loop.
        std::lock_guard<std::recursive_mutex> lock(gLock);
        for (WindowObject* other : gWindows)
            if (other->mParent == window) children.push_back(Handle(other));
    }
    for (HWND child : children)
        DestroyWindow(child);
    // The window is still in gWindows during both messages, so the procedure can go on using its
    // handle and read its user data.
    CallProc(object, WM_DESTROY, 0, 0);
    CallProc(object, WM_NCDESTROY, 0, 0);
    std::vector<std::shared_ptr<SyncSend>> abandoned;
    {
        std::lock_guard<std::recursive_mutex> lock(gLock);
        // Timers and queued messages are cleared after the last procedure call, so that those
        // added while handling WM_DESTROY go too. Nothing may refer to the handle once the object
        // is deleted.
        gTimers.erase(std::remove_if(gTimers.begin(), gTimers.end(),
                                     [window](const Timer& t) { return t.mWindow == window; }),
                      gTimers.end());
        for (auto it = gQueue.begin(); it != gQueue.end();) {
            if (it->mMsg.hwnd == window) {
                if (it->mSync) abandoned.push_back(it->mSync);
                it = gQueue.erase(it);
            } else {
                ++it;
            }
        }
        gWindows.erase(object);
        if (gActiveWindow == window) gActiveWindow = nullptr;
        if (gFocusWindow == window) gFocusWindow = nullptr;
        if (gCaptureWindow == window) gCaptureWindow = nullptr;
    }
    // Senders on other threads still waiting for this window are released with the result 0, which
    // SyncSend starts with; without this they would never wake. It happens outside gLock, which
    // the woken threads may want.
    for (auto& sync : abandoned) {
        std::lock_guard<std::mutex> lock(sync->mMutex);
        sync->mFinished = true;
        sync->mDone.notify_all();
    }
    if (object->mSdl) SDL_DestroyWindow(object->mSdl);
    object->mMagic = 0;
    delete object;
    return TRUE;
}

BOOL IsWindow(HWND window) {
    return Find(window) ? TRUE : FALSE;
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    WindowObject* object = Find(window);
    if (!object) return 0;
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_USERDATA:
        old = object->mUserData;
        object->mUserData = value;
        break;
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(object->mClass.mProc);
        // Changes this window's copy of the class. The old procedure is returned so that a
        // subclassing caller can pass messages on to it.
        object->mClass.mProc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWL_STYLE:
        old = static_cast<LONG_PTR>(object->mStyle);
        // Only the stored style changes. The frame arithmetic in GetWindowRect and MoveWindow
        // follows it from now on, while the SDL window keeps the border it was created with.
        object->mStyle = static_cast<DWORD>(value);
        break;
    case GWL_EXSTYLE:
        old = static_cast<LONG_PTR>(object->mExStyle);
        object->mExStyle = static_cast<DWORD>(value);
        if (object->mSdl)
            SDL_SetWindowAlwaysOnTop(object->mSdl, (object->mExStyle & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        break;
    }
    return old;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
    WindowObject* object = Find(window);
    if (!object) return 0;
    switch (index) {
    case GWLP_USERDATA:
        return object->mUserData;
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(object->mClass.mProc);
    case GWL_STYLE:
        return static_cast<LONG_PTR>(object->mStyle);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(object->mExStyle);
    default:
        return 0;
    }
}

// The result tells whether the window was visible before the call, not whether the command worked,
// so FALSE is the normal answer for a first show.
BOOL ShowWindow(HWND window, int command) {
    WindowObject* object = Find(window);
    if (!object) return FALSE;
    BOOL wasVisible = object->mVisible ? TRUE : FALSE;
    SDL_Window* sdl = object->mSdl;
    bool activate = false;
    switch (command) {
    case SW_HIDE:
        object->mVisible = false;
        if (sdl) SDL_HideWindow(sdl);
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        object->mVisible = true;
        object->mMinimized = true;
        if (sdl) {
            SDL_ShowWindow(sdl);
            SDL_MinimizeWindow(sdl);
        }
        break;
    case SW_SHOWMAXIMIZED:
        object->mVisible = true;
        object->mMaximized = true;
        activate = true;
        if (sdl) {
            SDL_ShowWindow(sdl);
            SDL_MaximizeWindow(sdl);
        }
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        object->mVisible = true;
        activate = true;
        if (sdl) {
            SDL_ShowWindow(sdl);
            // Tested before the flags are cleared below, so SDL is asked to restore only a window
            // that was minimized or maximized.
            if (object->mMinimized || object->mMaximized) SDL_RestoreWindow(sdl);
        }
        object->mMinimized = object->mMaximized = false;
        break;
    case SW_SHOW:
        activate = true;
        [[fallthrough]];
    default: // SW_SHOWNOACTIVATE, SW_SHOWNA
        object->mVisible = true;
        if (sdl) SDL_ShowWindow(sdl);
        break;
    }
    if (activate && !object->mParent) gActiveWindow = window;
    if (!object->mVisible && gActiveWindow == window) gActiveWindow = nullptr;
    // Going from hidden to visible asks for a paint; showing a window that is already visible does
    // not.
    if (object->mVisible && !wasVisible) object->mNeedsPaint = true;
    return wasVisible;
}

BOOL UpdateWindow(HWND window) {
    WindowObject* object = Find(window);
    if (!object) return FALSE;
    // Calls the procedure directly, ahead of everything in the queue, and does nothing when no
    // paint is due.
    if (object->mNeedsPaint) CallProc(object, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL IsWindowVisible(HWND window) {
    WindowObject* object = Find(window);
    return object && object->mVisible ? TRUE : FALSE;
}

BOOL IsIconic(HWND window) {
    WindowObject* object = Find(window);
    return object && object->mMinimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window) {
    WindowObject* object = Find(window);
    return object && object->mMaximized ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND window) {
    WindowObject* object = Find(window);
    if (!object) return FALSE;
    if (object->mSdl) SDL_RaiseWindow(object->mSdl);
    gActiveWindow = gFocusWindow = window;
    return TRUE;
}

HWND GetForegroundWindow() {
    return gActiveWindow;
}
HWND GetActiveWindow() {
    return gActiveWindow;
}

HWND SetFocus(HWND window) {
    HWND old = gFocusWindow;
    // Null is a valid argument and takes the focus away from every window; a bad handle returns
    // null and leaves the focus as it was.
    if (window && !Find(window)) return nullptr;
    gFocusWindow = window;
    if (WindowObject* object = Find(window); object && object->mSdl && object->mVisible)
        SDL_SetWindowInputFocus(object->mSdl);
    return old;
}

HWND GetFocus() {
    return gFocusWindow;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    WindowObject* object = Find(window);
    if (!object) return FALSE;
    BOOL wasDisabled = object->mEnabled ? FALSE : TRUE;
    bool now = enable != FALSE;
    // WM_ENABLE is sent for a real change only, and after the new state is stored, so the handler
    // already sees it. The return value is the earlier state: TRUE if the window was disabled.
    if (now != object->mEnabled) {
        object->mEnabled = now;
        SendMessageA(window, WM_ENABLE, now ? TRUE : FALSE, 0);
    }
    return wasDisabled;
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
    WindowObject* object = Find(window);
    if (!object) return FALSE;
    object->mTitle = text ? text : "";
    if (object->mSdl) SDL_SetWindowTitle(object->mSdl, AnsiToUtf8(object->mTitle).c_str());
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
    WindowObject* object = Find(window);
    if (!object) return FALSE;
    // The arguments describe the outer rectangle, while the object and SDL keep the client area.
    ClientFromOuter(object->mStyle, &x, &y, &width, &height);
    {
        std::lock_guard<std::recursive_mutex> lock(gLock);
        object->mX = x, object->mY = y, object->mWidth = width, object->mHeight = height;
    }
    if (object->mSdl) {
        SDL_SetWindowPosition(object->mSdl, x, y);
        // An SDL window cannot have an empty size, so with a width or height of 0 SDL keeps its
        // last one.
        if (width > 0 && height > 0) SDL_SetWindowSize(object->mSdl, width, height);
    }
    return TRUE;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    WindowObject* object = Find(window);
    if (!object) return FALSE;
    RECT outer;
    GetWindowRect(window, &outer);
    // The parts the caller does not want changed are filled in from the present outer rectangle,
    // so one MoveWindow call serves every mix of flags. It takes off the same frame that
    // GetWindowRect put on, and the client area comes out unchanged.
    if (flags & SWP_NOMOVE) x = outer.left, y = outer.top;
    if (flags & SWP_NOSIZE) width = outer.right - outer.left, height = outer.bottom - outer.top;
    MoveWindow(window, x, y, width, height, TRUE);
    // Of the insert-after values only the two topmost ones have an effect; other z-order requests
    // are ignored.
    if (!(flags & SWP_NOZORDER) && (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST)) {
        if (insertAfter == HWND_TOPMOST)
            object->mExStyle |= WS_EX_TOPMOST;
        else
            object->mExStyle &= ~WS_EX_TOPMOST;
        if (object->mSdl)
            SDL_SetWindowAlwaysOnTop(object->mSdl, insertAfter == HWND_TOPMOST ? SDL_TRUE : SDL_FALSE);
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    WindowObject* object = Find(window);
    if (!rect) return FALSE;
    *rect = RECT{0, 0, 0, 0};
    // The rectangle has been zeroed by now, so even a bad handle leaves defined values behind.
    if (!object) return FALSE;
    Refresh(object);
    rect->right = object->mWidth;
    rect->bottom = object->mHeight;
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    WindowObject* object = Find(window);
    if (!rect || !object) return FALSE;
    Refresh(object);
    *rect = RECT{object->mX, object->mY, object->mX + object->mWidth, object->mY + object->mHeight};
    // Puts the nominal frame back around the client area: 634 x 452 at 103,125 with a caption
    // gives 100,100 to 740,580.
    AdjustWindowRectEx(rect, object->mStyle, FALSE, object->mExStyle);
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(rect, style, menu, 0);
}

// The menu flag and the extended style have no influence on the result; only the caption bits of
// the style do.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD) {
    if (!rect) return FALSE;
    if (HasFrame(style)) {
        rect->left -= STANDIN_FRAME_SIDE;
        rect->right += STANDIN_FRAME_SIDE;
        rect->top -= STANDIN_FRAME_SIDE + STANDIN_FRAME_CAPTION;
        rect->bottom += STANDIN_FRAME_SIDE;
    }
    return TRUE;
}

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
    WindowObject* object = Find(window);
    if (!placement || !object) return FALSE;
    Refresh(object);
    placement->flags = 0;
    // The first state that applies wins: a hidden window reports SW_HIDE even if it is also
    // minimized, and minimized goes before maximized.
    placement->showCmd = !object->mVisible    ? SW_HIDE
                         : object->mMinimized ? SW_SHOWMINIMIZED
                         : object->mMaximized ? SW_SHOWMAXIMIZED
                                              : SW_SHOWNORMAL;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    GetWindowRect(window, &placement->rcNormalPosition);
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
    WindowObject* object = Find(window);
    if (!object || !point) return FALSE;
    // Asks SDL for the present position, so this belongs on the window thread. ScreenToClient does
    // without it for the sake of the cursor thread.
    Refresh(object);
    std::lock_guard<std::recursive_mutex> lock(gLock);
    point->x += object->mX;
    point->y += object->mY;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    // Reads only what the main thread last stored, under the lock, so that the cursor
    // thread may call it while the window is moved or destroyed.
    std::lock_guard<std::recursive_mutex> lock(gLock);
    // Find takes gLock a second time here, which works because the mutex is recursive.
    WindowObject* object = Find(window);
    if (!object || !point) return FALSE;
    point->x -= object->mX;
    point->y -= object->mY;
    return TRUE;
}

namespace win32 {

// Here rather than with the synthetic input, so that a program without it links none of it.
void SetSyntheticPointerWindow(HWND window) {
    gSyntheticPointerWindow = window;
}

HWND SyntheticPointerWindow() {
    return gSyntheticPointerWindow;
}

} // namespace win32

HWND WindowFromPoint(POINT point) {
    // Only the window the mouse is in can be under the cursor: other programs' windows are
    // out of reach, so elsewhere there is no window of ours.
    SDL_Window* focus = win32::SdlVideoRunning() ? SDL_GetMouseFocus() : nullptr;
    HWND window = focus ? WindowFromSdlWindowId(SDL_GetWindowID(focus)) : win32::SyntheticPointerWindow();
    WindowObject* object = Find(window);
    if (!object) return nullptr;
    // The right and bottom edges are outside: a window 640 wide at x = 0 contains 639 but not 640.
    if (point.x < object->mX || point.y < object->mY || point.x >= object->mX + object->mWidth ||
        point.y >= object->mY + object->mHeight)
        return nullptr;
    return window;
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
    if (WindowObject* object = Find(window)) {
        // The whole window is marked, whatever rectangle was given; the paint follows from
        // NextMessage or UpdateWindow.
        object->mNeedsPaint = true;
        return TRUE;
    }
    return FALSE;
}

BOOL ValidateRect(HWND window, const RECT*) {
    if (WindowObject* object = Find(window)) {
        object->mNeedsPaint = false;
        return TRUE;
    }
    return FALSE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    WindowObject* object = Find(window);
    if (!object) return nullptr;
    // Cleared before the drawing starts, so an InvalidateRect made while painting counts towards
    // another paint and is not lost.
    object->mNeedsPaint = false;
    if (paint) {
        *paint = PAINTSTRUCT{};
        paint->rcPaint = RECT{0, 0, object->mWidth, object->mHeight};
        // The device context is the window object under another type. It holds nothing of its own,
        // so EndPaint has nothing to release.
        paint->hdc = reinterpret_cast<HDC>(object);
    }
    return reinterpret_cast<HDC>(object);
}

BOOL EndPaint(HWND, const PAINTSTRUCT*) {
    return TRUE;
}

HWND GetParent(HWND window) {
    WindowObject* object = Find(window);
    return object ? object->mParent : nullptr;
}

SDL_Window* GetSdlWindow(HWND window) {
    WindowObject* object = Find(window);
    return object ? object->mSdl : nullptr;
}

HWND WindowFromSdlWindowId(unsigned int windowId) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    for (WindowObject* object : gWindows)
        if (object->mSdl && SDL_GetWindowID(object->mSdl) == windowId) return Handle(object);
    // An event may still name a window that was destroyed before it was read; callers get null for
    // it and must expect that.
    return nullptr;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) return FALSE;
    // Other threads may look into the queue but must not pump SDL or run window procedures, so for
    // them the call sees only what is already there.
    if (OnWindowThread()) {
        Pump();
        RunSentMessages();
    }
    return NextMessage(msg, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    // The result has three values as in Win32: -1 for a null pointer, FALSE for WM_QUIT and TRUE
    // for other messages.
    if (!msg) return -1;
    for (;;) {
        if (OnWindowThread()) {
            Pump();
            RunSentMessages();
        }
        if (NextMessage(msg, window, filterMin, filterMax, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        // The wait is cut into steps of 5 ms because due timers, messages posted by other threads
        // and broadcasts do not wake SDL. With a null event pointer SDL leaves what arrived in its
        // own queue, where the next Pump finds it.
        if (win32::SdlVideoRunning())
            SDL_WaitEventTimeout(nullptr, 5);
        else
            Sleep(5);
    }
}

BOOL TranslateMessage(const MSG* msg) {
    // Characters were made from the SDL events already, right behind their key messages.
    if (!msg) return FALSE;
    return msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    // A timer with a callback goes straight to it and the window procedure never sees the message.
    // The window may be null here.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    WindowObject* object = Find(msg->hwnd);
    // A message posted without a window, or one whose window was destroyed after it was read, ends
    // here.
    if (!object) return 0;
    return CallProc(object, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 takes the long way: WM_SYSCOMMAND with SC_CLOSE, then WM_CLOSE, then
        // DestroyWindow. Both messages go through the window's procedure, which can stop the
        // closing at either one.
        if (wParam == VK_F4) SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are masked off because the system may use them: 0xF062 still counts as
        // SC_CLOSE, 0xF060.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            SendMessageA(window, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(window, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(window, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(window, SW_RESTORE);
            break;
        default:
            break; // no system screen saver or monitor power-off to start from here
        }
        return 0;
    case WM_PAINT:
        // Clears the paint flag for a procedure that does not paint; otherwise NextMessage would
        // return WM_PAINT without end.
        ValidateRect(window, nullptr);
        return 0;
    case WM_ERASEBKGND:
    case WM_QUERYOPEN:
    case WM_QUERYENDSESSION:
    case WM_NCACTIVATE:
    case WM_NCCREATE:
        // CreateWindowExA takes a 0 for WM_NCCREATE as a refusal, so a window that passes this
        // message on depends on TRUE here.
        return TRUE;
    default:
        return 0;
    }
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    if (window == HWND_BROADCAST) {
        for (HWND top : TopLevelWindows()) {
            msg.hwnd = top;
            Enqueue(msg);
        }
        // Only registered numbers mean the same in every process; a WM_USER value is private to
        // the program and stays in it.
        if (win32::IsRegisteredMessage(message))
            win32::SendBroadcastToOtherProcesses(message, wParam, lParam);
        return TRUE;
    }
    // A null window is accepted: the message reaches the reader of the queue with no window, and
    // DispatchMessageA drops it.
    if (window && !Find(window)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    msg.hwnd = window;
    Enqueue(msg);
    return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == HWND_BROADCAST) {
        for (HWND top : TopLevelWindows())
            SendMessageA(top, message, wParam, lParam);
        return 0;
    }
    WindowObject* object = Find(window);
    if (!object) return 0;
    // On the window thread the procedure runs at once, ahead of whatever is queued.
    if (OnWindowThread()) return CallProc(object, message, wParam, lParam);
    auto sync = std::make_shared<SyncSend>();
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    // From another thread the message waits until the window thread next calls PeekMessageA or
    // GetMessageA. The sender must hold no lock that thread needs to get there, gLock included, or
    // both stand still.
    Enqueue(msg, sync);
    std::unique_lock<std::mutex> lock(sync->mMutex);
    sync->mDone.wait(lock, [&] { return sync->mFinished; });
    return sync->mResult;
}

void PostQuitMessage(int exitCode) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    gQuitPosted = true;
    gQuitCode = exitCode;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (window && !Find(window)) return 0;
    std::lock_guard<std::recursive_mutex> lock(gLock);
    // Without a window the caller's id is ignored and a fresh one is returned, which KillTimer
    // needs together with a null window.
    if (!window) id = ++gNextTimerId;
    // An interval of 0 becomes 1 ms, so that a timer that has just fired is not due again in the
    // same millisecond, keeping the others from their turn.
    UINT interval = std::max<UINT>(elapse, 1);
    for (Timer& timer : gTimers) {
        // Setting a timer that exists changes its interval and callback and starts its wait anew,
        // without adding a second one.
        if (timer.mWindow == window && timer.mId == id) {
            timer.mInterval = interval;
            timer.mNext = GetTickCount() + interval;
            timer.mProc = proc;
            return id;
        }
    }
    gTimers.push_back({window, id, interval, GetTickCount() + interval, proc});
    return window ? 1 : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    auto it = std::find_if(gTimers.begin(), gTimers.end(),
                           [&](const Timer& t) { return t.mWindow == window && t.mId == id; });
    if (it == gTimers.end()) return FALSE;
    // Timer messages are made when they are read and do not wait in the queue, so removing the
    // entry leaves no late WM_TIMER behind.
    gTimers.erase(it);
    return TRUE;
}

HWND SetCapture(HWND window) {
    HWND old = gCaptureWindow;
    // A null or unknown window ends the capture, just as ReleaseCapture does.
    gCaptureWindow = Find(window) ? window : nullptr;
    if (win32::SdlVideoRunning()) SDL_CaptureMouse(gCaptureWindow ? SDL_TRUE : SDL_FALSE);
    return old;
}

BOOL ReleaseCapture() {
    gCaptureWindow = nullptr;
    if (win32::SdlVideoRunning()) SDL_CaptureMouse(SDL_FALSE);
    return TRUE;
}

HWND GetCapture() {
    return gCaptureWindow;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    // Loaded once, so that both coordinates come from the same store.
    int64_t packed = gCursorScreen;
    point->x = static_cast<LONG>(packed >> 32);
    // The cast through a signed 32-bit value restores the sign: a y of -5, stored as 0xFFFFFFFB,
    // comes back as -5.
    point->y = static_cast<LONG>(static_cast<int32_t>(packed & 0xFFFFFFFF));
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    // Stored at once, so a GetCursorPos right after this call sees the new position without
    // waiting for SDL to report the move.
    gCursorScreen = (static_cast<int64_t>(x) << 32) | static_cast<uint32_t>(y);
    if (win32::SdlVideoRunning()) SDL_WarpMouseGlobal(x, y);
    return TRUE;
}

UINT GetDoubleClickTime() {
    return SdlEventTranslator::kDoubleClickTime;
}
