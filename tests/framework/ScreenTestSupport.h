#pragma once

// Shared by the screen-mode, cursor, URL and debug-service tests: a stand-in browser opener
// and an application that starts headless with its real window and renderer.

#include "framework/KivoAppBase.h"
#include "tests/support/TestEnv.h"

#include <SDL2/SDL_timer.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

// Puts a program named xdg-open first on the search path that writes its argument, one line
// per call, into a log, so that no real browser is started.
class FakeOpener {
public:
    FakeOpener() {
        const std::string folder = MakeTestFolder("opener");
        mLog = folder + "/calls.txt";
        const std::string script = folder + "/xdg-open";
        WriteTestFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + mLog + "'\n");
        chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        mOldPath = path ? path : "";
        setenv("PATH", (folder + ":" + mOldPath).c_str(), 1);
    }
    ~FakeOpener() { setenv("PATH", mOldPath.c_str(), 1); }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // The calls so far, once the expected number has arrived (the opener runs on its own).
    std::string Calls(size_t lines) {
        std::string text;
        for (int i = 0; i < 500; ++i) {
            text = ReadTestFile(mLog);
            if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) break;
            SDL_Delay(10);
        }
        return text;
    }

private:
    std::string mLog;
    std::string mOldPath;
};

// Init makes the real window and renderer; the working directory, the command line of the
// test program, the single-instance lock and sound are left alone.
class HeadlessApp : public KivoAppBase {
public:
    explicit HeadlessApp(int width = 640, int height = 360) {
        mCompanyName = "Velmor";
        mProductName = "ScreenTest";
        mTitle = "screen test";
        mWidth = width;
        mHeight = height;
        mCommandLineParsed = true;
        mSingleInstance = false;
        mNoSound = true;
    }
    bool ChangeDirHook(const std::string&) override { return true; }
    void PostRendererInitHook() override { ++mRendererStarts; }

    int mRendererStarts = 0;
};
