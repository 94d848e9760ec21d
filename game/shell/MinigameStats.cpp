/*
 * Builds the minigame scene table from minigames.xml and holds the lookups for scenes, scripts and
 * type keys. A scene element starts a record and hands its entity list and preload set to the base
 * class, which then receives the elements not handled here. Scripts live in a separate map that
 * this reader leaves alone, and a follow-up minigame is kept as a name only.
 */
#include "game/shell/MinigameStats.h"

#include "game/shell/GameLoadingSteps.h"

#include <algorithm>

std::vector<MinigameSceneRecord> gMinigameDefinitions;
std::map<std::string, MinigameScript> gMinigameScripts;

const MinigameSceneRecord* FindMinigameScene(const std::string& name) {
    return FindRecordByName(gMinigameDefinitions, name);
}

MinigameScript* FindMinigameScript(const std::string& name) {
    // Uses find because operator[] would enter an empty script for an unknown name.
    const auto found = gMinigameScripts.find(name);
    return found == gMinigameScripts.end() ? nullptr : &found->second;
}

void ClearMinigameScenes() {
    gMinigameDefinitions.clear();
}

void ClearMinigameScripts() {
    gMinigameScripts.clear();
}

const std::vector<std::string>& MinigameTypeKeys() {
    static const std::vector<std::string> keys = {
        "inv-puzzle",     "interpreter",   "keyslider",   "lantern-puzzle",  "tile-puzzle",
        "note-puzzle",    "marble-puzzle", "dial-puzzle", "equation-puzzle", "pressure-puzzle",
        "network-puzzle", "block-puzzle",  "cellar-door", "throne-door",     "circuitboard",
        "tornado",        "monkey-code",   "map-puzzle",  "bucket-puzzle",   "rune-puzzle",
        "light-puzzle",   "scene-portal",
    };
    return keys;
}

bool IsMinigameType(const std::string& key) {
    const std::vector<std::string>& keys = MinigameTypeKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

MinigameStats::MinigameStats(bool countOnly) : mCountOnly(countOnly) {
    if (!mCountOnly) ClearMinigameScenes();
    LoadFile("minigames.xml");
}

void MinigameStats::StartElement(const std::string& name) {
    if (CountOnlyElement(*this, mCountOnly, name, &mCount)) return;
    if (name == "scene") {
        mScene = &gMinigameDefinitions.emplace_back();
        mScene->mName = GetAttribute("name");
        mScene->mMinigame = GetAttribute("minigame");
        mScene->mBackground = GetAttribute("background");
        mScene->mAnimation = GetAttribute("animation");
        mScene->mMusic = GetAttribute("music");
        mScene->mText = GetAttribute("text");
        mScene->mNextMinigame = GetAttribute("next-minigame");
        mScene->mX = GetAttributeInt("x");
        mScene->mY = GetAttributeInt("y");
        mScene->mAutoStart = GetBoolAttribute("auto-start");
        mScene->mPreload.mImages.insert(mScene->mBackground);
        CollectScriptAssetsByName(mScene->mAnimation, mScene->mPreload);
        // Needed for every scene: the base class would otherwise keep adding to the previous
        // record's list, which the emplace_back above may have moved.
        BeginEntities(&mScene->mEntities, &mScene->mPreload);
        StepGameLoadingProgress();
    } else if (name == "effect" && mElement.mSection == "scenes/scene") {
        // Interactions carry effect elements too; the section test leaves those to the base class,
        // so only a direct child of the scene becomes a finishing effect.
        if (mScene) mScene->mEffects.push_back({GetAttribute("name"), GetAttribute("state")});
    } else {
        GenericSceneStats::StartElement(name);
    }
}
