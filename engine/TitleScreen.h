#pragma once

// The menu shown while the game's data loads; the game derives its own from it (its loading
// bar, what happens once loading is done). It never freezes, not even while the game pauses.

#include "engine/Menu.h"

class TitleScreen : public Menu {
public:
    explicit TitleScreen(Image* background);

    bool IsPaused() override { return false; }
    // The application forgets it.
    void RemovedFromManager(WidgetManager* manager) override;
    // Main thread, once the loading thread has finished.
    virtual void OnLoadingDone();
    // The application makes its board; the title screen goes.
    void StartGame();
};
