#pragma once

// A minigame whose script runs as a real script (type key "interpreter"): the cut-scenes and
// the ending. The script runs from the moment the minigame enters the tree, with the word
// "scene-music" (the in-game host plays the music "name") besides the language's own, and an
// object "overlay" above everything in the minigame's parent to draw on; the HUD is hidden
// meanwhile. Its end counts as solved only once the minigame has started (its entity state
// "start", often through "auto-start"); a script that ends before is never counted. Complete,
// it leaves for the scene its first command names ("next-scene", behind "transition"), or,
// for "credits", ends the game: the play-through and (in the first one) the profile are beaten,
// the best time kept, the in-game host goes and the credits come. It leaves at once, so it
// shows no next minigame; it keeps no progress and is never skipped. Main thread only.

#include "engine/Script.h"
#include "game/minigames/Minigame.h"

#include <string>
#include <vector>

class InterpreterMinigame : public Minigame {
public:
    explicit InterpreterMinigame(const MinigameSceneRecord& definition);

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void FinishMinigame() override;
    bool LeavesForScene() const override { return true; }
    // The script itself decides when it is done.
    void Setup() override {}
    bool IsSkippable() override;
    // "scene-music" is taken (2); every other word runs as the language's (0).
    int HandleScriptCommand(const ScriptCommand& command) override;
    // Its signals are its own business.
    void OnAnimationSignal(int id, const std::string& message) override;

    const std::string& GetNextScene() const { return mNextScene; }
    const std::string& GetTransition() const { return mTransition; }
    DynamicWidget* GetOverlay() const { return mOverlay.Get(); }

private:
    void EndGame();

    std::string mNextScene;
    std::string mTransition;
    WeakWidget<DynamicWidget> mOverlay; // in the parent while the minigame is in the tree
};

// The interpreter minigame's resource collector: the assets its commands name, every deferred
// asset whose path holds the text of the indexed command's "folder", and the assets of the
// library script its "transition" names (attributes as written). Runs on a loader thread.
void CollectCommandResources(const std::vector<ScriptCommand>& commands, size_t index, AssetTables& out);
