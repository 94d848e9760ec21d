/*
 * Turns a stream of start elements into scene entities in the caller's vector, and collects the
 * sounds, voices, images and script assets they name into the caller's asset tables. BeginEntities
 * must supply both before elements are read. Nesting is followed by pointers to the latest entity,
 * state and interaction, and each child element attaches to whichever is current. A new entity
 * clears the inner pointers and a new state clears the interaction, so children do not land on an
 * earlier parent.
 */
#include "game/shell/GenericSceneStats.h"

#include "engine/Script.h"

// Neither argument is copied or owned: both must outlive the reading. The cursors are cleared
// because they may still point into the vector of an earlier run.
void GenericSceneStats::BeginEntities(std::vector<SceneEntity>* entities, AssetTables* target) {
    mEntities = entities;
    mTarget = target;
    mEntity = nullptr;
    mState = nullptr;
    mObjectState = nullptr;
    mInteraction = nullptr;
}

// Reads what trigger states and object states have in common. The transition is handed on as a
// script name, so that the assets it uses are collected along with the state's own sound.
void GenericSceneStats::ReadStateAttributes(EntityState* state) {
    state->mName = GetAttribute("name");
    state->mHide = GetBoolAttribute("hide");
    state->mAuto = GetBoolAttribute("auto");
    state->mClickthrough = GetBoolAttribute("clickthrough");
    state->mShiny = GetAttributeInt("shiny");
    state->mTransition = GetAttribute("transition");
    state->mTransitionIndex = GetAttributeInt("transition-index");
    // Left out, this means 1, so a state has to ask explicitly not to wait.
    state->mWaitForTransition = GetAttributeIntDefault("wait-for-transition", 1);
    state->mSound = GetAttribute("sound");
    if (!state->mSound.empty()) mTarget->mSounds.insert(state->mSound);
    CollectScriptAssetsByName(state->mTransition, *mTarget);
}

void GenericSceneStats::ReadInteraction(Interaction* interaction) {
    interaction->mInventory = GetAttribute("inventory");
    interaction->mAction = GetAttribute("action");
    interaction->mUseInventory = GetAttributeBoolDefault("use-inventory", true);
    interaction->mHoldInventory = GetBoolAttribute("hold-inventory");
    interaction->mCursor = GetAttributeInt("cursor");
    interaction->mActionType = GetAttributeInt("action-type");
    interaction->mCharacter = GetAttributeInt("character");
    interaction->mRetain = GetBoolAttribute("retain");
    interaction->mBlocking = GetBoolAttribute("blocking");
    interaction->mSound = GetAttribute("sound");
    interaction->mTransition = GetAttribute("transition");

    if (!interaction->mSound.empty()) mTarget->mSounds.insert(interaction->mSound);
    // The sound above is collected even without an action, but no voice or script asset is, not
    // even those of a transition.
    if (interaction->mAction.empty()) return;
    // The action type decides what the names mean for loading: for 0 the transition is a script,
    // for 3 to 5 the action is a voice, and for 7 the action is itself a script. Other types add
    // nothing here.
    switch (interaction->mActionType) {
    case 0:
        if (!interaction->mTransition.empty()) CollectScriptAssetsByName(interaction->mTransition, *mTarget);
        break;
    case 3:
    case 4:
    case 5:
        mTarget->mVoices.insert(interaction->mAction);
        break;
    case 7:
        CollectScriptAssetsByName(interaction->mAction, *mTarget);
        break;
    default:
        break;
    }
}

void GenericSceneStats::StartElement(const std::string& name) {
    if (!mEntities) return;
    if (name == "object" || name == "trigger") {
        // Growing the vector may move the earlier entities, so mEntity is replaced at once and the
        // pointers into the previous entity are dropped. Nothing else may add to the vector while
        // mEntity is in use.
        SceneEntity& entity = mEntities->emplace_back();
        mEntity = &entity;
        mState = nullptr;
        mObjectState = nullptr;
        mInteraction = nullptr;
        if (name == "object") {
            entity.mType = SceneEntity::kObject;
            entity.mObjectName = GetAttribute("name");
            entity.mObjectLocked = GetBoolAttribute("locked");
            entity.mObjectLockPoints = GetBoolAttribute("lock-points");
            entity.mObjectLocalChanges = GetBoolAttribute("local-changes");
            entity.mObjectVisible = GetAttributeBoolDefault("visible", true);
        } else {
            entity.mType = SceneEntity::kTrigger;
            entity.mTriggerName = GetAttribute("name");
            entity.mTriggerLocked = GetBoolAttribute("locked");
            entity.mTriggerLockPoints = GetBoolAttribute("lock-points");
            entity.mTriggerVisible = GetAttributeBoolDefault("visible", true);
        }
        return;
    }
    // Children that come before any object or trigger have no owner and are ignored.
    if (!mEntity) return;
    const IntPoint point{GetAttributeInt("x"), GetAttributeInt("y")};
    // The same element name serves two lists. The enclosing section is tested first, and any
    // section containing "trigger" sends the point to the polygon; the remaining points go to the
    // current object state further down.
    if (name == "point" && mElement.mSection.find("trigger") != std::string::npos) {
        mEntity->mTriggerPolygon.push_back(point);
    } else if (name == "exclude") {
        (mEntity->mType == SceneEntity::kTrigger ? mEntity->mTriggerExcluded : mEntity->mObjectExcluded)
            .insert(GetAttribute("state"));
    } else if (name == "trigger-state") {
        mState = &mEntity->mTriggerStates.emplace_back();
        mInteraction = nullptr;
        ReadStateAttributes(mState);
    } else if (name == "object-state") {
        ObjectState& state = mEntity->mObjectStates.emplace_back();
        // mState views the object state through its common part, so interactions attach the same
        // way for both kinds of state, while mObjectState keeps access to the point list.
        mState = &state;
        mObjectState = &state;
        mInteraction = nullptr;
        state.mImage = GetAttribute("image");
        state.mAnimation = GetAttribute("animation");
        state.mX = point.x;
        state.mY = point.y;
        state.mAngle = GetAttributeFloat("angle");
        state.mFlipped = GetBoolAttribute("flipped");
        state.mCenterX = GetAttributeFloat("center-x");
        state.mCenterY = GetAttributeFloat("center-y");
        state.mFrame = GetAttributeInt("frame");
        state.mScale = GetAttributeFloat("scale");
        state.mBlend = GetAttributeInt("blend");
        state.mTrigger = GetBoolAttribute("trigger");
        ReadStateAttributes(&state);
        mTarget->mImages.insert(state.mImage);
        CollectScriptAssetsByName(state.mAnimation, *mTarget);
    } else if (name == "point") {
        if (mObjectState) mObjectState->mPoints.push_back(point);
    } else if (name == "interaction") {
        // Without a state the interaction is dropped, and so are its effects, because mInteraction
        // is null whenever mState is.
        if (!mState) return;
        mInteraction = &mState->mInteractions.emplace_back();
        ReadInteraction(mInteraction);
    } else if (name == "effect") {
        // Effects keep their document order within the latest interaction.
        if (mInteraction) mInteraction->mEffects.push_back({GetAttribute("name"), GetAttribute("state")});
    }
}
