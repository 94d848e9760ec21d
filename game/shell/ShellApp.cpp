/*
 * Runs the engine's application with a title screen that draws the loading progress, reads the
 * game's definitions in LoadResources, and passes updates and drawn frames to an optional driver.
 * Loading code reports its steps through a hook that the constructor installs and the destructor
 * removes. A close time taken from the environment can end a run without the player.
 */
#include "game/shell/ShellApp.h"

#include "base/Utilities.h"
#include "engine/Assets.h"
#include "engine/TitleScreen.h"
#include "framework/WidgetManager.h"
#include "game/shell/GameDriver.h"
#include "game/shell/GameLoadingSteps.h"
#include "game/shell/GameStats.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/MinigameScriptStats.h"
#include "game/shell/MinigameStats.h"
#include "game/shell/MyLocalization.h"
#include "game/shell/SceneStats.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "platform/win32/WinUser.h"
#include "sound/MusicInterface.h"

#include <cstdlib>

namespace {

// The title screen of the sample game: its backdrop and logo, and the loading bar, which
// fills as the loading thread reads the data. The title music starts with it.
class ShellTitleScreen : public TitleScreen {
public:
    static constexpr int kBarY = 580;

    ShellTitleScreen()
        : TitleScreen(GetImageByName("TitleBackground")), mLogo(GetImageByName("GameLogo")),
          mBarBase(GetImageByName("LoadingBarBase")), mBar(GetImageByName("LoadingBar")) {}

    void AddedToManager(WidgetManager* manager) override {
        TitleScreen::AddedToManager(manager);
        if (gKivoApp && gKivoApp->mMusicInterface)
            gKivoApp->mMusicInterface->FadeIn(GetMusicId("title"), 0, 0.01, false);
    }

    void Draw(Graphics* g) override {
        TitleScreen::Draw(g);
        if (mLogo) g->DrawImage(mLogo, (mWidth - mLogo->mWidth) / 2, 120);
        if (mBarBase) g->DrawImage(mBarBase, (mWidth - mBarBase->mWidth) / 2, kBarY);
        if (!mBar || !gKivoApp) return;
        // The bar is uncovered from the left: at progress 0.5 a 400-pixel picture shows its first
        // 200 columns. The position below uses the full width, so the left edge stays still while
        // the fill grows.
        const int fill = static_cast<int>(gKivoApp->GetLoadingThreadProgress() * mBar->mWidth);
        if (fill > 0) g->DrawImage(mBar, (mWidth - mBar->mWidth) / 2, kBarY, Rect(0, 0, fill, mBar->mHeight));
    }

private:
    Image* mLogo; // the three are assets
    Image* mBarBase;
    Image* mBar;
};

} // namespace

ShellApp::ShellApp(GameDriver* driver) : GameApp("Brindlewick", "v1.0", 1280, 720), mDriver(driver) {
    mMusicVolume = 0.4;
    mWidgetManager->mIgnoreRightAndMiddle = true;
    SetGameLoadingStepHook([] {
        if (gGameApp) gGameApp->StepLoadingProgress();
    });
    // For scripted runs: close the window after this many milliseconds.
    if (const char* after = std::getenv("BRINDLEWICK_CLOSE_AFTER_MS")) mCloseAfter = std::atoi(after);
}

ShellApp::~ShellApp() {
    // The hook is global and could otherwise still be called after this object is gone.
    SetGameLoadingStepHook(nullptr);
}

int ShellApp::CountLoadSteps() {
    return CountGameLoadSteps();
}

// Each reader is a temporary that is finished when its block ends; what it read stays in tables
// outside it. Scenes come after the minigames because SceneStats looks up minigame scripts while
// it collects preload names.
void ShellApp::LoadResources() {
    GameApp::LoadResources();
    { GameStats game; }
    StepLoadingProgress();
    { HiddenObjectStats hiddenObjects(false); }
    { MinigameStats minigames(false); }
    { MinigameScriptStats minigameScripts; }
    StepLoadingProgress();
    { SceneStats scenes(false); }
    StepLoadingProgress();
    if (!mScreenSaverMode) MyLocalization localization;
    StepLoadingProgress();
}

TitleScreen* ShellApp::CreateTitleScreen() {
    return new ShellTitleScreen();
}

void ShellApp::UpdateFrames() {
    GameApp::UpdateFrames();
    if (mDriver) mDriver->AfterUpdate(this);
    // Zero, the default and also what atoi gives for text without a number, means no timed close.
    // The flag keeps updates that run before the message is handled from posting it again.
    if (mCloseAfter > 0 && !mClosePosted && static_cast<int>(GetTickCount() - mStartTick) >= mCloseAfter) {
        mClosePosted = true;
        PostMessageA(mMainWindow, WM_CLOSE, 0, 0);
    }
}

bool ShellApp::DrawIfDirty() {
    const bool drew = GameApp::DrawIfDirty();
    if (drew && mDriver) mDriver->AfterFrame(this);
    return drew;
}

void ShellApp::HandleNotifyMessage(WPARAM wParam, LPARAM lParam) {
    DebugPrint("Another instance asked for the window\r\n");
    GameApp::HandleNotifyMessage(wParam, lParam);
}
