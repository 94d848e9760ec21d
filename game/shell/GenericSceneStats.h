#pragma once

// The entity elements that "scenes.xml" and "minigames.xml" share: objects and triggers
// with their states, points, exclusions, interactions and effects. They go into the entity
// list of the scene being read, and the asset names they use go to the reader's target
// preload set. An element whose owner is missing (a state before any entity, an interaction
// before any state ...) is ignored; a new owner starts with no children of its own current.
//   <object name="" locked lock-points local-changes visible="true">
//     <exclude state=""/>
//     <object-state name image animation x y angle scale center-x center-y flipped frame
//                   blend trigger hide auto clickthrough shiny transition transition-index
//                   wait-for-transition="1" sound>
//       <point x y/>
//       <interaction inventory action use-inventory="true" hold-inventory cursor
//                    action-type character retain blocking sound transition>
//         <effect name state/>
//   <trigger name locked lock-points visible="true">
//     <point x y/>            (any point inside a trigger, also inside a trigger-state)
//     <trigger-state name hide auto clickthrough shiny transition transition-index
//                    wait-for-transition sound> ... interactions ...

#include "engine/Parser.h"
#include "game/shell/SceneDefinitions.h"

class GenericSceneStats : public Parser {
public:
    void StartElement(const std::string& name) override;

protected:
    // A new scene (or minigame scene) whose entities follow, and where their names go.
    void BeginEntities(std::vector<SceneEntity>* entities, AssetTables* target);

    SceneEntity* mEntity = nullptr;

private:
    void ReadStateAttributes(EntityState* state);
    void ReadInteraction(Interaction* interaction);

    std::vector<SceneEntity>* mEntities = nullptr;
    AssetTables* mTarget = nullptr;
    EntityState* mState = nullptr; // the object-state or trigger-state read last
    ObjectState* mObjectState = nullptr;
    Interaction* mInteraction = nullptr;
};
