#pragma once

// The in-game host: the menu that hosts play from the moment the player enters the game (the
// main menu's "play", the difficulty chooser, the screen saver) until play is left or the
// program ends. It keeps the HUD as a child for its whole life and the current scene, and is
// the parent of every screen, popup and overlay of play. It changes scenes and opens
// hidden-object and minigame screens, each time first loading the images, sounds and voices
// they need on a loader thread of its own behind a LoadingTransition, whose word
// "finish-loading" has the new content built here; it plays one music track at a time (a
// hidden script widget), advances the current universe's play time while it is not paused,
// and answers four typed debug codes. One host at a time; GetSceneMenu names it.
//
// Loads: one at a time, from the request until the content is built or the load is dropped;
// a request meanwhile is ignored with a line in the debug log. Everything the loader needs is
// worked out on the main thread before it starts (the scene-state to load is resolved from the
// universe here, so the thread never touches the saved game): the thread reads only the
// pending record and the definitions, and "loaded" is its very last write (release; the main
// thread reads it with acquire, once per update). A transition that goes before its load is
// built, by ending or with the host, is never called again and its load is dropped, so
// nothing is ever built after it or after the host has left the tree. When the host leaves
// the tree it sets "abort" and waits, in 20 ms steps, for a running loader to stop. The loader
// also makes the textures of the pictures it loaded, so the first frame that shows them does
// not stall.
//
// A transition script that the library does not have is replaced by "scene_transition"; when
// that is missing too, the load goes without a transition and is built as soon as it is done.
//
// Main thread only, except the two loader bodies.

#include "engine/Menu.h"
#include "game/effects/LoadingTransition.h"
#include "game/scenes/Scene.h"
#include "game/scenes/WeakWidget.h"

#include <atomic>
#include <string>
#include <thread>

class D3DInterface;
class InGameHost;

class SceneMenu : public Menu {
public:
    // The typed codes (eight lower-case letters each, chosen by the build).
    static const char* const kCompleteHiddenObjectCode; // the open hidden-object screen completes
    static const char* const kItemListCode;             // it lists its items
    static const char* const kSkipMinigameCode;         // the current minigame finishes (not "inv-puzzle")
    static const char* const kRechargeHintCode;         // the hint button is charged
    // The loading transitions the host runs when a load names none (or one the library lacks).
    static constexpr const char* kSceneTransition = "scene_transition";
    static constexpr const char* kPopupTransition = "popup_transition";

    // How far a track that gives way fades per update, in parts of full volume.
    static constexpr double kMusicFadeSpeed = 0.004;
    // The wait for a loader while the host leaves the tree.
    static constexpr int kRemovalPollMs = 20;

    // Pending modes.
    enum : int { kNothingPending = -1, kHiddenObjectScreen = 1, kMinigameScreen = 2 };

    SceneMenu();
    ~SceneMenu() override;

    // The one host, from its construction to its destruction; null while there is none.
    static SceneMenu* GetSceneMenu();
    // The in-game host as the shell and the scenes reach it (the default of GetInGameHost):
    // it makes hosts and hands every request to the one that exists.
    static InGameHost& Service();

    // Start: the current universe's scene, else (none saved, or one without a definition) the
    // first scene of the definitions.
    bool OnDialogAdded() override;

    // Nothing at all for a scene without a definition.
    void LoadScene(const std::string& scene, const std::string& transition);
    // Mode 1 a hidden-object screen, 2 a minigame screen, opening from (x, y).
    void OpenHiddenObjectOrMinigame(int mode, const std::string& name, float x, float y);
    // The same as a popup over the scene, which is blurred first.
    void OpenPopupMinigame(int mode, const std::string& name, float x, float y);
    // What the load prepared, asked for by the load's transition (null: the load had none);
    // nothing unless that load is finished and still waits to be built.
    void BuildPendingScreen(LoadingTransition* transition);
    // A minigame popup opened again behind the "minigame_restore" overlay.
    void RestoreMinigamePopup(const std::string& minigame);

    // Nothing for an empty name or the track already playing.
    void PlayMusic(const std::string& track);
    void PauseMusic();
    void ResumeMusic();

    // Runs while paused too: hands a finished load to its transition.
    void Update() override;
    // Not while paused: the play time.
    void UpdateSelf() override;
    void KeyChar(char c) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void OnAnimationDone(int id) override;
    // The HUD hears every signal; "show-minigame" shows the restored popup.
    void OnAnimationSignal(int id, const std::string& message) override;

    Scene* GetScene() const { return mScene.Get(); }
    // Null once it is no longer a child (it should stay one for the host's whole life).
    Widget* GetHud() const { return HasChild(mHud) ? mHud : nullptr; }
    // The transition of the running load until the load is handed to it.
    LoadingTransition* GetTransition() const { return mTransition.Get(); }
    AnimationWidget* GetMusic() const { return mMusic.Get(); }
    const std::string& GetMusicTrack() const { return mMusicTrack; }
    // A loader thread runs.
    bool IsLoading() const { return !mLoaded.load(std::memory_order_acquire); }
    // A load was requested and is neither built nor dropped.
    bool HasLoadInProgress() const { return mLoadActive; }

private:
    // False, with a log line, when a load is in progress.
    bool MayStartLoad(const std::string& what) const;
    // Adds the transition (or none) and starts the loader; false when the transition ended at
    // once and the load was dropped.
    bool BeginLoad(const std::string& script, bool screenshot);
    void StartLoader(void (*body)(SceneMenu*));
    void DropLoad(const char* why);
    void ShowRestoredPopup();
    static void SceneLoaderThread(SceneMenu* host);
    static void ResourceLoaderThread(SceneMenu* host);

    Widget* mHud = nullptr; // a child; compared, read only while it is one
    WeakWidget<Scene> mScene;
    WeakWidget<LoadingTransition> mTransition;

    // The load in progress (main thread), and the transition it belongs to (0: none).
    bool mLoadActive = false;
    bool mLoadHasTransition = false;
    bool mLoadHandedOver = false; // the transition has heard that the loader has finished
    int mLoadTransitionId = 0;

    // Written by the main thread before a loader starts and read by it after "loaded"; the
    // loader reads them and may clear the pending scene or mode when aborted.
    const SceneRecord* mPendingScene = nullptr;
    int mPendingStateIndex = 0;
    int mPendingMode = kNothingPending;
    float mPendingX = 0.0f;
    float mPendingY = 0.0f;
    std::string mPendingName;
    D3DInterface* mRenderer = nullptr; // where the loaded pictures' textures are made
    std::atomic<bool> mLoaded{true};
    std::atomic<bool> mAbort{false};
    std::thread mLoader;

    // The hidden widget whose script plays the track; owned here while it has no parent.
    WeakWidget<AnimationWidget> mMusic;
    std::string mMusicTrack;
    bool mMusicPaused = false;

    // The popup hidden behind "minigame_restore" until it signals.
    WeakWidget<DynamicWidget> mRestoredPopup;
    int mRestoreOverlayId = 0;
};
