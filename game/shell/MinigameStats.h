#pragma once

// Reads "minigames.xml" from "properties/" into gMinigameDefinitions.
//   <scenes count="N"><scene name minigame background animation music text next-minigame
//   x y auto-start> <effect name state/> ... entities (GenericSceneStats) ... </scene>
// Only an "effect" directly inside "scene" is the record's own; the entities' names go
// straight into the record's preload set. Count-only reading as for "scenes.xml".

#include "game/shell/GenericSceneStats.h"
#include "game/shell/MinigameDefinitions.h"

class MinigameStats : public GenericSceneStats {
public:
    explicit MinigameStats(bool countOnly);

    void StartElement(const std::string& name) override;

    int mCount = 0;
    bool mCountOnly;

private:
    MinigameSceneRecord* mScene = nullptr;
};
