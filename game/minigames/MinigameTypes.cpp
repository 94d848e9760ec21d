/*
 * Turns a scene record's type word into a new instance of the class entered for it.
 * RegisterMinigames fills the map inside one shared object and CreateMinigame reads it afterwards,
 * so a creation that comes first gets null. Register also passes the resource collector on to a
 * registry of its own, so that a class and its collector are entered or taken out together. No
 * lock guards the map.
 */
#include "game/minigames/MinigameTypes.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"
#include "game/minigames/BlockPuzzle.h"
#include "game/minigames/BucketPuzzle.h"
#include "game/minigames/CellarDoor.h"
#include "game/minigames/Circuitboard.h"
#include "game/minigames/DialPuzzle.h"
#include "game/minigames/EquationPuzzle.h"
#include "game/minigames/InterpreterMinigame.h"
#include "game/minigames/InvPuzzle.h"
#include "game/minigames/KeySlider.h"
#include "game/minigames/LanternPuzzle.h"
#include "game/minigames/LightPuzzle.h"
#include "game/minigames/MapPuzzle.h"
#include "game/minigames/MarblePuzzle.h"
#include "game/minigames/MonkeyCode.h"
#include "game/minigames/NetworkPuzzle.h"
#include "game/minigames/NotePuzzle.h"
#include "game/minigames/PressurePuzzle.h"
#include "game/minigames/RunePuzzle.h"
#include "game/minigames/ScenePortal.h"
#include "game/minigames/ThroneDoor.h"
#include "game/minigames/TilePuzzle.h"
#include "game/minigames/Tornado.h"
#include "game/shell/MinigameDefinitions.h"

MinigameTypes& MinigameTypes::Instance() {
    static MinigameTypes types;
    return types;
}

// Entering a key again replaces its builder and passes the new collector on, so repeating a
// registration leaves the same result. A refused word returns before either registry is touched.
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
    // Taking a class out passes null whatever collector the caller gave, so none stays behind for
    // a type that has no builder.
    RegisterMinigameResourceCollector(typeKey, builder != nullptr ? collector : nullptr);
}

bool MinigameTypes::Has(const std::string& typeKey) const {
    return mBuilders.count(typeKey) != 0;
}

// Walks the key list before it looks in mBuilders, so the log can tell a known type without a
// class from a word that is no type. Build makes the object with new and hands back a plain
// pointer, so the caller has to take it over; null means nothing was made.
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

// Build<Class> compiles only if the class derives from Minigame and can be constructed from the
// record. A misspelt key, however, shows only at run time, as a log line from Register. Types
// entered without a third argument, such as "bucket-puzzle", get a null collector.
void RegisterMinigames() {
    MinigameTypes& types = MinigameTypes::Instance();
    types.Register("inv-puzzle", &MinigameTypes::Build<InvPuzzle>);
    types.Register("interpreter", &MinigameTypes::Build<InterpreterMinigame>, &CollectCommandResources);
    types.Register("scene-portal", &MinigameTypes::Build<ScenePortal>);
    types.Register("throne-door", &MinigameTypes::Build<ThroneDoor>, &ThroneDoor::CollectResources);
    types.Register("monkey-code", &MinigameTypes::Build<MonkeyCode>, &MonkeyCode::CollectResources);
    types.Register("cellar-door", &MinigameTypes::Build<CellarDoor>, &CellarDoor::CollectResources);
    types.Register("keyslider", &MinigameTypes::Build<KeySlider>, &KeySlider::CollectResources);
    types.Register("marble-puzzle", &MinigameTypes::Build<MarblePuzzle>, &MarblePuzzle::CollectResources);
    types.Register("lantern-puzzle", &MinigameTypes::Build<LanternPuzzle>, &LanternPuzzle::CollectResources);
    types.Register("pressure-puzzle", &MinigameTypes::Build<PressurePuzzle>,
                   &PressurePuzzle::CollectResources);
    types.Register("rune-puzzle", &MinigameTypes::Build<RunePuzzle>, &RunePuzzle::CollectResources);
    types.Register("network-puzzle", &MinigameTypes::Build<NetworkPuzzle>, &NetworkPuzzle::CollectResources);
    types.Register("note-puzzle", &MinigameTypes::Build<NotePuzzle>, &NotePuzzle::CollectResources);
    types.Register("tile-puzzle", &MinigameTypes::Build<TilePuzzle>, &TilePuzzle::CollectResources);
    types.Register("bucket-puzzle", &MinigameTypes::Build<BucketPuzzle>);
    types.Register("equation-puzzle", &MinigameTypes::Build<EquationPuzzle>,
                   &EquationPuzzle::CollectResources);
    types.Register("dial-puzzle", &MinigameTypes::Build<DialPuzzle>, &DialPuzzle::CollectResources);
    types.Register("block-puzzle", &MinigameTypes::Build<BlockPuzzle>, &BlockPuzzle::CollectResources);
    types.Register("circuitboard", &MinigameTypes::Build<Circuitboard>, &Circuitboard::CollectResources);
    types.Register("light-puzzle", &MinigameTypes::Build<LightPuzzle>, &LightPuzzle::CollectResources);
    types.Register("map-puzzle", &MinigameTypes::Build<MapPuzzle>, &MapPuzzle::CollectResources);
    types.Register("tornado", &MinigameTypes::Build<Tornado>, &Tornado::CollectResources);
}
