#pragma once

// The overlay that starts a construction (script "start_construct_item", read with "start-x",
// "start-y", "in-minigame" and "item"): its word "start-construct" slides the construction
// panel in with the item's recipe and waits (state 12) until the panel rests. Without an
// inventory or panel, or with another construction shown, the word waits for nothing and the
// script goes on (a line in the debug log). Main thread only.

#include "engine/OverlayAnimation.h"

#include <string>

class ConstructPanel;

class StartConstructItem : public OverlayAnimation {
public:
    enum : int { kWaitPanel = kFirstHostWaitState };

    StartConstructItem(const std::string& item, float x, float y);

    int HandleScriptCommand(const ScriptCommand& command) override;
    void Update() override;

    const std::string& GetItem() const { return mItem; }

private:
    static ConstructPanel* CurrentPanel();

    std::string mItem;
};
