#pragma once

// The explorable location: the picture of one scene record in its current scene-state (the
// background, drawn as a copy over the whole screen, the state's animation script, its music
// and an optional embedded minigame) with one widget per entity. The scene's own entry in the
// universe (its name) selects the scene-state; a change of it redraws the scene, through the
// new state's transition script when it has one, which animates a capture of the old picture
// (the named object "screenshot"). The scene also keeps the cleared badge and the count of
// holds on it: the entities' shines run only while nothing holds it (the count, 1 at first,
// is above 0).
//
// Two forms:
// - Play (the constructor): the in-game host's scene. It becomes the current scene (one at a
//   time; GetCurrentScene), installs the game's EffectTargets while current, records itself
//   in the universe as the scene to resume and as a visited map scene, saves the profiles and
//   tells the HUD.
// - Backdrop (CreateBackdrop): a live picture behind the front-end menus. It is never the
//   current scene, leaves the universe's scene, map scenes and the profiles file alone, shows
//   no cleared badge and takes no mouse input; without a current universe it reads an empty
//   one of its own.
//
// A saved scene-state that names none of the scene's, or whose offset points outside the
// list, keeps the state shown (the first refresh then shows the first state). A refresh that
// resolves to the state shown changes nothing but the entities.
//
// Main thread only.

#include "game/scenes/GenericScene.h"
#include "game/scenes/WeakWidget.h"
#include "game/shell/Universe.h"

class Minigame;

class Scene : public GenericScene {
public:
    // The play form. The record belongs to the definitions, which outlive the scene.
    explicit Scene(const SceneRecord& definition);
    // The backdrop form.
    static Scene* CreateBackdrop(const SceneRecord& definition);
    ~Scene() override;

    // The current scene while it is in the widget tree; null otherwise.
    static Scene* GetCurrentScene();

    // The universe's scene-state, then every entity.
    void RefreshState() override;
    Universe* GetUniverse() override;
    // It stops being the current scene before its entities' actions complete.
    void RemovedFromManager(WidgetManager* manager) override;
    void OnAnimationDone(int id) override;

    // A hold (off) or its end (on); the shines follow.
    void SetInteractive(bool on);
    int GetInteractiveCount() const { return mInteractiveCount; }
    // The "scene_clear" badge while the scene is in the universe's cleared set; off sends it
    // away ("scene_clear_gone").
    void ShowSceneClear(bool show);
    AnimationWidget* GetClearBadge() const { return mClearBadge.Get(); }
    // The current scene-state's music, through the host.
    void ResumeMusic();

    const SceneStateRecord* GetCurrentState() const { return mCurrentState; }
    const SceneRecord& GetDefinition() const { return *mDefinition; }
    bool IsBackdrop() const { return mBackdrop; }
    Minigame* GetEmbeddedMinigame() const;

private:
    Scene(const SceneRecord& definition, bool backdrop);
    void StartStateTransition(const SceneStateRecord& target);
    void ShowState(const SceneStateRecord& target);

    const SceneRecord* mDefinition; // not owned
    const SceneStateRecord* mCurrentState = nullptr;
    int mInteractiveCount = 1;
    WeakWidget<AnimationWidget> mClearBadge;
    WeakWidget<Minigame> mEmbeddedMinigame;
    bool mBackdrop;
    Universe mOwnUniverse; // read when no universe is current
};
