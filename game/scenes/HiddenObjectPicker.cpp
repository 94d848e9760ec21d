/*
 * Chooses which objects a screen asks for and writes their names into the universe's progress.
 * Objects are sorted into fixed ones, fresh candidates and candidates another screen of the
 * picture already lists. Keys are then drawn at random up to a target, and the resulting names are
 * shuffled.
 */
#include "game/scenes/HiddenObjectPicker.h"

#include "engine/Constants.h"
#include "game/scenes/HiddenObjectValues.h"
#include "game/scenes/ShuffleGenerator.h"
#include "game/shell/Universe.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using NamesByKey = std::map<std::string, std::vector<std::string>>;

// In ascending order, as the map holds them.
std::vector<std::string> KeysOf(const NamesByKey& names) {
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (const auto& [key, list] : names)
        keys.push_back(key);
    return keys;
}

} // namespace

bool PickHiddenObjects(const HiddenObjectInstance& instance, Universe& universe) {
    // This test must come before the HogProgress call below, which enters the progress and so
    // makes a later call return false.
    if (instance.mScene == nullptr || universe.mHogs.count(instance.mName) != 0) return false;
    const HiddenObjectSceneRecord& picture = *instance.mScene;

    std::set<std::string> listedElsewhere;
    for (const HiddenObjectInstance& other : picture.mInstances) {
        if (other.mName == instance.mName) continue;
        // Looks the other screen up with find, so that one not visited yet gets no entry and can
        // still make its own choice later.
        const auto found = universe.mHogs.find(other.mName);
        if (found != universe.mHogs.end())
            listedElsewhere.insert(found->second.mListed.begin(), found->second.mListed.end());
    }

    HogProgress& progress = universe.HogProgress(instance.mName);
    NamesByKey fresh;
    NamesByKey shared;
    std::set<std::string> used;
    for (const HiddenObjectRecord& object : picture.mObjects) {
        const int value = HiddenObjectValue(object, instance);
        const std::string& key = HiddenObjectKey(object);
        if (value == kHogCandidate) {
            (listedElsewhere.count(object.mName) != 0 ? shared : fresh)[key].push_back(object.mName);
        } else if (value == kHogListed || value == kHogAwarded) {
            progress.mListed.push_back(object.mName);
            used.insert(key);
        }
    }

    const size_t target = instance.mListBased ? static_cast<size_t>(std::max(0, GetConstantInt("hog-items")))
                                              : used.size() + fresh.size();
    if (instance.mListBased && used.size() + fresh.size() < target) {
        // The condition above keeps this unsigned subtraction from wrapping. With a target of 12,
        // 2 used keys and 7 fresh ones, 3 keys are borrowed.
        const size_t shortfall = target - used.size() - fresh.size();
        std::vector<std::string> keys = KeysOf(shared);
        RandomShuffle(keys);
        for (size_t i = 0; i < std::min(shortfall, keys.size()); ++i)
            fresh[keys[i]] = shared[keys[i]];
    }

    std::vector<std::string> keys = KeysOf(fresh);
    RandomShuffle(keys);
    for (const std::string& key : keys) {
        // Counts keys, not names, so a group goes in whole and the list may hold more names than
        // the target. Fixed objects stay even when they alone exceed it.
        if (used.size() >= target) break;
        const std::vector<std::string>& names = fresh[key];
        progress.mListed.insert(progress.mListed.end(), names.begin(), names.end());
        used.insert(key);
    }

    RandomShuffle(progress.mListed);
    return true;
}
