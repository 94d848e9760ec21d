/*
 * Opens the board's menus: the main menu directly or under the transition, and the in-game host
 * through EnterGame, which OpenSceneMenu also uses.
 */
#include "game/shell/MyBoard.h"

#include "engine/GameApp.h"
#include "engine/Transition.h"
#include "game/shell/InGameHost.h"
#include "game/shell/MainMenu.h"
#include "game/shell/PlayerState.h"

void MyBoard::OpenMainMenu() {
    (new MainMenu())->Show();
}

void MyBoard::OpenSceneMenu() {
    EnterGame(false);
}

void MyBoard::RunFirstTransition() {
    if (gGameApp) gGameApp->AddDialogWidget(new Transition("first_transition", new MainMenu(), false));
}

PlayTime* MyBoard::GetPlayTime() {
    return gCurrentPlayerState ? &gCurrentPlayerState->mPlayTime : nullptr;
}

bool MyBoard::EnterGame(bool closeMenus) {
    // The host is made before any menu is closed, so a failure leaves the player with the menus
    // already open.
    Menu* host = GetInGameHost()->MakeSceneMenu();
    if (!host) return false;
    if (closeMenus && gGameApp) {
        gGameApp->QueueMenusForClosing();
        gGameApp->CloseQueuedMenus();
    }
    if (gCurrentPlayerState) gCurrentPlayerState->mPlayTime.mStarted = 1;
    host->Show();
    return true;
}

MyBoard* GetMyBoard() {
    return gGameApp ? dynamic_cast<MyBoard*>(gGameApp->mBoard) : nullptr;
}
