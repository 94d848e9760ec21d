#include "game/shell/MinigameResources.h"

#include "game/shell/MinigameDefinitions.h"

#include <map>

namespace {

std::map<std::string, MinigameResourceCollector>& Collectors() {
    static std::map<std::string, MinigameResourceCollector> collectors;
    return collectors;
}

} // namespace

void RegisterMinigameResourceCollector(const std::string& typeKey, MinigameResourceCollector collector) {
    if (collector)
        Collectors()[typeKey] = collector;
    else
        Collectors().erase(typeKey);
}

void CollectMinigameResources(Script& script, AssetTables& target) {
    if (!script.mName.empty() && !script.mAssets.mCollected) {
        // Sets the collected flag first, so a chain of follow-ups that leads back here ends.
        CollectScriptAssets(script, script.mAssets);
        if (const MinigameSceneRecord* record = FindMinigameScene(script.mName)) {
            AddAssetTables(script.mAssets, record->mPreload);
            const auto collector = Collectors().find(record->mMinigame);
            if (collector != Collectors().end()) collector->second(script.mCommands, 0, script.mAssets);
            if (!record->mNextMinigame.empty()) {
                if (Script* next = FindMinigameScript(record->mNextMinigame))
                    CollectMinigameResources(*next, script.mAssets);
            }
        }
    }
    if (&target != &script.mAssets) AddAssetTables(target, script.mAssets);
}
