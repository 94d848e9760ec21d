/*
 * Keeps an invisible click area in step with its entity's state and hit-tests its polygon.
 * SetState deals with exclusion first, then resolves the state, then shows it; it returns true
 * only when the trigger has removed itself. mTriggerState, mFirstRefresh and mWasExcluded carry
 * over between calls and decide how much of an entry is played.
 */
#include "game/scenes/Trigger.h"

#include "game/scenes/GenericScene.h"

Trigger::Trigger(const SceneEntity& entity, GenericScene* scene, bool inScene)
    : SceneItem(entity.mTriggerName, &entity.mTriggerExcluded, inScene), mEntity(&entity),
      mPolygon(entity.mTriggerPolygon) {
    mRect =
        BoundingBox(mPolygon, scene != nullptr ? scene->mWidth : 0, scene != nullptr ? scene->mHeight : 0);
}

bool Trigger::SetState() {
    const bool firstRefresh = mFirstRefresh;
    if (IsExcludedNow()) {
        RemoveShine();
        mMouseVisible = false;
        // Cleared here too, so a trigger excluded from the start can play its transition when it
        // first appears. mTriggerState stays, to be compared on return.
        mFirstRefresh = false;
        mWasExcluded = true;
        return false;
    }
    const Resolved resolved = ResolveState(mEntity->mTriggerStates);
    if (resolved.gone) {
        Remove();
        return true;
    }
    const EntityState* previous = mTriggerState;
    // A negative index without "gone" keeps the former state.
    if (resolved.index >= 0) {
        mTriggerState = &mEntity->mTriggerStates[static_cast<size_t>(resolved.index)];
        mFirstRefresh = false;
    }
    // Back from an exclusion: quietly in the state it kept, in full in one it took meanwhile.
    const bool reshow = mWasExcluded;
    mWasExcluded = false;
    const bool quietReshow = reshow && mTriggerState == previous;
    // An unchanged state ends here, except after an exclusion, when visibility and shine must be
    // restored.
    if (mTriggerState == nullptr || (mTriggerState == previous && !reshow)) return false;
    const EntityState& state = *mTriggerState;

    SetVisible(!state.mHide);
    ShowShine(state);
    if (!firstRefresh && !quietReshow && IsRunnableScript(state.mTransition)) {
        auto* transition = new AnimationWidget(state.mTransition, 0, 0, 0);
        transition->mRemoveWhenFinished = true;
        transition->mZOrder = -10000000; // below the trigger's other children
        GenericScene::RegisterObject(*transition, "item", this);
        transition->SetVariableInt("hide-item", state.mHide ? 1 : 0);
        transition->mLayer = mParent;
        StartTransition(transition);
        // Overrides the SetVisible above for a state with mHide, so the trigger is visible while
        // its transition plays.
        SetVisible(true);
    }
    if (!quietReshow) ActivateWithTransition();
    return false;
}

bool Trigger::IsPointVisible(float x, float y) {
    // Fractions are dropped before the test: 10.9 counts as 10.
    const int ix = TruncateToInt(x);
    const int iy = TruncateToInt(y);
    return RectContains(mRect, ix, iy) && PointInPolygonForward(mPolygon, ix, iy);
}

WidgetPoint Trigger::GetCenter() {
    if (mPolygon.empty()) return {mX, mY};
    long long sumX = 0, sumY = 0;
    for (const IntPoint& p : mPolygon) {
        sumX += p.x;
        sumY += p.y;
    }
    // Signed, so that negative sums divide correctly. The division drops the remainder: x values
    // 0, 5 and 5 give 10 / 3 = 3.
    const long long count = static_cast<long long>(mPolygon.size());
    return {mX + static_cast<float>(sumX / count), mY + static_cast<float>(sumY / count)};
}
