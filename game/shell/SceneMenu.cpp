/*
 * Runs the in-game menu: it loads one scene, hidden-object screen or minigame at a time, plays
 * music and counts played time. The main thread fills the mPending fields, BeginLoad puts up a
 * transition and StartLoader hands the assets to a worker thread. When the worker sets mLoaded,
 * Update tells the transition, which calls BuildPendingScreen to make the widgets on the main
 * thread. Until mLoaded is set the worker reads the mPending fields without a lock, so
 * MayStartLoad must pass before a new request changes them. HostService forwards outside requests
 * to the host in the tree.
 */
#include "game/shell/SceneMenu.h"

#include "base/Utilities.h"
#include "engine/Assets.h"
#include "engine/DebugLog.h"
#include "engine/OverlayAnimation.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "game/effects/LoadingTransition.h"
#include "game/scenes/CurrentMinigame.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/GameScreens.h"
#include "game/scenes/HudMaker.h"
#include "game/scenes/Scene.h"
#include "game/scenes/SceneItem.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/InGameHost.h"
#include "game/shell/MinigameDefinitions.h"
#include "game/shell/MinigameResources.h"
#include "game/shell/ProfileManager.h"
#include "game/shell/SceneDefinitions.h"
#include "game/shell/Universe.h"
#include "graphics/D3DInterface.h"
#include "graphics/Image.h"
#include "platform/win32/WinBase.h"
#include "sound/MusicInterface.h"

#include <chrono>

const char* const SceneMenu::kCompleteHiddenObjectCode = BW_TYPED_CODE_COMPLETE_HIDDEN_OBJECTS;
const char* const SceneMenu::kItemListCode = BW_TYPED_CODE_ITEM_LIST;
const char* const SceneMenu::kSkipMinigameCode = BW_TYPED_CODE_SKIP_MINIGAME;
const char* const SceneMenu::kRechargeHintCode = BW_TYPED_CODE_RECHARGE_HINT;

namespace {

const char* const kRestoreOverlay = "minigame_restore";

constexpr int kTexturePauseMs = 1;

SceneMenu* gSceneMenu = nullptr;

// A host without a manager, just built or already removed, counts as none here. GetSceneMenu skips
// this test and may return such a host.
SceneMenu* LiveHost() {
    SceneMenu* host = gSceneMenu;
    return host != nullptr && host->mManager != nullptr ? host : nullptr;
}

// What the shell and the scenes ask of "the in-game host": a new host, or the one in the tree.
class HostService : public InGameHost {
public:
    Menu* MakeSceneMenu() override {
        // One that has left the tree and waits for its deletion gives way.
        if (LiveHost() != nullptr) {
            DebugLogLine("An in-game host exists already: no second one is made");
            return nullptr;
        }
        return new SceneMenu();
    }
    bool Exists() override { return LiveHost() != nullptr; }
    void PauseMusic() override {
        if (SceneMenu* host = LiveHost()) host->PauseMusic();
    }
    void ResumeMusic() override {
        if (SceneMenu* host = LiveHost()) host->ResumeMusic();
    }
    void LoadScene(const std::string& scene, const std::string& transition) override {
        if (SceneMenu* host = LiveHost())
            host->LoadScene(scene, transition);
        else
            DebugLogLine(FormatString("no in-game host: scene \"%s\" not loaded", scene.c_str()));
    }
    void OpenHiddenObjectOrMinigame(int mode, const std::string& name, float x, float y) override {
        if (SceneMenu* host = LiveHost())
            host->OpenHiddenObjectOrMinigame(mode, name, x, y);
        else
            DebugLogLine(FormatString("no in-game host: screen %d \"%s\" not opened", mode, name.c_str()));
    }
    void OpenPopupMinigame(int mode, const std::string& name, float x, float y) override {
        if (SceneMenu* host = LiveHost())
            host->OpenPopupMinigame(mode, name, x, y);
        else
            DebugLogLine(FormatString("no in-game host: popup %d \"%s\" not opened", mode, name.c_str()));
    }
    void PlayMusic(const std::string& track) override {
        // Scenes outside a host (the menus' backdrops) play nothing.
        if (SceneMenu* host = LiveHost()) host->PlayMusic(track);
    }
    void RestoreMinigamePopup(const std::string& minigame) override {
        if (SceneMenu* host = LiveHost())
            host->RestoreMinigamePopup(minigame);
        else
            InGameHost::RestoreMinigamePopup(minigame);
    }
};

HostService gService;

// The loaded pictures go to the device here, so the frame that first shows them does not
// make their textures on the main thread. Under the device lock, one picture at a time, with a
// pause between them: the lock is not fair, and a loader that takes it back at once keeps a
// drawing main thread waiting for frames on end.
void PrepareTextures(const AssetTables& tables, D3DInterface* renderer, const std::atomic<bool>& abort) {
    if (renderer == nullptr) return;
    for (const std::string& name : tables.mImages) {
        // Tested before each picture, so a removal that waits for the worker is held up by one
        // picture of this loop at most.
        if (abort.load(std::memory_order_acquire)) return;
        Image* image = Assets::FindImage(name).value_or(nullptr);
        if (image == nullptr) continue;
        renderer->EnsureTextures(image);
        std::this_thread::sleep_for(std::chrono::milliseconds(kTexturePauseMs));
    }
}

void RaiseThreadPriority() {
    // Best effort: an unprivileged process may not be allowed to.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
}

} // namespace

SceneMenu::SceneMenu() : Menu(nullptr, false, false) {
    gSceneMenu = this;
    if (Widget* hud = GetHudMaker()->MakeHud()) {
        mHud = hud;
        AddWidget(hud);
    }
}

// Also covers a host deleted without passing through RemovedFromManager: the worker uses this
// object, and destroying a joinable std::thread would end the program.
SceneMenu::~SceneMenu() {
    mAbort.store(true, std::memory_order_release);
    if (mLoader.joinable()) mLoader.join();
    AnimationWidget* music = mMusic.Get();
    mMusic.Reset();
    // Music created during a pause was not added to the tree, so no parent would delete it.
    if (music != nullptr && music->mParent == nullptr) delete music;
    // A newer host may have registered itself while this one waited for deletion; its entry must
    // stay.
    if (gSceneMenu == this) gSceneMenu = nullptr;
}

SceneMenu* SceneMenu::GetSceneMenu() {
    return gSceneMenu;
}

InGameHost& SceneMenu::Service() {
    return gService;
}

bool SceneMenu::OnDialogAdded() {
    // A save naming "attic", in a table that begins with "hall" and has no "attic", starts in
    // "hall". With an empty table the name goes on unchanged and LoadScene refuses it.
    std::string scene = gCurrentUniverse != nullptr ? gCurrentUniverse->mScene : std::string();
    if (!gSceneDefinitions.empty()) {
        const std::string& first = gSceneDefinitions.front().mName;
        // A save made before the content renamed its scene would leave the HUD over nothing.
        if (!scene.empty() && FindSceneDefinition(scene) == nullptr) {
            DebugLogLine(FormatString("The saved scene \"%s\" has no definition: the game starts in \"%s\"",
                                      scene.c_str(), first.c_str()));
            scene.clear();
        }
        if (scene.empty()) scene = first;
    }
    LoadScene(scene, "");
    return true;
}

// Loads -----------------------------------------------------------------------------------------

bool SceneMenu::MayStartLoad(const std::string& what) const {
    // Both tests are needed. mLoadActive falls as soon as a load is dropped, but its worker may
    // run on and still read the mPending fields; mLoaded turns true only when that worker has
    // finished with them.
    if (!mLoadActive && mLoaded.load(std::memory_order_acquire)) return true;
    DebugLogLine(FormatString("%s is ignored: a load is in progress", what.c_str()));
    return false;
}

void SceneMenu::LoadScene(const std::string& scene, const std::string& transition) {
    const SceneRecord* record = FindSceneDefinition(scene);
    if (record == nullptr) {
        DebugLogLine(FormatString("The scene \"%s\" has no definition: it is not loaded", scene.c_str()));
        return;
    }
    if (!MayStartLoad(FormatString("The scene \"%s\"", scene.c_str()))) return;
    if (Widget* full = GetGameScreens()->GetFullScreen()) full->Remove();

    // The saved state is read here: scripts of the main thread may change the universe while
    // the loader runs.
    int index = 0;
    if (gCurrentUniverse != nullptr) {
        const std::string& state = gCurrentUniverse->mEntityStates[record->mName].mState;
        // With states "day" and "night", a saved "night" gives index 1. No match, or no universe,
        // leaves 0, the default state.
        for (size_t i = 0; i < record->mStates.size(); ++i) {
            if (record->mStates[i].mName != state) continue;
            index = static_cast<int>(i);
            break;
        }
    }
    mPendingScene = record;
    mPendingStateIndex = index;
    // BuildPendingScreen looks at mPendingScene before the mode, so each kind of request clears
    // the field of the other kind.
    mPendingMode = kNothingPending;
    if (!BeginLoad(transition.empty() ? kSceneTransition : transition, true)) return;
    // The transition has taken its picture of the old scene.
    if (Scene* old = mScene.Get()) {
        mScene.Reset();
        old->Remove();
    }
    StartLoader(SceneLoaderThread);
}

void SceneMenu::OpenHiddenObjectOrMinigame(int mode, const std::string& name, float x, float y) {
    if (!MayStartLoad(FormatString("The screen %d \"%s\"", mode, name.c_str()))) return;
    mPendingScene = nullptr;
    mPendingMode = mode;
    mPendingName = name;
    mPendingX = x;
    mPendingY = y;
    if (BeginLoad(kSceneTransition, true)) StartLoader(ResourceLoaderThread);
}

void SceneMenu::OpenPopupMinigame(int mode, const std::string& name, float x, float y) {
    if (!MayStartLoad(FormatString("The popup %d \"%s\"", mode, name.c_str()))) return;
    mPendingScene = nullptr;
    mPendingMode = mode;
    mPendingName = name;
    mPendingX = x;
    mPendingY = y;
    // Opened after MayStartLoad, since a refused popup would leave the blur behind; if the
    // transition ends too early, DropLoad closes it.
    GetGameScreens()->OpenBlurredBackground();
    if (BeginLoad(kPopupTransition, false)) StartLoader(ResourceLoaderThread);
}

bool SceneMenu::BeginLoad(const std::string& script, bool screenshot) {
    std::string name = script;
    if (!SceneItem::IsRunnableScript(name)) {
        DebugLogLine(FormatString("The transition \"%s\" is not in the script library: \"%s\" is used",
                                  name.c_str(), kSceneTransition));
        name = kSceneTransition;
    }
    mLoadActive = true;
    mLoadHandedOver = false;
    mLoadHasTransition = false;
    mLoadTransitionId = 0;
    mTransition.Reset();
    if (!SceneItem::IsRunnableScript(name)) {
        DebugLogLine("No transition script: the load is built as soon as it is done");
        return true;
    }
    // Looks the host up anew instead of holding a pointer to it, so a transition that outlives its
    // host cannot reach a deleted one; BuildPendingScreen then compares the ids.
    auto* transition = new LoadingTransition(name, screenshot, [](LoadingTransition& asking) {
        if (SceneMenu* host = LiveHost()) host->BuildPendingScreen(&asking);
    });
    // Flag and id are set before AddWidget, because a script that ends at once is reported to
    // OnAnimationDone, which needs both to recognise the load.
    mLoadHasTransition = true;
    mLoadTransitionId = transition->mId;
    mTransition.Set(transition);
    AddWidget(transition);
    // A script that ended at once has dropped the load: nothing else changes.
    return mLoadActive;
}

void SceneMenu::StartLoader(void (*body)(SceneMenu*)) {
    // Assigning to a std::thread that is still joinable would end the program.
    if (mLoader.joinable()) mLoader.join(); // the last one has set "loaded"; it is ending
    mAbort.store(false, std::memory_order_relaxed);
    mRenderer = gKivoApp != nullptr ? gKivoApp->mRenderer : nullptr;
    // Lowered before the thread exists. Done afterwards, it could wipe out the worker's own
    // "true", and RemovedFromManager would wait without end.
    mLoaded.store(false, std::memory_order_release);
    mLoader = std::thread(body, this);
}

// Gives up the waiting load but does not stop its worker: the assets finish loading without a
// screen being built, and MayStartLoad refuses new loads until then.
void SceneMenu::DropLoad(const char* why) {
    if (!mLoadActive) return;
    mLoadActive = false;
    mTransition.Reset();
    // A popup's blur that no popup will take.
    GetGameScreens()->CloseBlurredBackground();
    DebugLogLine(FormatString("A load is dropped: %s", why));
}

void SceneMenu::SceneLoaderThread(SceneMenu* host) {
    RaiseThreadPriority();
    // Points into gSceneDefinitions, which therefore must not be emptied while the worker runs.
    const SceneRecord* record = host->mPendingScene;
    const int index = host->mPendingStateIndex;
    static const AssetTables kNothing;
    const bool hasState = index >= 0 && static_cast<size_t>(index) < record->mStates.size();
    const SceneStateRecord* state = hasState ? &record->mStates[static_cast<size_t>(index)] : nullptr;
    // Named by the look as well: the set of one look of a scene is not that of another.
    const AssetTables& preload = state != nullptr ? state->mPreload : kNothing;
    // Scene "attic" in its state "night" loads the set "attic/night"; a scene without states gives
    // "attic/" and an empty preload.
    Assets::LoadAssetSet(record->mName + "/" + (state != nullptr ? state->mName : std::string()), preload,
                         host->mAbort);
    PrepareTextures(preload, host->mRenderer, host->mAbort);
    // Written before the release store below, so a main thread that sees mLoaded true sees this
    // too.
    if (host->mAbort.load(std::memory_order_acquire)) host->mPendingScene = nullptr;
    host->mLoaded.store(true, std::memory_order_release);
}

// Collects what the screen needs and loads it. An unknown name or mode leaves the tables empty,
// yet mLoaded is still set, because Update and RemovedFromManager wait for it.
void SceneMenu::ResourceLoaderThread(SceneMenu* host) {
    RaiseThreadPriority();
    AssetTables tables;
    if (host->mPendingMode == kHiddenObjectScreen) {
        const HiddenObjectInstance* instance = FindHiddenObjectScene(host->mPendingName);
        if (instance != nullptr && instance->mScene != nullptr)
            CollectHiddenObjectResources(*instance->mScene, tables);
    } else if (host->mPendingMode == kMinigameScreen) {
        if (MinigameScript* script = FindMinigameScript(host->mPendingName))
            CollectMinigameResources(*script, tables);
    }
    Assets::LoadAssetsAdditive(tables, host->mAbort);
    PrepareTextures(tables, host->mRenderer, host->mAbort);
    if (host->mAbort.load(std::memory_order_acquire)) host->mPendingMode = kNothingPending;
    host->mLoaded.store(true, std::memory_order_release);
}

// Watches for the worker's end and passes the load on once. Without a transition it builds at
// once; otherwise the transition chooses the moment, and mLoadHandedOver keeps later updates from
// telling it again.
void SceneMenu::Update() {
    Menu::Update();
    if (!mLoadActive || !mLoaded.load(std::memory_order_acquire)) return;
    if (!mLoadHasTransition) {
        BuildPendingScreen(nullptr);
        return;
    }
    if (mLoadHandedOver) return; // the transition's "finish-loading" builds
    LoadingTransition* transition = mTransition.Get();
    if (transition == nullptr) {
        DropLoad("its transition is gone");
        return;
    }
    mLoadHandedOver = true;
    mTransition.Reset();
    transition->OnLoadingDone();
}

void SceneMenu::BuildPendingScreen(LoadingTransition* transition) {
    if (!mLoadActive || mManager == nullptr || !mLoaded.load(std::memory_order_acquire)) return;
    const int asking = transition != nullptr ? transition->mId : 0;
    // Without a transition both ids are 0 and match. A leftover transition of an earlier load has
    // another id and must not build this one.
    if (asking != mLoadTransitionId) return;
    // Cleared first: the transition's later end must not count as a dropped load in
    // OnAnimationDone, and a scene that asks for another load while it is added must not be
    // refused.
    mLoadActive = false;
    mTransition.Reset();
    if (const SceneRecord* record = mPendingScene) {
        mPendingScene = nullptr;
        auto* scene = new Scene(*record);
        mScene.Set(scene);
        AddWidget(scene);
        return;
    }
    const int mode = mPendingMode;
    mPendingMode = kNothingPending;
    GameScreens* screens = GetGameScreens();
    if (mode == kHiddenObjectScreen) {
        if (DynamicWidget* screen = screens->CreateHiddenObjectScreen(mPendingName, mPendingX, mPendingY))
            AddWidget(screen);
    } else if (mode == kMinigameScreen) {
        if (DynamicWidget* screen = screens->CreateMinigameScreen(mPendingName)) {
            // The transition's script animates it in.
            if (transition != nullptr) GenericScene::RegisterObject(*transition, "minigame", screen);
            AddWidget(screen);
        }
    }
}

// Finished music is forgotten, so PlayMusic can start the same track again. A transition that ends
// after BuildPendingScreen finds mLoadActive false and passes; one that ends before it would leave
// the load waiting, so the load is dropped.
void SceneMenu::OnAnimationDone(int id) {
    Menu::OnAnimationDone(id);
    if (mMusic.Is(id)) mMusic.Reset();
    if (id == mRestoreOverlayId) ShowRestoredPopup();
    if (mLoadActive && mLoadHasTransition && id == mLoadTransitionId)
        DropLoad("its transition went before building it");
}

// The worker uses this object and the renderer, so it must have ended before the host leaves.
// Raising mAbort shortens the wait, and what was pending is then cleared so that nothing is built
// for a menu outside the tree.
void SceneMenu::RemovedFromManager(WidgetManager* manager) {
    mAbort.store(true, std::memory_order_release);
    while (!mLoaded.load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::milliseconds(kRemovalPollMs));
    if (mLoader.joinable()) mLoader.join();
    mLoadActive = false;
    mTransition.Reset();
    mPendingScene = nullptr;
    mPendingMode = kNothingPending;
    AnimationWidget* music = mMusic.Get();
    if (music != nullptr && music->mParent == nullptr) {
        mMusic.Reset();
        delete music;
    }
    Menu::RemovedFromManager(manager);
}

// Popups ----------------------------------------------------------------------------------------

void SceneMenu::RestoreMinigamePopup(const std::string& minigame) {
    DynamicWidget* popup = GetGameScreens()->CreateMinigameScreen(minigame);
    if (popup == nullptr) return;
    AddWidget(popup);
    // Without its script the overlay would go at once, and the popup would stay hidden.
    if (!SceneItem::IsRunnableScript(kRestoreOverlay) || mManager == nullptr) return;
    auto* overlay = new OverlayAnimation(kRestoreOverlay);
    auto* picture = new DynamicWidget(static_cast<int>(popup->mX), static_cast<int>(popup->mY),
                                      mManager->RenderToImage(popup), 1.0f);
    picture->mOwnsImage = true;
    overlay->AddObject("popup", picture);
    popup->SetVisible(false);
    // Recorded before the overlay is added, so an overlay that ends at once can still bring the
    // popup back through OnAnimationDone.
    mRestoredPopup.Set(popup);
    mRestoreOverlayId = overlay->mId;
    AddWidget(overlay);
}

// Reached by the overlay's signal or by its end, whichever comes first. Clearing the id and the
// handle leaves nothing for the second one to do; a popup that is gone is skipped.
void SceneMenu::ShowRestoredPopup() {
    mRestoreOverlayId = 0;
    DynamicWidget* popup = mRestoredPopup.Get();
    mRestoredPopup.Reset();
    if (popup != nullptr) popup->SetVisible(true);
}

// Each message goes to the HUD, whichever animation sent it. "show-minigame" also shows the
// current popup, so it works for scripts other than the overlay's.
void SceneMenu::OnAnimationSignal(int id, const std::string& message) {
    Menu::OnAnimationSignal(id, message);
    GetGameHud()->HandleScriptEvent(message);
    if (message != "show-minigame") return;
    if (Widget* popup = GetGameScreens()->GetPopupScreen()) popup->SetVisible(true);
    // The overlay's own popup, also when it has stopped being the current one.
    if (id == mRestoreOverlayId) ShowRestoredPopup();
}

// Music -----------------------------------------------------------------------------------------

void SceneMenu::PlayMusic(const std::string& track) {
    if (track.empty()) return;
    AnimationWidget* music = mMusic.Get();
    if (music != nullptr && mMusicTrack == track) return;
    if (gKivoApp != nullptr && gKivoApp->mScreenSaverMode &&
        (gKivoApp->mPreviewParent != nullptr || !gProfileTable.mScreensaverMusic))
        return;
    if (music != nullptr) {
        mMusic.Reset();
        if (music->mParent != nullptr)
            music->Remove();
        else
            delete music;
    }
    if (gKivoApp != nullptr && gKivoApp->mMusicInterface != nullptr)
        gKivoApp->mMusicInterface->FadeOutAll(true, kMusicFadeSpeed);
    music = new AnimationWidget(track, 0, 0, 0);
    music->mRemoveWhenFinished = true;
    music->mVisible = false;
    mMusic.Set(music);
    mMusicTrack = track;
    // During a pause the new track is prepared but kept out of the tree; ResumeMusic clears the
    // mask and adds it.
    if (mMusicPaused)
        music->mFlagsRemoveMask |= kWidgetFlagUpdate;
    else
        AddWidget(music);
}

void SceneMenu::PauseMusic() {
    mMusicPaused = true;
    if (AnimationWidget* music = mMusic.Get()) music->mFlagsRemoveMask |= kWidgetFlagUpdate;
}

void SceneMenu::ResumeMusic() {
    mMusicPaused = false;
    AnimationWidget* music = mMusic.Get();
    if (music == nullptr) return;
    music->mFlagsRemoveMask &= ~kWidgetFlagUpdate;
    if (music->mParent == nullptr) AddWidget(music);
}

// Time and keys ---------------------------------------------------------------------------------

void SceneMenu::UpdateSelf() {
    // Each call counts as one hundredth of a second, whatever time has really passed. At 59
    // minutes and 5999 hundredths the next call carries twice: one hour more, 0 minutes and 0
    // hundredths.
    Menu::UpdateSelf();
    Universe* universe = gCurrentUniverse;
    if (universe == nullptr) return;
    if (++universe->mCentiseconds >= 6000) {
        ++universe->mMinutes;
        universe->mCentiseconds -= 6000;
    }
    if (universe->mMinutes >= 60) {
        ++universe->mHours;
        universe->mMinutes -= 60;
    }
}

void SceneMenu::KeyChar(char c) {
    Menu::KeyChar(c);
    // A code acts when mTypedKeys equals it in full, and one key sets off at most one of them.
    if (mTypedKeys == kCompleteHiddenObjectCode) {
        GetGameScreens()->CompleteHiddenObjectScreen();
    } else if (mTypedKeys == kItemListCode) {
        GetGameScreens()->ShowItemListOverlay();
    } else if (mTypedKeys == kSkipMinigameCode) {
        // The inventory puzzle is the game's own way on, never skipped.
        Minigame* minigame = GetCurrentMinigame();
        if (minigame != nullptr && minigame->GetDefinition().mMinigame != "inv-puzzle")
            minigame->FinishMinigame();
    } else if (mTypedKeys == kRechargeHintCode) {
        GetGameHud()->FinishHintRecharge();
    }
}
