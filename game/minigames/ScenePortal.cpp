#include "game/minigames/ScenePortal.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"
#include "game/shell/InGameHost.h"

ScenePortal::ScenePortal(const MinigameSceneRecord& definition) : InvPuzzle(definition) {}

void ScenePortal::Setup() {
    InvPuzzle::Setup();
    mNextScene = GetAttribute("next-scene");
    mTransition = GetAttribute("transition");
}

void ScenePortal::FinishMinigame() {
    if (mState == kMinigameComplete) return;
    // Its cross-fade would leave with it, and the new minigame would stay masked.
    if (!mNextMinigame.empty()) {
        DebugLogLine(
            FormatString("scene portal \"%s\" leads to a scene: its next minigame \"%s\" is not shown",
                         GetName().c_str(), mNextMinigame.c_str()));
        mNextMinigame.clear();
    }
    Minigame::FinishMinigame();
    // The effects may have taken it out already (an embedded portal whose scene-state changed).
    if (mParent != nullptr) Remove();
    GetInGameHost()->LoadScene(mNextScene, mTransition);
}
