/*
 * Ties the title screen's life to the application's pointer to it and to the making of the board.
 */
#include "engine/TitleScreen.h"

#include "engine/GameApp.h"

TitleScreen::TitleScreen(Image* background) : Menu(background, false, false) {}

void TitleScreen::RemovedFromManager(WidgetManager* manager) {
    Menu::RemovedFromManager(manager);
    // Clears the pointer only while it still means this screen.
    if (gGameApp && gGameApp->mTitleScreen == this) gGameApp->mTitleScreen = nullptr;
}

void TitleScreen::OnLoadingDone() {
    MarkDirty();
}

void TitleScreen::StartGame() {
    if (gGameApp) gGameApp->CreateBoard();
    Remove();
}
