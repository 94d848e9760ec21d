#include "game/shell/InGameHost.h"

#include "engine/DebugLog.h"

namespace {

class StandInHost : public InGameHost {
public:
    Menu* MakeSceneMenu() override {
        DebugLogLine("No in-game host is installed: the game cannot be entered");
        return nullptr;
    }
    bool Exists() override { return false; }
    void PauseMusic() override {}
    void ResumeMusic() override {}
};

StandInHost gStandIn;
InGameHost* gHost = &gStandIn;

} // namespace

void InGameHost::Set(InGameHost* host) {
    gHost = host ? host : &gStandIn;
}

InGameHost& InGameHost::Get() {
    return *gHost;
}
