#include "game/scenes/MinigameControl.h"

#include "engine/DebugLog.h"

namespace {

class NoMinigameControl : public MinigameControl {
public:
    std::string GetType(GenericScene&) override { return ""; }
    bool IsComplete(GenericScene&) override { return false; }
    void Finish(GenericScene&) override { DebugLogLine("no minigame base: the minigame not finished"); }
};

NoMinigameControl gStandIn;
MinigameControl* gInstalled = nullptr;

} // namespace

void SetMinigameControl(MinigameControl* control) {
    gInstalled = control;
}

MinigameControl* GetMinigameControl() {
    return gInstalled != nullptr ? gInstalled : &gStandIn;
}
