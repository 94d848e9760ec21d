#include "platform/win32/SdlCrashWindows.h"

#include <SDL2/SDL.h>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Events are queued before a window runs; it takes them in order once open.
void Click(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

void Key(SDL_Keycode key, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

void Type(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
}

class SdlCrashWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!mWindows.Ready()) GTEST_SKIP() << "no SDL video or no fonts";
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    SdlCrashWindows mWindows;
};

TEST_F(SdlCrashWindowsTest, CrashWindowButtons) {
    struct Case {
        bool showSend, sendEnabled;
        int x, y;
        CrashWindows::Choice expected;
    } cases[] = {
        {true, true, 100, 280, CrashWindows::kSendReport},
        {true, true, 300, 280, CrashWindows::kClose},
        {false, false, 100, 280, CrashWindows::kClose}, // "Close Now" alone spans the width
    };
    for (const Case& c : cases) {
        Click(c.x, c.y);
        EXPECT_EQ(mWindows.RunCrashWindow("header", "report\r\nline", c.showSend, c.sendEnabled), c.expected);
    }
    // A greyed "Send Report" takes no click; the window goes on until closed.
    Click(100, 280);
    Key(SDLK_ESCAPE);
    EXPECT_EQ(mWindows.RunCrashWindow("header", "report", true, false), CrashWindows::kClose);
    // The keyboard: Tab from "Close Now" to the report and to "Send Report", Return presses it.
    Key(SDLK_TAB);
    Key(SDLK_TAB);
    Key(SDLK_RETURN);
    EXPECT_EQ(mWindows.RunCrashWindow("header", "report", true, true), CrashWindows::kSendReport);
}

TEST_F(SdlCrashWindowsTest, DetailsWindowEditsTheUserText) {
    Type("Crashed on the w\xc3\xb6rld map");
    Key(SDLK_RETURN);
    Type("twice!");
    Key(SDLK_BACKSPACE);
    Key(SDLK_LEFT);
    Key(SDLK_LEFT);
    Key(SDLK_LEFT);
    Key(SDLK_LEFT);
    Key(SDLK_LEFT);
    Key(SDLK_LEFT);   // over the line break in one step
    Key(SDLK_DELETE); // and deletes it in one step
    Click(100, 280);
    std::string text;
    EXPECT_EQ(mWindows.RunDetailsWindow("header", true, 8191, &text), CrashWindows::kContinue);
    EXPECT_EQ(text, "Crashed on the w\xf6rld maptwice");

    Type("abcdefgh");
    Click(300, 280);
    EXPECT_EQ(mWindows.RunDetailsWindow("header", true, 5, &text), CrashWindows::kAbort);
    EXPECT_EQ(text, "abcde");

    Click(100, 280); // "Continue" greyed: no effect
    Key(SDLK_ESCAPE);
    EXPECT_EQ(mWindows.RunDetailsWindow("header", false, 8191, &text), CrashWindows::kAbort);
}

TEST_F(SdlCrashWindowsTest, ProgressWindowPollsUntilDoneAndAbortAsksToStop) {
    int polls = 0;
    bool stopAsked = false;
    Click(100, 45); // "Abort"
    mWindows.RunProgressWindow([&] { return ++polls < 5 || !stopAsked; },
                               [](int count) { return std::to_string(count); }, [&] { stopAsked = true; });
    EXPECT_TRUE(stopAsked);
    EXPECT_GE(polls, 5);

    polls = 0;
    stopAsked = false;
    mWindows.RunProgressWindow([&] { return ++polls < 3; }, [](int count) { return std::to_string(count); },
                               [&] { stopAsked = true; });
    EXPECT_EQ(polls, 3);
    EXPECT_FALSE(stopAsked);
}

} // namespace
