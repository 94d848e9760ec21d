#include "game/shell/MinigameResources.h"

#include "game/shell/MinigameDefinitions.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

std::map<std::string, MinigameResourceCollector>& Collectors() {
    static std::map<std::string, MinigameResourceCollector> collectors;
    return collectors;
}

// The script's own commands, its record's preload and its type's fixed assets, into its set,
// which is then collected; answers the script of the follow-up, if there is one.
Script* CollectOwnResources(Script& script) {
    CollectScriptAssets(script, script.mAssets);
    script.mAssets.mCollected = true;
    const MinigameSceneRecord* record = FindMinigameScene(script.mName);
    if (record == nullptr) return nullptr;
    AddAssetTables(script.mAssets, record->mPreload);
    const auto collector = Collectors().find(record->mMinigame);
    if (collector != Collectors().end()) collector->second(script.mCommands, 0, script.mAssets);
    return record->mNextMinigame.empty() ? nullptr : FindMinigameScript(record->mNextMinigame);
}

} // namespace

void RegisterMinigameResourceCollector(const std::string& typeKey, MinigameResourceCollector collector) {
    if (collector)
        Collectors()[typeKey] = collector;
    else
        Collectors().erase(typeKey);
}

void CollectMinigameResources(Script& script, AssetTables& target) {
    // The chain of follow-ups not collected yet, walked without recursion: a chain may be as
    // long as the data makes it. It ends at a minigame without a follow-up, at one collected
    // before (whose set already holds the rest of its chain) or where it leads back into
    // itself.
    std::vector<Script*> chain;
    // What the last of the chain leads to when that is collected already: a minigame of
    // the chain itself (which is collected as soon as it joins), or one collected before.
    Script* after = nullptr;
    for (Script* next = &script; next != nullptr && !next->mName.empty();) {
        if (next->mAssets.mCollected) {
            if (!chain.empty()) after = next;
            break;
        }
        chain.push_back(next);
        next = CollectOwnResources(*next);
    }

    // Each set takes in those of the minigames after it, from the end back: a cycle's members
    // all end with the whole cycle's names.
    if (after != nullptr) {
        const auto back = std::find(chain.begin(), chain.end(), after);
        if (back != chain.end()) {
            AssetTables cycle;
            for (auto it = back; it != chain.end(); ++it)
                AddAssetTables(cycle, (*it)->mAssets);
            for (auto it = back; it != chain.end(); ++it)
                AddAssetTables((*it)->mAssets, cycle);
            chain.erase(back, chain.end());
            if (!chain.empty()) AddAssetTables(chain.back()->mAssets, after->mAssets);
        } else if (!chain.empty()) {
            AddAssetTables(chain.back()->mAssets, after->mAssets);
        }
    }
    for (size_t i = chain.size(); i-- > 1;)
        AddAssetTables(chain[i - 1]->mAssets, chain[i]->mAssets);

    if (&target != &script.mAssets) AddAssetTables(target, script.mAssets);
}
