#pragma once

// Reads "scenes.xml" from "properties/" into gSceneDefinitions and builds each
// scene-state's preload set: its background, the assets of its animation and transition
// scripts and of its embedded minigame, and the names of the entities that take part in it.
//   <scenes count="N"><scene name=""><scene-state name background animation transition
//   music minigame/> ... entities (GenericSceneStats) ... </scene></scenes>
// Once a scene-state with a transition has been read, entities ending later go to the first
// scene-state only, and at the scene's end every scene-state gets the union of all of them.
//
// Count-only reading takes the root's "count" for the loading bar and touches no table.

#include "game/shell/GenericSceneStats.h"

class SceneStats : public GenericSceneStats {
public:
    explicit SceneStats(bool countOnly);

    void StartElement(const std::string& name) override;
    void EndElement(const std::string& name) override;

    int mCount = 0;
    bool mCountOnly;

private:
    SceneRecord* mScene = nullptr;
    AssetTables mEntityTables; // the names of the entity being read
    bool mTransitionSeen = false;
};
