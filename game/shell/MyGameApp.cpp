/*
 * Fits the engine application with the game's parts. The constructor installs the profile host,
 * the screen service and the loading hook; the destructor waits for loading, saves through that
 * host and then removes them. LoadResources fills the data tables with short-lived reader objects,
 * and RereadSceneData empties four of those tables and fills them again. Many of the other
 * overrides run the engine's version first and add one step of the game's own.
 */
#include "game/shell/MyGameApp.h"

#include "base/Utilities.h"
#include "engine/Constants.h"
#include "engine/DebugLog.h"
#include "engine/Fonts.h"
#include "engine/Localization.h"
#include "framework/ButtonWidget.h"
#include "framework/WidgetManager.h"
#include "game/minigames/MinigameTypes.h"
#include "game/scenes/ScreenService.h"
#include "game/shell/AmbientSceneMenu.h"
#include "game/shell/GameDriver.h"
#include "game/shell/GameLoadingSteps.h"
#include "game/shell/GameStats.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/InGameHost.h"
#include "game/shell/MinigameDefinitions.h"
#include "game/shell/MinigameScriptStats.h"
#include "game/shell/MinigameStats.h"
#include "game/shell/MyBoard.h"
#include "game/shell/MyLocalization.h"
#include "game/shell/MyProfileHost.h"
#include "game/shell/MyTitleScreen.h"
#include "game/shell/PlayerState.h"
#include "game/shell/ProfileManager.h"
#include "game/shell/SceneStats.h"
#include "game/shell/ScreenTransition.h"
#include "game/shell/SharedWind.h"
#include "graphics/Font.h"
#include "platform/win32/WinUser.h"

#include <cstdlib>

MyGameApp* gMyGameApp = nullptr;

const char* const MyGameApp::kAcknowledgeCode = BW_TYPED_CODE_ACKNOWLEDGE;
const char* const MyGameApp::kUnlockCode = BW_TYPED_CODE_UNLOCK;
const char* const MyGameApp::kInstantHintsCode = BW_TYPED_CODE_INSTANT_HINTS;
const char* const MyGameApp::kReloadTextsCode = BW_TYPED_CODE_RELOAD_TEXTS;
const char* const MyGameApp::kReloadScenesCode = BW_TYPED_CODE_RELOAD_SCENES;

namespace {

const char* const kAchievements[] = {"defeatMurkwardens", "completeset", "noskipping",
                                     "nohints",           "speedrun",    "all"};
// A card's key is suit, "_" and rank, from "clubs_ace" to "diamonds_king": 4 suits by 13 ranks
// give 52 keys.
const char* const kSuits[] = {"clubs", "hearts", "spades", "diamonds"};
const char* const kRanks[] = {"ace", "2", "3", "4", "5", "6", "7", "8", "9", "10", "jack", "queen", "king"};

} // namespace

MyGameApp::MyGameApp(GameDriver* driver)
    : GameApp("Brindlewick", "v1.0", 1280, 720), mDriver(driver),
      mProfileHost(std::make_unique<MyProfileHost>()) {
    gMyGameApp = this;
    mWidgetManager->mIgnoreRightAndMiddle = true;
    mMusicVolume = 0.4;
    // ProfileManager gets a plain pointer while mProfileHost keeps ownership, so the destructor
    // must reset it before the members are destroyed.
    ProfileManager::SetHost(mProfileHost.get());
    // The minigame classes and their resource collectors, before the loading thread reads them.
    RegisterMinigames();
    ScreenService::Install();
    SetGameLoadingStepHook([] {
        if (gGameApp) gGameApp->StepLoadingProgress();
    });
    // For scripted runs: close the window after this many milliseconds.
    if (const char* after = std::getenv("BRINDLEWICK_CLOSE_AFTER_MS")) mCloseAfter = std::atoi(after);
}

MyGameApp::~MyGameApp() {
    gMyGameApp = nullptr;
    // A table half read would be saved over the whole file.
    WaitForLoadingThread();
    // The widgets go while the profiles still exist, so whatever a widget writes into the selected
    // profile on its way out is still saved.
    mWidgetManager->RemoveAllWidgets(false, false);
    // Saving comes before ClearProfiles, which would leave nothing to write, and before
    // SetHost(nullptr), since the host supplies the save folder.
    if (mSaveOnExit) ProfileManager::Save();
    ProfileManager::ClearProfiles();
    ProfileManager::SetHost(nullptr);
    ScreenService::Uninstall();
    SetGameLoadingStepHook(nullptr);
}

void MyGameApp::Init() {
    GameApp::Init();
    // Worked out here, on the main thread, before the loading thread reads the profiles from it.
    if (!mShuttingDown) GetSaveFolder();
}

// Each reader works in its constructor and is gone at its closing brace; what it read stays in the
// tables. The false given to MinigameStats is its count-only flag, so the records are really
// stored.
void MyGameApp::LoadResources() {
    GameApp::LoadResources();
    { GameStats game; }
    StepLoadingProgress();
    { HiddenObjectStats hiddenObjects(false); }
    { MinigameStats minigames(false); }
    { MinigameScriptStats minigameScripts; }
    StepLoadingProgress();
    { SceneStats scenes(false); }
    { ProfileManager profiles; }
    StepLoadingProgress();
    if (!mScreenSaverMode) MyLocalization localization;
    // This fourth step is taken in screen-saver mode too, although no texts are read then, so the
    // bar moves the same number of steps either way.
    StepLoadingProgress();
}

void MyGameApp::UpdateFrames() {
    GameApp::UpdateFrames();
    if (mDriver) mDriver->AfterUpdate(this);
    // Zero, from an unset variable or from text atoi cannot read, leaves this off. With 5000, the
    // first update at least 5000 ms after mStartTick posts the message. The condition stays true
    // from then on, so mClosePosted keeps it to one post.
    if (mCloseAfter > 0 && !mClosePosted && static_cast<int>(GetTickCount() - mStartTick) >= mCloseAfter) {
        mClosePosted = true;
        // Posted, not sent: the message waits in the window's queue and is not handled inside this
        // update.
        PostMessageA(mMainWindow, WM_CLOSE, 0, 0);
    }
}

bool MyGameApp::DrawIfDirty() {
    const bool drew = GameApp::DrawIfDirty();
    if (drew && mDriver) mDriver->AfterFrame(this);
    return drew;
}

void MyGameApp::HandleNotifyMessage(WPARAM wParam, LPARAM lParam) {
    DebugPrint("Another instance asked for the window\r\n");
    GameApp::HandleNotifyMessage(wParam, lParam);
}

int MyGameApp::CountLoadSteps() {
    return CountGameLoadSteps();
}

void MyGameApp::CreateBoard() {
    GameApp::CreateBoard();
    // mBoard is set before the widget is added, so whatever AddWidget sets off already finds the
    // board through GetMyBoard.
    mBoard = new MyBoard();
    mWidgetManager->AddWidget(mBoard);
}

void MyGameApp::PauseMusic() {
    GameApp::PauseMusic();
    GetInGameHost()->PauseMusic();
}

void MyGameApp::ResumeMusic() {
    GameApp::ResumeMusic();
    GetInGameHost()->ResumeMusic();
}

ButtonWidget* MyGameApp::CreateButton(int x, int y, const std::string& label) {
    ButtonWidget* button = ButtonWidget::ButtonWidgetFromAssets(x, y, "Button", label, true);
    button->SetFont(FindFont("button"));
    button->SetStateFont(FindFont("button_over"), ButtonWidget::kStateOver);
    button->SetStateFont(FindFont("button_down"), ButtonWidget::kStateDown);
    button->SetStateFont(FindFont("button_disabled"), ButtonWidget::kStateDisabled);
    button->mWrapWidth = -1;
    button->mLabelOffsetY = GetConstantInt("button_text_offset");
    return button;
}

// Here x is the middle of the label and y its top. The button starts as a normal one, then loses
// its three images so that only the text shows, and is resized to fit that text. A label 101 wide
// at x 640 gives 640 - 50, a left edge of 590.
ButtonWidget* MyGameApp::CreateCenteredButton(int x, int y, const std::string& label) {
    ButtonWidget* button = CreateButton(x, y, label);
    button->mUpImage = button->mOverImage = button->mDownImage = nullptr;
    button->mLabelOffsetY = 0;
    button->mWrapWidth = -1;
    // Only the normal state's font is measured; the over and down fonts do not change the size.
    // Without a font the width and height are 0.
    Font* font = button->mStateFonts[ButtonWidget::kStateNormal];
    const int width = font ? font->StringWidth(button->mLabel) : 0;
    const int height = font ? font->GetHeight() : 0;
    button->Resize(static_cast<float>(x - width / 2), static_cast<float>(y), width, height);
    return button;
}

Widget* MyGameApp::CreateScreenTransition(Menu* menu) {
    return new ScreenTransition(menu);
}

void MyGameApp::HandleTypedCode(const std::string& code) {
    // The engine sees every code first, even with no profile selected; only the game's own codes
    // need one.
    GameApp::HandleTypedCode(code);
    PlayerState* state = gCurrentPlayerState;
    if (!state) return;
    if (code == kAcknowledgeCode) {
        PlaySoundByName("ding");
        ProfileManager::Save();
    } else if (code == kUnlockCode) {
        // This changes the profile in memory only. The file follows at the next save, for example
        // from the acknowledge code or at exit.
        state->mBeat = true;
        state->mAchievements.insert(std::begin(kAchievements), std::end(kAchievements));
        for (const char* suit : kSuits)
            for (const char* rank : kRanks)
                state->mCards.insert(std::string(suit) + "_" + rank);
    } else if (code == kInstantHintsCode) {
        state->mInstantHints = !state->mInstantHints;
    } else if (code == kReloadTextsCode) {
        // Emptied first, so a text that has been taken out of the files does not linger under its
        // old key.
        ClearLocalizedTexts();
        MyLocalization localization;
    } else if (code == kReloadScenesCode) {
        RereadSceneData();
    }
}

void MyGameApp::RereadSceneData() {
    // Hosts, scenes, screens and minigames keep pointers into the four tables, and so does
    // every menu's backdrop scene.
    if (GetInGameHost()->Exists() || AmbientSceneMenu::LiveBackdrops() > 0) {
        DebugLogLine("The scene data is not read again while a scene is shown");
        return;
    }
    // All four tables are emptied before any is read, so no old record is left beside the new
    // ones. The readers then run in the same order as in LoadResources.
    ClearHiddenObjectScenes();
    ClearMinigameScenes();
    ClearMinigameScripts();
    ClearScenes();
    { HiddenObjectStats hiddenObjects(false); }
    { MinigameStats minigames(false); }
    { MinigameScriptStats minigameScripts; }
    { SceneStats scenes(false); }
}

std::string MyGameApp::GetScriptVariable(const std::string& name) {
    // Value references, not addresses: an address does not fit the scripts' integers.
    if (name == "wind-speed-ptr") return FormatString("%d", SharedWindSpeedReference());
    if (name == "wind-accum-ptr") return FormatString("%d", SharedWindAccumulatedReference());
    // A script gets -1 when no profile is selected, otherwise the profile's own value.
    if (name == "expert") return FormatString("%d", gCurrentPlayerState ? gCurrentPlayerState->mExpert : -1);
    // Names not known here are left to the engine.
    return GameApp::GetScriptVariable(name);
}

TitleScreen* MyGameApp::CreateTitleScreen() {
    return new MyTitleScreen();
}
