#include "game/scenes/GameMinigameScreen.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"
#include "game/shell/MinigameDefinitions.h"
#include "game/shell/Universe.h"

namespace {

class NoMinigameScreen : public GameMinigameScreen {
public:
    Widget* GetOpenScreen() override { return nullptr; }
    void CloseTo(const std::vector<EntityEffect>* effects) override {
        DebugLogLine("no minigame screen to close: its effects apply at once");
        // Null effects are a valid close with nothing to apply; without a universe they are
        // dropped.
        if (effects != nullptr && gCurrentUniverse != nullptr) gCurrentUniverse->ApplyEffects(*effects, true);
    }
    Minigame* LoadMinigame(const MinigameSceneRecord& definition) override {
        DebugLogLine(
            FormatString("no minigame screen: minigame \"%s\" not loaded", definition.mName.c_str()));
        // Callers must be ready for null here.
        return nullptr;
    }
};

NoMinigameScreen gStandIn;
GameMinigameScreen* gInstalled = nullptr;

} // namespace

void SetGameMinigameScreen(GameMinigameScreen* screen) {
    gInstalled = screen;
}

GameMinigameScreen* GetGameMinigameScreen() {
    return gInstalled != nullptr ? gInstalled : &gStandIn;
}
