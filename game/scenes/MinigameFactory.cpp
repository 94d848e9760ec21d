#include "game/scenes/MinigameFactory.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"
#include "game/shell/MinigameDefinitions.h"

namespace {

class NoMinigames : public MinigameFactory {
public:
    GenericScene* CreateMinigame(const MinigameSceneRecord& definition) override {
        DebugLogLine(FormatString("no minigame factory: \"%s\" not built", definition.mName.c_str()));
        return nullptr;
    }
};

NoMinigames gStandIn;
MinigameFactory* gInstalled = nullptr;

} // namespace

void SetMinigameFactory(MinigameFactory* factory) {
    gInstalled = factory;
}

MinigameFactory* GetMinigameFactory() {
    return gInstalled != nullptr ? gInstalled : &gStandIn;
}
