// Input made for the tools that play the game arrives as the window messages real input
// makes: the events go through SDL's queue and the event translator.
#include "platform/win32/SyntheticInput.h"

#include "platform/win32/WinBase.h"
#include "platform/win32/WinUser.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Leaves each message to the default procedure, so the tests judge what came through the queue and
// not what a handler made of it.
LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

class SyntheticInputTest : public ::testing::Test {
protected:
    // The order matters: the fake clock is in place before the window exists, and the last Drain
    // throws away what creating and showing the window queued, so a test counts its own messages
    // alone.
    void SetUp() override {
        // A class name can be registered once in a process, so the static runs this for the first
        // test and the later ones reuse the result.
        static const bool sRegistered = [] {
            WNDCLASSA wc{};
            // Without this style a window gets a second WM_LBUTTONDOWN in place of
            // WM_LBUTTONDBLCLK.
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = PlainProc;
            wc.lpszClassName = "SyntheticInputWindow";
            return RegisterClassA(&wc) != 0;
        }();
        ASSERT_TRUE(sRegistered);
        // Sleep moves mNow on instead of waiting. Both functions hold this fixture's address, so
        // TearDown has to take them out again.
        SetTimeSourceForTesting([this] { return mNow; }, [this](DWORD ms) { mNow += ms; });
        mWindow = CreateWindowExA(0, "SyntheticInputWindow", "Input", WS_POPUP, 0, 0, 320, 200, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(mWindow, nullptr);
        ShowWindow(mWindow, SW_SHOW);
        Drain();
    }
    void TearDown() override {
        DestroyWindow(mWindow);
        SetTimeSourceForTesting(nullptr, nullptr);
    }

    // The input messages that came, in order.
    std::vector<MSG> Drain() {
        std::vector<MSG> messages;
        MSG msg;
        // The null window takes messages of all the thread's windows, so the queue is emptied; the
        // test on hwnd below picks out ours.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A WM_PAINT comes back until its region is validated, so the loop would not end
            // without this.
            if (msg.message == WM_PAINT) ValidateRect(msg.hwnd, nullptr);
            const bool input = (msg.message >= WM_KEYDOWN && msg.message <= WM_SYSCHAR) ||
                               (msg.message >= WM_MOUSEMOVE && msg.message <= WM_MBUTTONDBLCLK) ||
                               msg.message == WM_CLOSE;
            if (input && msg.hwnd == mWindow) messages.push_back(msg);
        }
        return messages;
    }

    DWORD mNow = 100000;
    HWND mWindow = nullptr;
};

TEST_F(SyntheticInputTest, AClickComesAsTheSystemsMessagesAndPutsThePointerInTheWindow) {
    ASSERT_TRUE(SyntheticMouseMove(mWindow, 30, 40));
    ASSERT_TRUE(SyntheticMouseButton(mWindow, 30, 40, true));
    ASSERT_TRUE(SyntheticMouseButton(mWindow, 30, 40, false));
    std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(got[1].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(got[1].wParam, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(got[2].message, static_cast<UINT>(WM_LBUTTONUP));
    for (const MSG& msg : got)
        EXPECT_EQ(msg.lParam, MAKELPARAM(30, 40));
    // The window's corner is at 0, 0 of the screen, so the client point and the screen point are
    // the same place.
    POINT cursor{0, 0};
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(WindowFromPoint(cursor), mWindow);
}

TEST_F(SyntheticInputTest, DoubleClicksFollowTheProgramsClock) {
    // Returns the first message of a press and release, which tells a single press from a double
    // one. Moves must be drained beforehand, or front() would be the move.
    auto click = [this] {
        SyntheticMouseButton(mWindow, 10, 10, true);
        SyntheticMouseButton(mWindow, 10, 10, false);
        return Drain().front().message;
    };
    SyntheticMouseMove(mWindow, 10, 10);
    Drain();
    EXPECT_EQ(click(), static_cast<UINT>(WM_LBUTTONDOWN));
    mNow += 600; // later than a double click
    EXPECT_EQ(click(), static_cast<UINT>(WM_LBUTTONDOWN));
    // The late second click began a new pair, so the third, 100 ms after it, completes a double
    // click.
    mNow += 100;
    EXPECT_EQ(click(), static_cast<UINT>(WM_LBUTTONDBLCLK));
}

TEST_F(SyntheticInputTest, KeysComeWithTheirCodesAndTheCharactersTheyMake) {
    struct Case {
        int key;
        WPARAM character; // 0: none
    };
    // Q, 7 and the space bar make no character here, because text comes by SyntheticText; Return,
    // Escape, Backspace and Tab bring their control codes. VK_F1 + 11 is F12, the last function
    // key taken.
    const std::vector<Case> cases = {{'Q', 0},        {'7', 0},     {VK_SPACE, 0}, {VK_RETURN, 13},
                                     {VK_ESCAPE, 27}, {VK_BACK, 8}, {VK_TAB, 9},   {VK_F1, 0},
                                     {VK_F1 + 11, 0}, {VK_SHIFT, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(SyntheticKey(mWindow, c.key, true, false)) << c.key;
        ASSERT_TRUE(SyntheticKey(mWindow, c.key, false, false)) << c.key;
        std::vector<MSG> got = Drain();
        ASSERT_EQ(got.size(), c.character ? 3u : 2u) << c.key;
        EXPECT_EQ(got.front().message, static_cast<UINT>(WM_KEYDOWN)) << c.key;
        EXPECT_EQ(got.front().wParam, static_cast<WPARAM>(c.key));
        if (c.character) {
            EXPECT_EQ(got[1].wParam, c.character) << c.key;
        }
        EXPECT_EQ(got.back().message, static_cast<UINT>(WM_KEYUP)) << c.key;
    }
    // One key past F12 is refused, and nothing is left in the queue.
    EXPECT_FALSE(SyntheticKey(mWindow, VK_F1 + 12, true, false));
    EXPECT_TRUE(Drain().empty());
}

TEST_F(SyntheticInputTest, TextArrivesCharacterByCharacterInThe8BitCodePage) {
    // Longer than one SDL event holds, with a two-byte character where a piece would end.
    const std::string text = std::string(30, 'a') + "\xEB" + "z";
    // The 30 letters and the two UTF-8 bytes of 0xEB make 32, while an SDL2 text event has room
    // for 31 and the closing zero. A cut at 31 would split the character.
    ASSERT_TRUE(SyntheticText(mWindow, text));
    std::string typed;
    for (const MSG& msg : Drain()) {
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_CHAR));
        typed += static_cast<char>(msg.wParam);
    }
    EXPECT_EQ(typed, text);
}

TEST_F(SyntheticInputTest, TheCloseButtonAsksTheWindowToClose) {
    ASSERT_TRUE(SyntheticClose(mWindow));
    std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, static_cast<UINT>(WM_CLOSE));
}

TEST_F(SyntheticInputTest, AWindowWithoutAnSdlWindowGetsNothing) {
    // With no size there is no SDL window to address an event to, so each call below reports
    // false.
    HWND invisible =
        CreateWindowExA(0, "SyntheticInputWindow", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(invisible, nullptr);
    EXPECT_FALSE(SyntheticMouseMove(invisible, 1, 1));
    EXPECT_FALSE(SyntheticMouseButton(invisible, 1, 1, true));
    EXPECT_FALSE(SyntheticKey(invisible, 'A', true, false));
    EXPECT_FALSE(SyntheticText(invisible, "a"));
    EXPECT_FALSE(SyntheticClose(invisible));
    DestroyWindow(invisible);
}

} // namespace
