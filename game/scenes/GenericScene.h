#pragma once

// The common base of the explorable scene (Scene) and of every minigame: one entity widget
// per entity of a scene definition, a SceneObject for each object and a Trigger for each
// trigger, kept in two lists in creation order; every entity brought to the state the
// universe holds for it; the script words "scene-object" and "scene-trigger" that name
// entities to the scene's own script; and whether some entity offers a list of items now.
// It runs no script of its own; subclasses run theirs on its Animator.
//
// The entities are made from the last of the list to the first, each placed above those
// made before, so the first entity of the file is drawn on top and hit first.
//
// A refresh may start actions whose changes refresh the scene again before the first refresh
// is through; the lists are walked by index, so an entity that leaves meanwhile is never
// reached. A loop in the data (two auto states that send each other back) would nest without
// end, and each level could start several: refreshes nested deeper than kMaxRefreshDepth, or
// more than kMaxNestedRefreshes of them within one outermost refresh, are skipped.
//
// Main thread only.

#include "engine/AnimationWidget.h"
#include "game/shell/SceneDefinitions.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class SceneItem;
class SceneObject;
class Trigger;
class Universe;

class GenericScene : public AnimationWidget {
public:
    static constexpr int kMaxRefreshDepth = 32;
    static constexpr int kMaxNestedRefreshes = 64;

    GenericScene();
    ~GenericScene() override;

    // Once, by the subclass's constructor; inScene is what every entity widget keeps (true for
    // a Scene, false for a minigame). Entities of other types than object and trigger are
    // skipped.
    void BuildEntities(const std::vector<SceneEntity>& entities, bool inScene);

    // Every trigger, then every object, to its saved state.
    virtual void RefreshState();
    // The play-through the entities read and change: the current universe (a subclass may
    // have one of its own); null when there is none.
    virtual Universe* GetUniverse();

    // Whether an entity is now in a state with a give-items interaction whose whole "action"
    // text is this one.
    bool OffersItems(const std::string& action);

    // Then the first refresh.
    void AddedToManager(WidgetManager* manager) override;
    // The entities' running actions complete first (their overlays lie elsewhere in the tree):
    // a subclass forgets that it is current before it calls this.
    void RemovedFromManager(WidgetManager* manager) override;
    // A child leaving is dropped from its list at once.
    void RemoveWidget(Widget* widget) override;
    int HandleScriptCommand(const ScriptCommand& command) override;
    // Signals of the scene's animations go to the HUD.
    void OnAnimationSignal(int id, const std::string& message) override;

    // In creation order (the file's last entity first); entries leave when their widgets do.
    const std::vector<SceneObject*>& GetObjects() const { return mSceneObjects; }
    const std::vector<Trigger*>& GetTriggers() const { return mTriggers; }

    // Enters the widget in the script host's table of named objects without moving it: the
    // entry is dropped by the host once the widget is deleted. Null takes the name out.
    static void RegisterObject(Animator& animator, const std::string& name, DynamicWidget* widget);

protected:
    // A refresh begins and ends; false when nesting has gone too deep (the refresh is skipped).
    bool BeginRefresh();
    void EndRefresh() { --mRefreshDepth; }

private:
    std::vector<SceneObject*> mSceneObjects; // owned as children
    std::vector<Trigger*> mTriggers;         // owned as children
    // The "action" of every give-items interaction: the entities and the indices of their
    // states that hold one.
    std::map<std::string, std::vector<std::pair<std::string, int>>> mItemOffers;
    // Entity name to (state name to index); the empty name stands for index 0.
    std::map<std::string, std::map<std::string, int>> mStateIndices;
    int mRefreshDepth = 0;
    int mNestedRefreshes = 0; // within the outermost refresh running
    bool mLoopReported = false;
};
