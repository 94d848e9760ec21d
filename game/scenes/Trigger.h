#pragma once

// An invisible scene entity hit by its polygon (in the scene's coordinates) within the
// polygon's bounding box. A change of state plays the new state's transition script with the
// trigger as "item" and "hide-item" telling whether it ends hidden; a trigger that went
// through a transition stays visible, though a hidden state takes no clicks. Back from a
// scene-state's exclusion, a trigger in the state it kept has neither transition nor auto
// action again. Main thread only.

#include "game/scenes/SceneItem.h"

class Trigger : public SceneItem {
public:
    // The trigger part of the entity; the bounding box starts from the scene's size. The
    // record outlives the widget.
    Trigger(const SceneEntity& entity, GenericScene* scene, bool inScene);

    bool SetState() override;
    bool IsPointVisible(float x, float y) override;
    // The mean of the polygon's points (signed), or the trigger's position without points.
    WidgetPoint GetCenter() override;

    const EntityState* GetTriggerState() const { return mTriggerState; }
    const std::vector<IntPoint>& GetPolygon() const { return mPolygon; }

private:
    const SceneEntity* mEntity; // not owned
    const EntityState* mTriggerState = nullptr;
    std::vector<IntPoint> mPolygon;
};
