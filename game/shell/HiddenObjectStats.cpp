/*
 * Turns hiddenobject.xml into the global table of pictures and answers lookups in it by screen
 * name. The constructor does the whole reading: StartElement appends to the picture, instance and
 * object read last, and a final pass links the instances back to their pictures. A count-only run
 * takes the early branch, which neither empties the table nor does that linking.
 */
#include "game/shell/HiddenObjectStats.h"

#include "base/Utilities.h"
#include "engine/Script.h"
#include "game/shell/GameLoadingSteps.h"

std::vector<HiddenObjectSceneRecord> gHiddenObjectDefinitions;

const HiddenObjectInstance* FindHiddenObjectScene(const std::string& name) {
    for (const HiddenObjectSceneRecord& scene : gHiddenObjectDefinitions)
        for (const HiddenObjectInstance& instance : scene.mInstances)
            if (instance.mName == name) return &instance;
    return nullptr;
}

void ClearHiddenObjectScenes() {
    gHiddenObjectDefinitions.clear();
}

void CollectHiddenObjectResources(const HiddenObjectSceneRecord& scene, AssetTables& target) {
    AddAssetTables(target, scene.mPreload);
}

HiddenObjectStats::HiddenObjectStats(bool countOnly) : mCountOnly(countOnly) {
    if (mCountOnly) {
        LoadFile("hiddenobject.xml");
        return;
    }
    ClearHiddenObjectScenes();
    LoadFile("hiddenobject.xml");
    // The links wait until the file is read, because each emplace_back on the table may move the
    // records and would leave earlier mScene pointers dangling.
    for (HiddenObjectSceneRecord& scene : gHiddenObjectDefinitions)
        for (HiddenObjectInstance& instance : scene.mInstances)
            instance.mScene = &scene;
}

void HiddenObjectStats::StartElement(const std::string& name) {
    if (CountOnlyElement(*this, mCountOnly, name, &mCount)) return;
    if (name == "scene") {
        mScene = &gHiddenObjectDefinitions.emplace_back();
        // Both pointers still refer to the previous picture; left set, an effect, point or
        // object-instance ahead of this picture's own elements would be added there.
        mInstance = nullptr;
        mObject = nullptr;
        mScene->mBackground = GetAttribute("background");
        mScene->mMusic = GetAttribute("music");
        mScene->mFrame = GetAttribute("frame");
        mScene->mPreload.mImages.insert(mScene->mBackground);
        StepGameLoadingProgress();
        return;
    }
    if (name == "scene-instance") {
        if (!mScene) return;
        mInstance = &mScene->mInstances.emplace_back();
        mInstance->mName = GetAttribute("name");
        mInstance->mAnimation = GetAttribute("animation");
        mInstance->mListBased = GetBoolAttribute("list-based");
        mInstance->mRequiredForActivation = GetBoolAttribute("required-for-activation");
        mInstance->mActivationItem = GetAttribute("activation-item");
        mInstance->mActivationText = GetAttribute("activation-text");
        mInstance->mFindCount = GetAttributeInt("find-count");
        mInstance->mFindText = GetAttribute("find-text");
        // Taken after the append, so the first instance gets 0 and the third gets 2, the same
        // positions that index an object's mInstanceValues.
        mInstance->mIndex = static_cast<int>(mScene->mInstances.size()) - 1;
    } else if (name == "effect") {
        // mInstance survives object elements, so an effect goes to the latest instance of this
        // picture even when objects stand between them.
        if (mInstance) mInstance->mEffects.push_back({GetAttribute("name"), GetAttribute("state")});
    } else if (name == "object") {
        if (!mScene) return;
        mObject = &mScene->mObjects.emplace_back();
        mObject->mName = GetAttribute("name");
        mObject->mImage = GetAttribute("image");
        mObject->mAnimation = GetAttribute("animation");
        mObject->mX = GetAttributeInt("x");
        mObject->mY = GetAttributeInt("y");
        mObject->mAngle = GetAttributeDouble("angle");
        mObject->mFlipped = GetBoolAttribute("flipped");
        mObject->mLocked = GetBoolAttribute("locked");
        mObject->mVisible = GetAttributeBoolDefault("visible", true);
        mObject->mTrigger = GetBoolAttribute("trigger");
        mObject->mLockPoints = GetBoolAttribute("lock-points");
        mObject->mPartOfGroup = GetBoolAttribute("part-of-group");
        mObject->mBlend = GetAttributeInt("blend");
        mObject->mGroup = GetAttribute("group");
        mScene->mPreload.mImages.insert(mObject->mImage);
    } else if (name == "object-instance") {
        // Values are matched by order alone: the second object-instance serves the instance of
        // index 1, so one left out shifts the later values.
        if (mObject) mObject->mInstanceValues.push_back(GetAttributeInt("value"));
    } else if (name == "point") {
        if (mObject) mObject->mPolygon.push_back({GetAttributeInt("x"), GetAttributeInt("y")});
    }
}
