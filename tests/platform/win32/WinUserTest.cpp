/*
 * Checks the window layer: creating and destroying windows, the message queue, timers, sends
 * between threads, broadcasts between processes, message boxes, frames and cursors. Most windows
 * here use RecordingProc, which notes each message in gSeen before it answers, while Drain empties
 * the queue without dispatching; so gSeen shows what a procedure was called with and Drain what
 * was waiting. A test that reads gSeen clears it first, since the list is shared. Tests usually
 * drain once after MakeWindow, to get rid of the messages creation leaves behind.
 */
#include "platform/win32/WinUser.h"

#include "platform/win32/WinBase.h"
#include "platform/win32/WinFolders.h"
#include "platform/win32/WinGdiBitmap.h"
#include "platform/win32/WinGdiFont.h"

#include <atomic>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Shared by all windows of the class and not locked, so it relies on the procedure running on the
// test's own thread.
std::vector<UINT> gSeen;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    gSeen.push_back(message);
    // Answers with twice wParam, so a sender can tell that its message was handled here and that
    // the result found its way back.
    if (message == WM_USER + 1) return static_cast<LRESULT>(wParam * 2);
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeWindow(int width = 320, int height = 200) {
    static bool sRegistered = false;
    // The class is registered at the first call and stays for the process, because a second
    // registration of the name would fail.
    if (!sRegistered) {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "TestWindow";
        EXPECT_NE(RegisterClassA(&wc), 0);
        sRegistered = true;
    }
    return CreateWindowExA(0, "TestWindow", "Test", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr,
                           nullptr);
}

std::vector<MSG> Drain() {
    std::vector<MSG> messages;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Validating ends the paint request, which would otherwise come again without end. Paints
        // are left out of the result, so tests can compare exact counts.
        if (msg.message == WM_PAINT) {
            ValidateRect(msg.hwnd, nullptr);
            continue;
        }
        messages.push_back(msg);
    }
    return messages;
}

bool Contains(const std::vector<UINT>& list, UINT message) {
    return std::find(list.begin(), list.end(), message) != list.end();
}

} // namespace

TEST(WinUser, WindowLifeAndPostedMessagesInOrder) {
    gSeen.clear();
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    // These come while CreateWindowExA is still running: they go straight to the procedure and do
    // not wait in the queue.
    EXPECT_TRUE(Contains(gSeen, WM_NCCREATE));
    EXPECT_TRUE(Contains(gSeen, WM_CREATE));
    EXPECT_NE(GetSdlWindow(window), nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, 1234);
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), 1234);

    Drain();
    PostMessageA(window, WM_USER + 5, 1, 0);
    // A key message between two of the program's own shows that posted kinds share one order and
    // that neither is moved ahead.
    PostMessageA(window, WM_KEYDOWN, 'A', 0);
    PostMessageA(window, WM_USER + 6, 2, 0);
    std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, static_cast<UINT>(WM_USER + 5));
    EXPECT_EQ(got[1].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(got[2].wParam, 2u);
    gSeen.clear();
    // Drain took the message out without calling the procedure; dispatching is what brings it to
    // RecordingProc, and exactly once.
    DispatchMessageA(&got[1]);
    EXPECT_EQ(gSeen, std::vector<UINT>{WM_KEYDOWN});

    // A 0 x 0 window has no SDL window behind it: the application's invisible window.
    HWND invisible = CreateWindowExA(0, "TestWindow", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(invisible, nullptr);
    EXPECT_EQ(GetSdlWindow(invisible), nullptr);

    gSeen.clear();
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(Contains(gSeen, WM_DESTROY));
    EXPECT_FALSE(IsWindow(window));
    // Posting to a destroyed window fails and does not leave a message that nobody could receive.
    EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));
    DestroyWindow(invisible);
}

TEST(WinUser, TimerTicksNeverPileUp) {
    DWORD now = 5000;
    SetTimeSourceForTesting([&] { return now; }, [&](DWORD ms) { now += ms; });
    HWND window = MakeWindow();
    Drain();
    SetTimer(window, 100, 10, nullptr);
    // The first tick is due a full interval after SetTimer, so nothing comes at once.
    EXPECT_TRUE(Drain().empty());
    now += 1000; // a hundred intervals while the loop was blocked
    std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(got[0].wParam, 100u);
    // The next tick counts from the one delivered at 6000, so it is due at 6010: nothing at 6009,
    // one at 6010.
    now += 9;
    EXPECT_TRUE(Drain().empty());
    now += 1;
    EXPECT_EQ(Drain().size(), 1u);
    // Other messages come before a due timer.
    now += 10;
    PostMessageA(window, WM_USER, 0, 0);
    // The timer was already due when the message was posted, yet the posted one comes out first.
    got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(got[1].message, static_cast<UINT>(WM_TIMER));
    KillTimer(window, 100);
    DestroyWindow(window);
    // The clock functions refer to the local variable now, so they are removed before it goes out
    // of scope.
    SetTimeSourceForTesting(nullptr, nullptr);
}

TEST(WinUser, MouseMovesCoalesceButClicksDoNot) {
    HWND window = MakeWindow();
    Drain();
    PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(3, 3));
    std::vector<MSG> got = Drain();
    // Four were posted. The move to 2, 2 replaced the one to 1, 1, but the last move stays
    // separate, since a click lies between and its place must not change.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].lParam, MAKELPARAM(2, 2));
    EXPECT_EQ(got[1].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(got[2].lParam, MAKELPARAM(3, 3));
    DestroyWindow(window);
}

TEST(WinUser, MessageSentFromAnotherThreadRunsOnTheWindowThread) {
    HWND window = MakeWindow();
    Drain();
    // Zero means no answer yet; this works because the expected answer, twice 21, is not zero.
    std::atomic<LRESULT> result{0};
    std::thread sender([&] { result = SendMessageA(window, WM_USER + 1, 21, 0); });
    // The sender is blocked until this thread looks at its queue, so the loop has to keep peeking.
    // Joining first would leave both waiting for each other.
    while (result == 0) {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        std::this_thread::yield();
    }
    sender.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(SendMessageA(window, WM_USER + 1, 5, 0), 10); // same thread: at once
    DestroyWindow(window);
}

TEST(WinUser, AltF4ClosesThroughTheDefaultProcedure) {
    gSeen.clear();
    HWND window = MakeWindow();
    // The default procedure turns the key into WM_SYSCOMMAND, that into WM_CLOSE, and that into
    // the end of the window. All of it happens inside this one call.
    SendMessageA(window, WM_SYSKEYDOWN, VK_F4, static_cast<LPARAM>(KF_ALTDOWN_BIT));
    EXPECT_TRUE(Contains(gSeen, WM_SYSCOMMAND));
    EXPECT_TRUE(Contains(gSeen, WM_CLOSE));
    EXPECT_FALSE(IsWindow(window)); // nothing stopped the default close
}

TEST(WinUser, RegisteredMessageIsBroadcastToOtherProcesses) {
    const char* name = "BroadcastTestNotify";
    std::string folder = RuntimeFolder() + "/messages";
    // The fork comes before the message is registered, so the child has to register the name for
    // itself, as a separate program would.
    pid_t child = fork();
    if (child == 0) {
        // Waits for the parent's listening socket, then broadcasts as a second instance would.
        for (int i = 0; i < 500; ++i) {
            bool found = false;
            if (DIR* dir = opendir(folder.c_str())) {
                while (dirent* e = readdir(dir))
                    if (std::string(e->d_name).rfind("BroadcastTestNotify.", 0) == 0) found = true;
                closedir(dir);
            }
            if (found) break;
            usleep(10000);
        }
        UINT message = RegisterWindowMessageA(name);
        _exit(PostMessageA(HWND_BROADCAST, message, 0, 77) ? 0 : 1);
    }
    UINT message = RegisterWindowMessageA(name);
    // Registered messages have numbers from 0xC000 up, apart from WM_USER and the system's own.
    EXPECT_GE(message, 0xC000u);
    // Names are compared without regard to case, and asking again gives the same number.
    EXPECT_EQ(RegisterWindowMessageA("broadcasttestnotify"), message);
    // A broadcast is delivered to windows, so one must exist for Drain to find it in the queue.
    HWND window = MakeWindow();
    int status = 0;
    // The child must have sent before the queue is searched; its exit code says whether the post
    // succeeded.
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The sockets are read a few milliseconds apart at most: look until the broadcast is in.
    std::vector<MSG> got = Drain();
    // Stops at the first message, or after about two seconds.
    for (int i = 0; i < 200 && got.empty(); ++i) {
        usleep(10000);
        got = Drain();
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, message);
    EXPECT_EQ(got[0].hwnd, window);
    EXPECT_EQ(got[0].lParam, 77);
    DestroyWindow(window);
}

TEST(WinUser, MessageBoxNeverWaitsUnderTests) {
    testing::internal::CaptureStderr();
    // The box answers at once with its agreeing button, OK here and Yes below, and writes its text
    // to stderr. The byte 0x80 comes out there as the three UTF-8 bytes of the euro sign.
    EXPECT_EQ(MessageBoxA(nullptr, "Something \x80 happened", "FATAL ERROR", MB_ICONERROR), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "Sure?", "Question", MB_YESNO), IDYES);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("FATAL ERROR: Something \xE2\x82\xAC happened\n"), std::string::npos) << err;
}

TEST(WinUser, WindowFrameIsCountedConsistently) {
    RECT rect{0, 0, 1280, 720};
    AdjustWindowRect(&rect, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE);
    // The frame adds 6 to the width and 28 to the height. A window made with that outer size must
    // give back a client area of 1280 x 720.
    EXPECT_EQ(rect.right - rect.left, 1286);
    EXPECT_EQ(rect.bottom - rect.top, 748);
    HWND window = CreateWindowExA(0, "TestWindow", "Framed", WS_POPUP | WS_CAPTION, 64, 64, 1286, 748,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 1280);
    EXPECT_EQ(client.bottom, 720);
    DestroyWindow(window);
}

TEST(WinUser, ColourCursorsAreMadeOnlyFromAMatchingBitmapPair) {
    // A top-down 2x2 bitmap: its first stored row is the cursor's top row.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = -2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP color = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(color, nullptr);
    // The top byte is alpha: two opaque pixels, one about half transparent and one fully so. The
    // values differ, so a swapped row or column would show.
    const std::uint32_t stored[4] = {0xFF000001u, 0xFF000002u, 0x80000003u, 0x00000004u};
    std::memcpy(bits, stored, sizeof stored);
    HBITMAP mask = CreateBitmap(2, 2, 1, 1, nullptr);
    HBITMAP wrongMask = CreateBitmap(3, 2, 1, 1, nullptr);
    ASSERT_NE(mask, nullptr);

    // TRUE asks for an icon and not a cursor, which is refused even with a matching pair.
    ICONINFO icon{TRUE, 0, 0, mask, color};
    EXPECT_EQ(CreateIconIndirect(&icon), nullptr);
    // The mask is 3 x 2 and the colours 2 x 2, so the sizes do not agree.
    ICONINFO mismatched{FALSE, 0, 0, wrongMask, color};
    EXPECT_EQ(CreateIconIndirect(&mismatched), nullptr);
    ICONINFO noMask{FALSE, 0, 0, nullptr, color};
    EXPECT_EQ(CreateIconIndirect(&noMask), nullptr);

    ICONINFO good{FALSE, 1, 0, mask, color};
    HCURSOR cursor = reinterpret_cast<HCURSOR>(CreateIconIndirect(&good));
    ASSERT_NE(cursor, nullptr);
    // The bitmaps stay the caller's; the cursor keeps its own copy of the pixels.
    EXPECT_TRUE(DeleteObject(color));
    // The second delete fails because the first one freed the bitmap; the cursor made from it did
    // not keep it alive.
    EXPECT_FALSE(DeleteObject(color));
    EXPECT_TRUE(DeleteObject(mask));
    EXPECT_TRUE(DeleteObject(wrongMask));
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    POINT hotSpot{};
    ASSERT_TRUE(GetColorCursorForTesting(cursor, &width, &height, &pixels, &hotSpot));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(hotSpot.x, 1);
    EXPECT_EQ(hotSpot.y, 0);
    // Compared after the bitmaps are gone: same order, top row first, and alpha unchanged.
    EXPECT_EQ(pixels, std::vector<std::uint32_t>(stored, stored + 4));
    EXPECT_TRUE(DestroyCursor(cursor));
}

TEST(WinUser, BitmapsOfOtherFormatsAreRefused) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 4;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    // Set to something other than null beforehand, so the check below proves that the failed call
    // cleared it.
    void* bits = &info;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    // The depth is put right first, so that the zero width alone is the reason for the refusal.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biWidth = 0;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    // A plain bitmap with 8 bits a pixel is refused, and so is one without width.
    EXPECT_EQ(CreateBitmap(4, 4, 1, 8, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(0, 4, 1, 1, nullptr), nullptr);
}
