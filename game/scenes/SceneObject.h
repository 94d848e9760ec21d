#pragma once

// A scene entity drawn by one widget per state (its "object widget", an AnimationWidget
// showing the state's image and running its animation), hit by that widget's image, or by the
// state's points when it is trigger-flagged. A change between two looks plays the new state's
// transition script ("object_transition%d" by its transition-index, else its named
// transition) with the old and new widgets as "old" and "new"; the first appearance shows the
// new look at once. When a scene-state's exclusion ends, the state kept is shown again at once
// with neither its transition nor its auto action; a state taken (or first found) meanwhile
// enters in full. A state without "scale" (0) is drawn at natural size. Main thread only.

#include "game/scenes/SceneItem.h"

class SceneObject : public SceneItem {
public:
    // The object part of the entity; the record outlives the widget.
    SceneObject(const SceneEntity& entity, bool inScene);

    bool SetState() override;
    bool IsPointVisible(float x, float y) override;
    WidgetPoint GetCenter() override;
    void ShowAchievementItem(const Interaction& interaction) override;
    // The new widget goes back under the object when its transition ends, then the item's.
    void OnAnimationDone(int id) override;
    void OnAnimationSignal(int id, const std::string& message) override;

    const ObjectState* GetObjectState() const { return mObjectState; }
    AnimationWidget* GetObjectWidget() const { return mObjectWidget.Get(); }

    // Whether two states look alike (image, animation, place, angle, flip, pivot, frame,
    // scale, blend and hide).
    static bool SameLook(const ObjectState& a, const ObjectState& b);

private:
    AnimationWidget* MakeObjectWidget(const ObjectState& state);
    void RemoveObjectWidget();

    const SceneEntity* mEntity; // not owned
    const ObjectState* mObjectState = nullptr;
    WeakWidget<AnimationWidget> mObjectWidget;
};
