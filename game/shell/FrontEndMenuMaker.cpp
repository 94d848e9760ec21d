#include "game/shell/FrontEndMenuMaker.h"

#include "engine/DebugLog.h"

namespace {

class StandInMaker : public FrontEndMenuMaker {
public:
    Menu* MakeOptionsMenu() override {
        DebugLogLine("No options menu is installed");
        return nullptr;
    }
    Menu* MakePlayerSelectMenu() override {
        DebugLogLine("No player-select menu is installed");
        return nullptr;
    }
};

StandInMaker gStandIn;
FrontEndMenuMaker* gMaker = &gStandIn;

} // namespace

void FrontEndMenuMaker::Set(FrontEndMenuMaker* maker) {
    gMaker = maker ? maker : &gStandIn;
}

FrontEndMenuMaker& FrontEndMenuMaker::Get() {
    return *gMaker;
}
