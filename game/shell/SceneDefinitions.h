#pragma once

// The records of "scenes.xml" (and of the entities inside the minigame scenes of
// "minigames.xml"): scenes with their scene-states and preload sets, and entities (objects
// and triggers) with their states, interactions and effects. The table is filled on the
// loading thread and then only read, by the main thread and the scene loader threads; a
// pointer into it stays valid until the table is emptied for a re-read.

#include "engine/Assets.h"
#include "game/scenes/PointInPolygon.h"

#include <set>
#include <string>
#include <vector>

// One change of the saved game: the entity's new state, or one of the special names and
// states Universe::ApplyEffects knows.
struct EntityEffect {
    std::string mName;
    std::string mState;
    bool operator==(const EntityEffect&) const = default;
};

// What a click, or an item dropped on the entity, does in one state.
struct Interaction {
    std::string mInventory; // the dropped item that starts it, "*" for any
    std::string mAction;    // the action key: scene, script, text key, item list ... by type
    bool mUseInventory = true;
    bool mHoldInventory = false;
    int mCursor = 0;
    int mActionType = 0; // 0 to 11
    int mCharacter = 0;  // index into gCharacterNames
    bool mRetain = false;
    bool mBlocking = false;
    std::string mSound;
    std::string mTransition; // the transition script of action type 0
    std::vector<EntityEffect> mEffects;
};

// A trigger's state, and the first part of every object state.
struct EntityState {
    std::string mName;
    std::string mTransition;
    std::string mSound;
    bool mHide = false;
    bool mAuto = false;
    bool mClickthrough = false;
    int mShiny = 0;
    int mTransitionIndex = 0;
    int mWaitForTransition = 1;
    std::vector<Interaction> mInteractions;
};

struct ObjectState : EntityState {
    std::string mImage;
    std::string mAnimation;
    int mX = 0;
    int mY = 0;
    float mAngle = 0.0f;
    float mScale = 0.0f; // 0 when absent; the scene object decides what that means
    float mCenterX = 0.0f;
    float mCenterY = 0.0f;
    bool mFlipped = false;
    int mFrame = 0;
    int mBlend = 0;        // the draw mode
    bool mTrigger = false; // hit-tested by its points instead of its image
    std::vector<IntPoint> mPoints;
};

// An object or a trigger; the type says which part is valid.
struct SceneEntity {
    static constexpr int kObject = 0;
    static constexpr int kTrigger = 1;

    int mType = kObject;

    std::string mObjectName;
    bool mObjectLocked = false;
    bool mObjectLockPoints = false;
    bool mObjectLocalChanges = false;
    bool mObjectVisible = true;
    std::vector<ObjectState> mObjectStates;
    std::set<std::string> mObjectExcluded; // scene-states the object takes no part in

    std::string mTriggerName;
    bool mTriggerLocked = false;
    bool mTriggerLockPoints = false;
    bool mTriggerVisible = true;
    std::vector<IntPoint> mTriggerPolygon;
    std::vector<EntityState> mTriggerStates;
    std::set<std::string> mTriggerExcluded;

    const std::string& Name() const { return mType == kTrigger ? mTriggerName : mObjectName; }
    const std::set<std::string>& Excluded() const {
        return mType == kTrigger ? mTriggerExcluded : mObjectExcluded;
    }
};

struct SceneStateRecord {
    std::string mName;
    std::string mBackground;
    std::string mAnimation;
    std::string mTransition;
    std::string mMusic;
    std::string mMinigame; // the minigame embedded in this state; empty for none
    AssetTables mPreload;  // what the scene loader loads before showing this state
};

struct SceneRecord {
    std::string mName;
    std::vector<SceneEntity> mEntities;
    std::vector<SceneStateRecord> mStates; // the first is the default
};

extern std::vector<SceneRecord> gSceneDefinitions;

// The first record of that exact name in list order, or null.
template <typename Record>
const Record* FindRecordByName(const std::vector<Record>& records, const std::string& name) {
    for (const Record& record : records)
        if (record.mName == name) return &record;
    return nullptr;
}

// The first record of that exact name, or null.
const SceneRecord* FindSceneDefinition(const std::string& name);
void ClearScenes();
