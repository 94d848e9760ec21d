#pragma once

// An engine application for tests: no window until a test starts one, a title screen that
// counts its loading-done calls, and the typed codes it was handed. Updates go straight to
// the widget manager, so a test counts them exactly.

#include "engine/GameApp.h"
#include "engine/TitleScreen.h"
#include "framework/WidgetManager.h"

#include <string>
#include <vector>

class CountingTitleScreen : public TitleScreen {
public:
    CountingTitleScreen() : TitleScreen(nullptr) {}
    void OnLoadingDone() override {
        TitleScreen::OnLoadingDone();
        ++mLoadingDoneCalls;
    }
    int mLoadingDoneCalls = 0;
};

class TestGameApp : public GameApp {
public:
    TestGameApp() : GameApp("EngineTest", "v2.5", 1280, 720) {}

    TitleScreen* CreateTitleScreen() override {
        mTitleMade = new CountingTitleScreen();
        return mTitleMade;
    }
    void HandleTypedCode(const std::string& code) override {
        mCodes.push_back(code);
        GameApp::HandleTypedCode(code);
    }
    int CountLoadSteps() override { return mGameSteps; }

    // One logic update and one smooth update of a step, as the loop does them.
    void Step() {
        mWidgetManager->UpdateFrame();
        mWidgetManager->UpdateFrameSmooth(1.0f);
        FlushDeferredDeletes();
    }
    void Steps(int count) {
        for (int i = 0; i < count; ++i)
            Step();
    }
    // The dialog on top: the screen of the start-up road that shows now.
    Widget* TopDialog() const { return mDialogList.empty() ? nullptr : mDialogList.back(); }

    CountingTitleScreen* mTitleMade = nullptr; // not owned
    std::vector<std::string> mCodes;
    int mGameSteps = 0;
};
