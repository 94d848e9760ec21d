#pragma once

// Reads "hiddenobject.xml" from "properties/" into gHiddenObjectDefinitions: the pictures of
// the hidden-object screens, each with the screens (scene-instances) that use it and the
// findable objects placed on it. Every object carries one value per instance of its picture,
// in instance order. Elements are recognised at any depth.
//   <scenes count="N"><scene background music frame>
//     <scene-instance name animation list-based required-for-activation activation-item
//                     activation-text find-count find-text><effect name state/></scene-instance>
//     <object name image animation x y angle flipped locked visible="true" trigger lock-points
//             part-of-group blend group><object-instance value=""/><point x y/></object>
// Filled on the loading thread, then only read (main thread, resource loader thread); an
// instance's scene pointer stays valid until the table is emptied for a re-read.

#include "engine/Assets.h"
#include "engine/Parser.h"
#include "game/scenes/PointInPolygon.h"
#include "game/shell/SceneDefinitions.h"

#include <string>
#include <vector>

struct HiddenObjectSceneRecord;

struct HiddenObjectInstance {
    std::string mName; // the screen's name, and the key of its saved progress
    std::string mAnimation;
    bool mListBased = false; // names on the find list, else a countdown by type
    bool mRequiredForActivation = false;
    std::string mActivationItem;
    std::string mActivationText;
    int mFindCount = 0;
    std::string mFindText;
    std::vector<EntityEffect> mEffects; // applied when the screen is completed
    int mIndex = 0;                     // position among its picture's instances
    const HiddenObjectSceneRecord* mScene = nullptr;
};

struct HiddenObjectRecord {
    std::string mName;
    std::string mImage;
    std::string mAnimation;
    int mX = 0;
    int mY = 0;
    double mAngle = 0.0;
    bool mFlipped = false;
    bool mLocked = false;
    bool mVisible = true;
    bool mTrigger = false;
    bool mLockPoints = false;
    bool mPartOfGroup = false;
    int mBlend = 0;
    std::string mGroup;
    std::vector<IntPoint> mPolygon;
    std::vector<int> mInstanceValues; // the value at k belongs to the instance of index k
};

struct HiddenObjectSceneRecord {
    std::string mBackground;
    std::string mMusic;
    std::string mFrame;
    std::vector<HiddenObjectInstance> mInstances;
    std::vector<HiddenObjectRecord> mObjects;
    AssetTables mPreload; // the background and every object's image
};

extern std::vector<HiddenObjectSceneRecord> gHiddenObjectDefinitions;

// The first instance of that exact name over all pictures in order, or null.
const HiddenObjectInstance* FindHiddenObjectScene(const std::string& name);
void ClearHiddenObjectScenes();
// Adds the picture's preload set to the target.
void CollectHiddenObjectResources(const HiddenObjectSceneRecord& scene, AssetTables& target);

class HiddenObjectStats : public Parser {
public:
    explicit HiddenObjectStats(bool countOnly);

    void StartElement(const std::string& name) override;

    int mCount = 0;
    bool mCountOnly;

private:
    HiddenObjectSceneRecord* mScene = nullptr;
    HiddenObjectInstance* mInstance = nullptr;
    HiddenObjectRecord* mObject = nullptr;
};
