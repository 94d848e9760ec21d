#include "game/scenes/HudMaker.h"

#include "engine/DebugLog.h"

namespace {

class NoHudMaker : public HudMaker {
public:
    Widget* MakeHud() override {
        DebugLogLine("no HUD: the in-game host plays without one");
        return nullptr;
    }
};

NoHudMaker gStandIn;
HudMaker* gInstalled = nullptr;

} // namespace

void SetHudMaker(HudMaker* maker) {
    gInstalled = maker;
}

HudMaker* GetHudMaker() {
    return gInstalled != nullptr ? gInstalled : &gStandIn;
}
