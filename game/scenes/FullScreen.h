#pragma once

// A screen that hides everything under it (the hidden-object screen, the map): on joining it
// becomes the current full screen, takes an open map out at once (without its close) and
// hides the current popup and minigame; on leaving it shows the scene, the minigame and the
// popup again and takes the HUD panel's priority-2 content out. Main thread only.

#include "game/scenes/Screen.h"

class FullScreen : public Screen {
public:
    static constexpr int kZOrder = 2;

    FullScreen();
    ~FullScreen() override;

    // The full screen in the tree now; null for none.
    static FullScreen* GetCurrent();

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
};
