/*
 * Shows one scene entity as a child widget that follows its saved state. SetState resolves the
 * state, builds a widget for it, sets the hit rectangle and swaps the old widget for the new one,
 * at once or through a scripted transition. While a transition runs, it may hold the new widget as
 * its own child, and OnAnimationDone takes that widget back before the base class ends the
 * transition. Hit-testing, the centre and the signals read the same current widget and state.
 */
#include "game/scenes/SceneObject.h"

#include "base/Utilities.h"
#include "engine/Assets.h"
#include "engine/GameApp.h"
#include "game/scenes/RainFactory.h"
#include "game/scenes/Scene.h"

#include <algorithm>
#include <cmath>

// The entity is kept by address and mObjectState later points into its mObjectStates, so that
// vector must not change while the object lives.
SceneObject::SceneObject(const SceneEntity& entity, bool inScene)
    : SceneItem(entity.mObjectName, &entity.mObjectExcluded, inScene), mEntity(&entity) {}

// Compares what is drawn, not hit areas, sounds or interactions: states differing only in those
// keep the running widget. A field newly used by MakeObjectWidget must be compared here too, or
// its change would not show.
bool SceneObject::SameLook(const ObjectState& a, const ObjectState& b) {
    return a.mImage == b.mImage && a.mAnimation == b.mAnimation && a.mX == b.mX && a.mY == b.mY &&
           a.mAngle == b.mAngle && a.mFlipped == b.mFlipped && a.mCenterX == b.mCenterX &&
           a.mCenterY == b.mCenterY && a.mFrame == b.mFrame && a.mScale == b.mScale && a.mBlend == b.mBlend &&
           a.mHide == b.mHide;
}

// The widget comes back without a parent and without its animation running; SetState does both
// later.
AnimationWidget* SceneObject::MakeObjectWidget(const ObjectState& state) {
    // Far beyond any screen, but near enough that every coordinate the widget tree derives from
    // the place stays an int.
    constexpr int kFarOff = 1000000;
    auto* widget = new AnimationWidget("", std::clamp(state.mX, -kFarOff, kFarOff),
                                       std::clamp(state.mY, -kFarOff, kFarOff), 0);
    if (Image* image = Assets::FindImage(state.mImage).value_or(nullptr)) widget->SetImage(image);
    if (state.mAngle != 0.0f) widget->RotateBy(-state.mAngle, 0.0f);
    if (state.mFlipped) widget->Flip(false);
    widget->SetFrame(state.mFrame);
    widget->mDrawMode = state.mBlend;
    // A state read without "scale" holds 0: natural size, as 1.
    if (state.mScale != 1.0f && state.mScale != 0.0f) widget->SetScale(state.mScale, state.mScale);
    // The state's centre is an offset from the widget's middle: for a 200 by 100 widget, (10, -20)
    // puts the pivot at (110, 30).
    if (state.mCenterX != 0.0f || state.mCenterY != 0.0f)
        widget->SetPivot(static_cast<float>(widget->mWidth) * 0.5f + state.mCenterX,
                         static_cast<float>(widget->mHeight) * 0.5f + state.mCenterY, 0.0f);
    GenericScene::RegisterObject(*widget, "item", this);
    if (auto* scene = dynamic_cast<DynamicWidget*>(mParent))
        GenericScene::RegisterObject(*widget, "scene", scene);
    Attach(widget);
    return widget;
}

void SceneObject::RemoveObjectWidget() {
    // The pointer is read and cleared before the removal, so code that runs during Remove already
    // finds no current widget.
    AnimationWidget* widget = mObjectWidget.Get();
    mObjectWidget.Reset();
    if (widget != nullptr) widget->Remove();
}

bool SceneObject::SetState() {
    const bool firstRefresh = mFirstRefresh;
    if (IsExcludedNow()) {
        RemoveObjectWidget();
        // Neither drawn nor hit while left out, so no shine either.
        RemoveShine();
        mMouseVisible = false;
        // Being left out uses up the first refresh, so an object that appears later may play its
        // transition.
        mFirstRefresh = false;
        mWasExcluded = true;
        return false;
    }
    // With states A, B and C, a saved "A" with offset 2 gives index 2; offset 3 falls outside and
    // gives -1, which keeps mObjectState.
    const Resolved resolved = ResolveState(mEntity->mObjectStates);
    if (resolved.gone) {
        Remove();
        return true;
    }
    const ObjectState* previous = mObjectState;
    if (resolved.index >= 0) {
        mObjectState = &mEntity->mObjectStates[static_cast<size_t>(resolved.index)];
        mFirstRefresh = false;
    }
    // Shown again once the scene-state no longer leaves it out. In the state it kept, quietly;
    // a state it took (or first found) meanwhile enters in full, transition and auto included.
    const bool reshow = mWasExcluded;
    mWasExcluded = false;
    const bool quietReshow = reshow && mObjectState == previous;
    // An unchanged state needs no work, except after an exclusion, which removed the widget and
    // has to be undone.
    if (mObjectState == nullptr || (mObjectState == previous && !reshow)) return false;
    const ObjectState& state = *mObjectState;

    // A state with a transition is rebuilt even when it looks the same, because the transition
    // needs separate old and new widgets.
    const bool sameLook = previous != nullptr && !reshow && SameLook(*previous, state) &&
                          state.mTransitionIndex == 0 && state.mTransition.empty();
    AnimationWidget* oldWidget = mObjectWidget.Get();
    AnimationWidget* newWidget = oldWidget;
    if (!sameLook) {
        newWidget = state.mHide ? nullptr : MakeObjectWidget(state);
        mObjectWidget.Set(newWidget);
    }

    // A trigger is hit by its polygon, so its box comes from the points: (10,20), (110,20),
    // (60,80) in an 800 by 600 parent give x 10, y 20, 100 by 60. A hidden state that is no
    // trigger leaves mRect as it was.
    if (state.mTrigger) {
        mRect = BoundingBox(state.mPoints, mParent != nullptr ? mParent->mWidth : 0,
                            mParent != nullptr ? mParent->mHeight : 0);
    } else if (newWidget != nullptr) {
        mRect = Rect{TruncateToInt(newWidget->mX), TruncateToInt(newWidget->mY), newWidget->mWidth,
                     newWidget->mHeight};
    }
    ShowShine(state);

    if (!sameLook) {
        // mRect was taken before this script starts, so it keeps the resting place; GetCenter adds
        // the movement since.
        if (newWidget != nullptr && !state.mAnimation.empty()) newWidget->RunScriptNamed(state.mAnimation);
        const bool wantsTransition = state.mTransitionIndex > 0 || !state.mTransition.empty();
        if (firstRefresh || quietReshow || !wantsTransition) {
            if (oldWidget != nullptr) oldWidget->Remove();
        } else {
            // A numbered transition wins over a named one, and only it plays the state's sound;
            // index 3 runs "object_transition3".
            if (state.mTransitionIndex > 0 && !state.mSound.empty()) PlaySoundByName(state.mSound);
            const std::string script = state.mTransitionIndex > 0
                                           ? FormatString("object_transition%d", state.mTransitionIndex)
                                           : state.mTransition;
            if (!IsRunnableScript(script)) {
                // A transition that runs nothing would never end and would keep the object unhit.
                if (oldWidget != nullptr) oldWidget->Remove();
            } else {
                auto* transition = new AnimationWidget(script, 0, 0, 0);
                transition->mRemoveWhenFinished = true;
                if (oldWidget != nullptr) {
                    // The old widget leaves this item but must stay alive, since the transition
                    // still shows it as "old".
                    oldWidget->RemoveKeepAlive();
                    transition->AddObject("old", oldWidget);
                }
                if (newWidget != nullptr) transition->AddObject("new", newWidget);
                GenericScene::RegisterObject(*transition, "item", this);
                transition->mLayer = mParent;
                StartTransition(transition);
            }
        }
        // A widget the transition has already placed has a parent and stays there until
        // OnAnimationDone.
        if (newWidget != nullptr && newWidget->mParent == nullptr && mObjectWidget.Get() == newWidget)
            AddWidget(newWidget);
    }
    // Comes after StartTransition, so that an auto state can find the running transition it may
    // have to wait for.
    if (!quietReshow) ActivateWithTransition();
    return false;
}

void SceneObject::OnAnimationDone(int id) {
    if (GetRunningTransition() != nullptr && GetRunningTransition()->mId == id) {
        // The base call comes last: it ends the transition, and a widget still inside would be
        // lost with it.
        AnimationWidget* widget = mObjectWidget.Get();
        if (widget != nullptr && widget->mParent != nullptr && widget->mParent != this) {
            widget->RemoveKeepAlive();
            AddWidget(widget);
        }
    }
    SceneItem::OnAnimationDone(id);
}

void SceneObject::OnAnimationSignal(int id, const std::string& message) {
    AnimationWidget* transition = GetRunningTransition();
    AnimationWidget* widget = mObjectWidget.Get();
    if (transition != nullptr && transition->mId == id) {
        // The transition's script asks for the new widget's named parts so it can drive them
        // itself; "self" is not passed on.
        if (message == "get-new-objects" && widget != nullptr) {
            for (const auto& [name, object] : widget->mObjects) {
                if (name == "self") continue;
                if (auto* dynamic = dynamic_cast<DynamicWidget*>(object))
                    GenericScene::RegisterObject(*transition, name, dynamic);
            }
        }
    } else if (widget != nullptr && widget->mId == id) {
        // Stays -1 for messages that are not about rain; "rain-far" gives 2, and the rain becomes
        // a child of the object's widget.
        int depth = -1;
        if (message == "rain-close") depth = 0;
        if (message == "rain-medium") depth = 1;
        if (message == "rain-far") depth = 2;
        if (depth >= 0) {
            if (Widget* rain = GetRainFactory()->CreateRain(depth, widget->mY)) widget->AddWidget(rain);
        } else if (message == "hide-scene-clear") {
            if (Scene* scene = Scene::GetCurrentScene()) scene->ShowSceneClear(false);
        }
    }
    SceneItem::OnAnimationSignal(id, message);
}

bool SceneObject::IsPointVisible(float x, float y) {
    AnimationWidget* widget = mObjectWidget.Get();
    // A hidden state has no widget, so even its trigger polygon is not hit.
    if (widget == nullptr || mObjectState == nullptr || GetRunningTransition() != nullptr) return false;
    if (mObjectState->mTrigger) {
        const int ix = TruncateToInt(x);
        const int iy = TruncateToInt(y);
        // The box rejects most points before the polygon test. With x 10 and width 100, 109.9
        // truncates to 109 and is inside, while 110 is outside.
        return RectContains(mRect, ix, iy) && PointInPolygonForward(mObjectState->mPoints, ix, iy);
    }
    const WidgetPoint local = widget->GlobalToLocal(x, y);
    return widget->IsPointVisible(local.x, local.y);
}

WidgetPoint SceneObject::GetCenter() {
    const float halfWidth = static_cast<float>(mRect.width / 2);
    const float halfHeight = static_cast<float>(mRect.height / 2);
    AnimationWidget* widget = mObjectWidget.Get();
    if (widget == nullptr || mObjectState == nullptr)
        return {static_cast<float>(mRect.x) + halfWidth, static_cast<float>(mRect.y) + halfHeight};
    // The box centre moves with the widget: state x 300, box x 300 and width 81, widget now at
    // 350, gives 350 - 300 + 300 + 40 = 390.
    return {widget->mX - static_cast<float>(mObjectState->mX) + static_cast<float>(mRect.x) + halfWidth,
            widget->mY - static_cast<float>(mObjectState->mY) + static_cast<float>(mRect.y) + halfHeight};
}

void SceneObject::ShowAchievementItem(const Interaction& interaction) {
    ClearCursor();
    WidgetContainer* top = TopContainer(this);
    // The animation holds no input and nothing waits for it when the library lacks it.
    if (top != nullptr && IsRunnableScript("achievement_item")) {
        auto* animation = new AnimationWidget("achievement_item", 0, 0, 0);
        animation->mRemoveWhenFinished = true;
        // Here "item" is the drawn widget, not this SceneObject as in the other registrations.
        // Objects and variables are set before StartOverlay, as the overlay may end at once.
        GenericScene::RegisterObject(*animation, "item", mObjectWidget.Get());
        animation->SetVariable("action", interaction.mAction);
        animation->mZOrder = 0;
        StartOverlay(animation, top);
    }
    // The object is hidden whether or not the animation could be shown.
    SetVisible(false);
}
