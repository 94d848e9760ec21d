#pragma once

// An inventory puzzle that leads on (type key "scene-portal"): once complete it leaves its
// parent and the in-game host loads the scene its first command names ("next-scene"), behind
// that command's "transition". It leaves at once, so it shows no next minigame. Main thread
// only.

#include "game/minigames/InvPuzzle.h"

#include <string>

class ScenePortal : public InvPuzzle {
public:
    explicit ScenePortal(const MinigameSceneRecord& definition);

    // Solved at once; reads where it leads.
    void Setup() override;
    void FinishMinigame() override;
    bool LeavesForScene() const override { return true; }

    const std::string& GetNextScene() const { return mNextScene; }
    const std::string& GetTransition() const { return mTransition; }

private:
    std::string mNextScene;
    std::string mTransition;
};
