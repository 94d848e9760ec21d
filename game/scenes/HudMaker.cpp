/*
 * Hands out the installed HUD maker or, with none installed, a static default that creates a Hud
 * per call.
 */
#include "game/scenes/HudMaker.h"

#include "game/scenes/Hud.h"

namespace {

class GameHudMaker : public HudMaker {
public:
    Widget* MakeHud() override { return new Hud(); }
};

GameHudMaker gGameMaker;
HudMaker* gInstalled = nullptr;

} // namespace

void SetHudMaker(HudMaker* maker) {
    gInstalled = maker;
}

HudMaker* GetHudMaker() {
    return gInstalled != nullptr ? gInstalled : &gGameMaker;
}
