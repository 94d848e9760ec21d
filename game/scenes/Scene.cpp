/*
 * Builds a location from its record and keeps its picture, script, music and embedded minigame in
 * step with the scene-state saved in the universe. RefreshState resolves the saved name and offset
 * to one state record; only when that differs from the state shown does it start the transition
 * and call ShowState, and the entities are refreshed in either case. SetInteractive keeps one
 * count shared by the holders, so a hold needs its own release. The current scene is set during
 * construction, before the entities are built.
 */
#include "game/scenes/Scene.h"

#include "engine/Assets.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "game/minigames/Minigame.h"
#include "game/scenes/GameEffectTargets.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/MinigameFactory.h"
#include "game/scenes/SceneObject.h"
#include "game/scenes/Trigger.h"
#include "game/shell/InGameHost.h"
#include "game/shell/MinigameDefinitions.h"
#include "game/shell/ProfileManager.h"
#include "graphics/Image.h"

namespace {

constexpr int kCopyDrawMode = 7;

Scene* gCurrentScene = nullptr;

void SetCurrentScene(Scene* scene) {
    gCurrentScene = scene;
    SetEffectTargets(scene != nullptr ? &GameEffectTargets::Instance() : nullptr);
}

} // namespace

Scene::Scene(const SceneRecord& definition) : Scene(definition, false) {}

Scene* Scene::CreateBackdrop(const SceneRecord& definition) {
    return new Scene(definition, true);
}

Scene::Scene(const SceneRecord& definition, bool backdrop) : mDefinition(&definition), mBackdrop(backdrop) {
    if (!mBackdrop) SetCurrentScene(this);
    const int width = gKivoApp != nullptr ? gKivoApp->mWidth : 1280;
    const int height = gKivoApp != nullptr ? gKivoApp->mHeight : 720;
    Resize(0, 0, width, height);
    mDrawMode = kCopyDrawMode;
    if (mBackdrop) {
        mFlagsRemoveMask |= kWidgetFlagMouse;
    } else if (Universe* universe = gCurrentUniverse) {
        universe->mScene = definition.mName;
        universe->mMapScenes.insert(definition.mName);
        ProfileManager::Save();
    }
    BuildEntities(definition.mEntities, true);
    if (!mBackdrop) {
        ShowSceneClear(true);
        GetGameHud()->OnSceneEntered(definition.mName);
    }
}

Scene::~Scene() {
    // Another scene may already have become current, since a scene takes that place in its
    // constructor; this one must then leave it alone.
    if (gCurrentScene == this) SetCurrentScene(nullptr);
}

Scene* Scene::GetCurrentScene() {
    // The pointer is set before the scene joins the tree, so until it has joined, callers get null
    // rather than a half-placed scene.
    return gCurrentScene != nullptr && SceneItem::IsInLiveTree(gCurrentScene) ? gCurrentScene : nullptr;
}

Universe* Scene::GetUniverse() {
    return gCurrentUniverse != nullptr ? gCurrentUniverse : &mOwnUniverse;
}

void Scene::RemovedFromManager(WidgetManager* manager) {
    if (gCurrentScene == this) SetCurrentScene(nullptr);
    GenericScene::RemovedFromManager(manager);
}

void Scene::OnAnimationDone(int id) {
    if (mClearBadge.Is(id)) mClearBadge.Reset();
    GenericScene::OnAnimationDone(id);
}

void Scene::RefreshState() {
    if (!BeginRefresh()) return;
    const std::vector<SceneStateRecord>& states = mDefinition->mStates;
    const SceneStateRecord* target = nullptr;
    if (!states.empty()) {
        Universe& universe = *GetUniverse();
        // A scene without an entry gets one naming its first state with offset 0. An entry with an
        // empty name also counts from the first state.
        const auto saved = universe.mEntityStates.find(mDefinition->mName);
        if (saved == universe.mEntityStates.end())
            universe.mEntityStates[mDefinition->mName] = {states[0].mName, 0};
        const EntityStateEntry entry = universe.mEntityStates[mDefinition->mName];
        const std::string& name = entry.mState.empty() ? states[0].mName : entry.mState;
        for (size_t i = 0; i < states.size(); ++i) {
            if (states[i].mName != name) continue;
            // The offset moves along the list from the named state. With states A, B and C, the
            // entry {B, 1} gives index 2, which is C; {B, 2} gives 3, outside the list, and leaves
            // the target null. The sum is 64-bit so that a large offset cannot overflow.
            const long long index = static_cast<long long>(i) + entry.mOffset;
            if (index >= 0 && index < static_cast<long long>(states.size()))
                target = &states[static_cast<size_t>(index)];
            break;
        }
        // A saved state that names none of the scene's keeps the one shown; at first the first.
        if (target == nullptr && mCurrentState == nullptr) target = &states[0];
    }
    const bool change = target != nullptr && target != mCurrentState;
    if (change) {
        // The first state shown has no old picture to animate. Otherwise the transition must start
        // before ShowState, because it captures what the scene still looks like.
        if (mCurrentState != nullptr && !target->mTransition.empty()) StartStateTransition(*target);
        ShowState(*target);
    }
    GenericScene::RefreshState();
    EndRefresh();
}

void Scene::StartStateTransition(const SceneStateRecord& target) {
    // A script with nothing to run would never end, and its capture would cover the scene.
    if (mManager == nullptr || !SceneItem::IsRunnableScript(target.mTransition)) return;
    auto* transition = new AnimationWidget(target.mTransition, 0, 0, 0);
    transition->mRemoveWhenFinished = true;
    transition->mLayer = this;
    Image* picture = mManager->RenderToImage(this);
    auto* screenshot = new DynamicWidget(0, 0, picture, 1.0f);
    // The captured picture belongs to this widget, so it goes when the widget does.
    screenshot->mOwnsImage = true;
    screenshot->mZOrder = 1;
    transition->AddObject("screenshot", screenshot);
    AddWidget(transition);
    Attach(transition);
}

void Scene::ShowState(const SceneStateRecord& target) {
    // Set before the entities are refreshed: an item asks for the current state to tell whether it
    // is excluded from it.
    mCurrentState = &target;
    // The old state's script and what it put on the scene go with it.
    Finish();
    RemoveScriptObjects(false);
    // The scene keeps covering the screen whatever the picture's size.
    const int width = mWidth;
    const int height = mHeight;
    SetImage(Assets::FindImage(target.mBackground).value_or(nullptr));
    Resize(0, 0, width, height);
    mDrawMode = kCopyDrawMode;
    // Before the entities: an auto state among them may bring another scene-state, whose
    // script must then replace this one, not be replaced by it.
    if (!target.mAnimation.empty()) RunScriptNamed(target.mAnimation);
    ResumeMusic();
    // The embedded minigame belongs to the state it was made for.
    if (Minigame* old = mEmbeddedMinigame.Get()) {
        mEmbeddedMinigame.Reset();
        // A minigame that has meanwhile been moved to another parent, or out of the tree, is only
        // forgotten here.
        if (old->mParent == this) old->Remove();
    }
    if (!target.mMinigame.empty()) {
        if (const MinigameSceneRecord* record = FindMinigameScene(target.mMinigame)) {
            if (Minigame* minigame = GetMinigameFactory()->CreateMinigame(*record)) {
                mEmbeddedMinigame.Set(minigame);
                AddWidget(minigame);
            }
        }
    }
}

Minigame* Scene::GetEmbeddedMinigame() const {
    return mEmbeddedMinigame.Get();
}

void Scene::SetInteractive(bool on) {
    // Holds add up. From 1, two holds bring the count to -1; the first release gives 0, which
    // still keeps the shines stopped, and the second gives 1, which starts them.
    mInteractiveCount += on ? 1 : -1;
    const bool running = mInteractiveCount > 0;
    const std::vector<Trigger*> triggers = GetTriggers();
    for (Trigger* trigger : triggers)
        trigger->SetAnimationsRunning(running);
    const std::vector<SceneObject*> objects = GetObjects();
    for (SceneObject* object : objects)
        object->SetAnimationsRunning(running);
}

void Scene::ShowSceneClear(bool show) {
    // Asking to show the badge of a scene that is not cleared falls through to the part below,
    // which sends away a badge still standing.
    if (show && !mBackdrop && GetUniverse()->mCleared.count(mDefinition->mName) > 0) {
        if (mClearBadge.Get() == nullptr && SceneItem::IsRunnableScript("scene_clear")) {
            auto* badge = new AnimationWidget("scene_clear", 0, 0, 0);
            badge->mRemoveWhenFinished = true;
            mClearBadge.Set(badge);
            AddWidget(badge);
        }
        return;
    }
    AnimationWidget* badge = mClearBadge.Get();
    // Forgotten before its leaving script runs, so a later request to show makes a new badge
    // instead of counting the one on its way out.
    mClearBadge.Reset();
    if (badge == nullptr) return;
    if (SceneItem::IsRunnableScript("scene_clear_gone"))
        badge->RunScriptNamed("scene_clear_gone");
    else
        badge->Remove();
}

void Scene::ResumeMusic() {
    if (mCurrentState != nullptr) GetInGameHost()->PlayMusic(mCurrentState->mMusic);
}
