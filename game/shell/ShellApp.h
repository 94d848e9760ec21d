#pragma once

// The game's application until its own takes this place: the engine's application on the
// sample content, with a title screen of its own that shows the loading bar while the game's
// data loads. A driver, when given, sees every update and every drawn frame.

#include "engine/GameApp.h"

class GameDriver;

class ShellApp : public GameApp {
public:
    explicit ShellApp(GameDriver* driver);
    ~ShellApp() override;

    int CountLoadSteps() override;
    void LoadResources() override;
    TitleScreen* CreateTitleScreen() override;
    void UpdateFrames() override;
    bool DrawIfDirty() override;
    void HandleNotifyMessage(WPARAM wParam, LPARAM lParam) override;

private:
    GameDriver* mDriver; // not owned; may be null
    int mCloseAfter = 0;
    bool mClosePosted = false;
};
