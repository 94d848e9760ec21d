#include "game/minigames/MinigameTypes.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"
#include "game/minigames/InterpreterMinigame.h"
#include "game/minigames/InvPuzzle.h"
#include "game/minigames/ScenePortal.h"
#include "game/minigames/ThroneDoor.h"
#include "game/shell/MinigameDefinitions.h"

MinigameTypes& MinigameTypes::Instance() {
    static MinigameTypes types;
    return types;
}

void MinigameTypes::Register(const std::string& typeKey, Builder builder,
                             MinigameResourceCollector collector) {
    if (!IsMinigameType(typeKey)) {
        DebugLogLine(FormatString("\"%s\" is no minigame type: its class is not entered", typeKey.c_str()));
        return;
    }
    if (builder != nullptr)
        mBuilders[typeKey] = builder;
    else
        mBuilders.erase(typeKey);
    RegisterMinigameResourceCollector(typeKey, builder != nullptr ? collector : nullptr);
}

bool MinigameTypes::Has(const std::string& typeKey) const {
    return mBuilders.count(typeKey) != 0;
}

Minigame* MinigameTypes::CreateMinigame(const MinigameSceneRecord& definition) {
    for (const std::string& key : MinigameTypeKeys()) {
        if (key != definition.mMinigame) continue;
        const auto builder = mBuilders.find(key);
        if (builder != mBuilders.end()) return builder->second(definition);
        DebugLogLine(FormatString("minigame \"%s\": the type \"%s\" has no class yet",
                                  definition.mName.c_str(), key.c_str()));
        return nullptr;
    }
    DebugLogLine(FormatString("minigame \"%s\": \"%s\" is no minigame type", definition.mName.c_str(),
                              definition.mMinigame.c_str()));
    return nullptr;
}

void RegisterMinigames() {
    MinigameTypes& types = MinigameTypes::Instance();
    types.Register("inv-puzzle", &MinigameTypes::Build<InvPuzzle>);
    types.Register("interpreter", &MinigameTypes::Build<InterpreterMinigame>, &CollectCommandResources);
    types.Register("scene-portal", &MinigameTypes::Build<ScenePortal>);
    types.Register("throne-door", &MinigameTypes::Build<ThroneDoor>, &ThroneDoor::CollectResources);
}
