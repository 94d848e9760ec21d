#pragma once

// The full-screen widget under every in-game screen: it advances the player's play time once
// per update, opens the first menu when it joins the tree, and while the game is paused lies
// above its siblings, dims the screen and says so. The game derives its board from it and
// names the menus and the play-time record. Main thread only.

#include "framework/Widget.h"

struct PlayTime;

class Board : public Widget {
public:
    Board();

    // Once per logic update.
    void Update() override;
    void Draw(Graphics* g) override;
    void AddedToManager(WidgetManager* manager) override;
    // Writes the total play time to the debug log.
    void RemovedFromManager(WidgetManager* manager) override;

    // The game's hooks, in slot order.
    virtual void OpenMainMenu() = 0;
    virtual void OpenSceneMenu() = 0;
    virtual void RunFirstTransition();
    // The record to advance; none here.
    virtual PlayTime* GetPlayTime() { return nullptr; }

    // Paused: in front of every sibling, dimming; resumed: behind them all.
    void Pause(bool paused);

    bool mPaused = false;
};
