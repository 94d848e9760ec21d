/*
 * Runs a scripted cut-scene inside the minigame tree and then hands the player on to a scene or to
 * the credits. The target of the exit is read in the constructor; entering the tree sets up the
 * overlay and hides the HUD, and leaving it undoes both. FinishMinigame lets the base class
 * complete the minigame first, then either loads the next scene or calls EndGame. The collector at
 * the end works on the raw commands and needs no minigame.
 */
#include "game/minigames/InterpreterMinigame.h"

#include "base/Utilities.h"
#include "engine/Assets.h"
#include "engine/DebugLog.h"
#include "engine/GameApp.h"
#include "engine/Menu.h"
#include "engine/OverlayAnimation.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/SceneItem.h"
#include "game/shell/CreditsMenu.h"
#include "game/shell/InGameHost.h"
#include "game/shell/PlayerState.h"

// Both values are copied now because GetAttribute reads the current command, and the running
// script has moved on by the time FinishMinigame needs them.
InterpreterMinigame::InterpreterMinigame(const MinigameSceneRecord& definition) : Minigame(definition) {
    // The program counter stands on the first command, whatever its condition.
    mNextScene = GetAttribute("next-scene");
    mTransition = GetAttribute("transition");
}

void InterpreterMinigame::AddedToManager(WidgetManager* manager) {
    if (mParent != nullptr) {
        auto* overlay = new DynamicWidget(0, 0, nullptr, 1.0f);
        overlay->mZOrder = OverlayAnimation::kOnTop;
        // The overlay is the parent's child, so it does not go with the minigame; this weak handle
        // is what RemovedFromManager finds it by.
        mOverlay.Set(overlay);
        mParent->AddWidget(overlay);
        GenericScene::RegisterObject(*this, "overlay", overlay);
    }
    GetGameHud()->SetHudVisible(false);
    // Its signals stay here instead of reaching the parent.
    AnimationListener::Attach(this);
    // Comes last, so a script that runs from entry already finds "overlay".
    Minigame::AddedToManager(manager);
}

void InterpreterMinigame::RemovedFromManager(WidgetManager* manager) {
    if (DynamicWidget* overlay = mOverlay.Get()) {
        mOverlay.Reset();
        if (overlay->mParent != nullptr) overlay->Remove();
    }
    GetGameHud()->SetHudVisible(true);
    Minigame::RemovedFromManager(manager);
}

bool InterpreterMinigame::IsSkippable() {
    return false;
}

int InterpreterMinigame::HandleScriptCommand(const ScriptCommand& command) {
    if (command.mWord == "scene-music") {
        GetInGameHost()->PlayMusic(GetAttribute("name"));
        return 2;
    }
    return 0;
}

void InterpreterMinigame::OnAnimationSignal(int, const std::string&) {}

void InterpreterMinigame::FinishMinigame() {
    // A second call would load the scene or end the game twice.
    if (mState == kMinigameComplete) return;
    // Its cross-fade would leave with it, and the new minigame would stay masked.
    if (!mNextMinigame.empty()) {
        DebugLogLine(
            FormatString("interpreter minigame \"%s\" leaves for a scene: its next minigame \"%s\" is "
                         "not shown",
                         GetName().c_str(), mNextMinigame.c_str()));
        mNextMinigame.clear();
    }
    Minigame::FinishMinigame();
    if (mNextScene == "credits") {
        EndGame();
        return;
    }
    if (mParent != nullptr) Remove();
    GetInGameHost()->LoadScene(mNextScene, mTransition);
}

void InterpreterMinigame::EndGame() {
    if (Universe* universe = GetUniverse()) {
        universe->mBeat = true;
        PlayerState* player = gCurrentPlayerState;
        if (player != nullptr && player->mUniverseIndex == 0) {
            player->mBeat = true;
            const int minutes = universe->mHours * 60 + universe->mMinutes;
            // 0 stands for no time yet. 2 hours and 5 minutes give 125, which replaces a best of
            // 130 but not one of 100.
            if (player->mBestTime == 0 || player->mBestTime > minutes) player->mBestTime = minutes;
        }
    }
    // The in-game host is the menu at the top of the tree the minigame is in.
    if (auto* host = dynamic_cast<Menu*>(SceneItem::TopContainer(this)))
        host->Remove();
    else
        DebugLogLine(
            FormatString("interpreter minigame \"%s\": no in-game host to leave", GetName().c_str()));
    if (gGameApp == nullptr) {
        DebugLogLine("no game application: the credits are not shown");
        return;
    }
    (new CreditsMenu())->Show();
}

void CollectCommandResources(const std::vector<ScriptCommand>& commands, size_t index, AssetTables& out) {
    ScriptVariables variables;
    CollectScriptAssetsFromCommands(commands, out, variables);
    // The commands' own assets are collected even when the index is past the end; only the folder
    // and the transition need the indexed command.
    if (index >= commands.size()) return;
    const std::map<std::string, std::string>& attributes = commands[index].mAttributes;
    const auto folder = attributes.find("folder");
    // An empty text is in every path: it would name every deferred asset of the game.
    if (folder != attributes.end() && !folder->second.empty())
        Assets::CollectAssetsByPath(folder->second, out);
    const auto transition = attributes.find("transition");
    if (transition != attributes.end() && HasScript(transition->second))
        CollectScriptAssetsByName(transition->second, out);
}
