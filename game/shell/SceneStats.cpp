/*
 * Fills the scene table as the XML reader reports elements. A scene's start adds a record and
 * points the inherited entity reader at it; each scene-state then collects its own asset names,
 * and each ending object or trigger hands the names gathered for it to the states already read.
 * Scene-states therefore have to come before the entities of their scene in the file.
 */
#include "game/shell/SceneStats.h"

#include "engine/Script.h"
#include "game/shell/GameLoadingSteps.h"
#include "game/shell/MinigameDefinitions.h"
#include "game/shell/MinigameResources.h"

// Adding a scene can move the records already here, so a pointer to one holds only until the table
// next grows or is cleared.
std::vector<SceneRecord> gSceneDefinitions;

const SceneRecord* FindSceneDefinition(const std::string& name) {
    return FindRecordByName(gSceneDefinitions, name);
}

void ClearScenes() {
    gSceneDefinitions.clear();
}

SceneStats::SceneStats(bool countOnly) : mCountOnly(countOnly) {
    if (!mCountOnly) ClearScenes();
    LoadFile("scenes.xml");
}

void SceneStats::StartElement(const std::string& name) {
    if (CountOnlyElement(*this, mCountOnly, name, &mCount)) return;
    if (name == "scene") {
        mScene = &gSceneDefinitions.emplace_back();
        mScene->mName = GetAttribute("name");
        mTransitionSeen = false;
        mEntityTables = AssetTables();
        // The address lies inside the newest record, so this has to be called again for each
        // scene.
        BeginEntities(&mScene->mEntities, &mEntityTables);
        StepGameLoadingProgress();
    } else if (name == "scene-state") {
        if (!mScene) return;
        SceneStateRecord& state = mScene->mStates.emplace_back();
        state.mName = GetAttribute("name");
        state.mBackground = GetAttribute("background");
        state.mAnimation = GetAttribute("animation");
        state.mTransition = GetAttribute("transition");
        state.mMusic = GetAttribute("music");
        state.mMinigame = GetAttribute("minigame");
        state.mPreload.mImages.insert(state.mBackground);
        CollectScriptAssetsByName(state.mAnimation, state.mPreload);
        CollectScriptAssetsByName(state.mTransition, state.mPreload);
        if (Script* minigame = FindMinigameScript(state.mMinigame))
            CollectMinigameResources(*minigame, state.mPreload);
        if (!state.mTransition.empty()) mTransitionSeen = true;
    } else {
        GenericSceneStats::StartElement(name);
    }
}

void SceneStats::EndElement(const std::string& name) {
    if (mCountOnly || !mScene) return;
    if (name == "object" || name == "trigger") {
        if (mEntity) {
            std::vector<SceneStateRecord>& states = mScene->mStates;
            if (mTransitionSeen) {
                if (!states.empty()) AddAssetTables(states.front().mPreload, mEntityTables);
            } else {
                // In a scene with states "day" and "night", an entity that excludes "night" adds
                // its names to "day" alone.
                for (SceneStateRecord& state : states)
                    if (!mEntity->Excluded().count(state.mName))
                        AddAssetTables(state.mPreload, mEntityTables);
            }
        }
        // Emptied even when nothing was handed on, so the next entity starts without these names.
        mEntityTables = AssetTables();
    } else if (name == "scene") {
        std::vector<SceneStateRecord>& states = mScene->mStates;
        if (mTransitionSeen && states.size() >= 2) {
            // With states holding {a}, {b} and {c}, the first grows to {a, b, c} here and the next
            // loop copies that to the other two.
            for (size_t i = 1; i < states.size(); ++i)
                AddAssetTables(states.front().mPreload, states[i].mPreload);
            for (size_t i = 1; i < states.size(); ++i) {
                states[i].mPreload.mImages = states.front().mPreload.mImages;
                states[i].mPreload.mSounds = states.front().mPreload.mSounds;
                states[i].mPreload.mVoices = states.front().mPreload.mVoices;
            }
        }
    }
}
