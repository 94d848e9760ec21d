#include "game/shell/AmbientSceneMenu.h"

#include "engine/ConfirmMenu.h"
#include "framework/KivoAppBase.h"
#include "game/shell/ChooseDifficultyMenu.h"
#include "game/shell/CreditsMenu.h"
#include "game/shell/FrontEndMenuMaker.h"
#include "game/shell/MainMenu.h"
#include "game/shell/MyBoard.h"
#include "game/shell/PlayerState.h"
#include "game/shell/SceneBackdropMaker.h"
#include "game/shell/SceneDefinitions.h"

namespace {

int gLiveBackdrops = 0;

// The menu comes in its place: shown, then the one whose link was pressed closes.
void ReplaceWith(Menu* next, Menu* current) {
    if (!next) return;
    next->Show();
    current->Remove();
}

} // namespace

AmbientSceneMenu::AmbientSceneMenu(const std::string& scriptName) : InterpreterMenu(scriptName) {
    mUseTransition = true;
    SetEnabledModal(false);
}

AmbientSceneMenu::~AmbientSceneMenu() {
    if (mHasBackdrop) --gLiveBackdrops;
}

int AmbientSceneMenu::LiveBackdrops() {
    return gLiveBackdrops;
}

int AmbientSceneMenu::HandleScriptCommand(const ScriptCommand& command) {
    if (command.mWord == "scene") {
        AddBackdrop(GetAttribute("name"));
        return 2;
    }
    if (command.mWord == "choose-difficulty") {
        ChooseDifficulty();
        return 1;
    }
    return 0;
}

void AmbientSceneMenu::AddBackdrop(const std::string& sceneName) {
    // Without a profile (the last one deleted in the player select) no universe is touched.
    Universe* universe = nullptr;
    std::string scene;
    if (gCurrentPlayerState) {
        gCurrentPlayerState->SelectUniverse(0);
        universe = gCurrentUniverse;
        scene = universe->mScene;
    }
    if (Widget* backdrop = SceneBackdropMaker::Get().MakeBackdrop(FindSceneDefinition(sceneName))) {
        backdrop->mFlagsRemoveMask |= kWidgetFlagMouse;
        AddWidget(backdrop);
        // Behind whatever the script has added before it.
        SendToBack(backdrop);
        if (!mHasBackdrop) ++gLiveBackdrops;
        mHasBackdrop = true;
    }
    // A scene becomes its universe's current scene; a backdrop must not be saved as one.
    if (universe) universe->mScene = scene;
}

void AmbientSceneMenu::ChooseDifficulty() {
    if (mNoticeMenu) mNoticeMenu->Remove();
    auto* chooser = new ChooseDifficultyMenu(false);
    mNoticeMenu = chooser;
    mDispatch.Attach(chooser);
    chooser->Show();
    // The wait of "notice-menu": the chooser's removal resumes the script after this command.
    mWaitState = kWaitNotice;
}

void AmbientSceneMenu::HandleButtonAction(const std::string& action, const std::string& parameter, int) {
    if (action == "player-select-link") {
        ReplaceWith(FrontEndMenuMaker::Get().MakePlayerSelectMenu(), this);
    } else if (action == "play") {
        Play();
    } else if (action == "options") {
        if (Menu* options = FrontEndMenuMaker::Get().MakeOptionsMenu()) options->Show();
    } else if (action == "credits") {
        ReplaceWith(new CreditsMenu(), this);
    } else if (action == "quit") {
        (new ConfirmQuitMenu())->Show();
    } else if (action == "mainmenu") {
        if (MyBoard* board = GetMyBoard())
            board->OpenMainMenu();
        else
            (new MainMenu())->Show();
        Remove();
    } else if (action == "url") {
        if (gKivoApp) gKivoApp->OpenURL(parameter, false);
    }
}

void AmbientSceneMenu::Play() {
    PlayerState* state = gCurrentPlayerState;
    if (!state) return;
    state->SelectUniverse(0);
    // A finished play-through starts again, also when the chooser comes first.
    if (gCurrentUniverse->mBeat) gCurrentUniverse->Reset();
    if (state->mExpert < 0) {
        (new ChooseDifficultyMenu(true))->Show();
        return;
    }
    MyBoard* board = GetMyBoard();
    if (board && board->EnterGame(false)) Remove();
}
