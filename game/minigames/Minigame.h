#pragma once

// The base of every minigame: one record of "minigames.xml" (its picture, animation, music,
// intro text, follow-up and finishing effects, and the entities drawn in it, built and
// refreshed as a GenericScene's) with the script of the same name in "minigame-scripts.xml".
// The base owns what every puzzle shares:
//
// - The life cycle: idle (shown, the inventory in the HUD panel so items can be used on the
//   entities) until the minigame's own entity state in the universe is "start", at entry or
//   at a later refresh; then playing (Start runs the puzzle's Setup); then complete
//   (FinishMinigame).
// - The solved path: a report blocks the mouse of the whole application, the "pause" of the
//   first command counts down in updates (at least one), then FinishMinigame: the progress is
//   emptied, the record's effects go to the open minigame screen (applied when its close has
//   played) or apply at once, the HUD panel's inventory goes, and a follow-up minigame takes
//   this one's place in the same screen behind the script "minigame_crossfade", masked until
//   that script signals "loaded".
// - The saved progress: a vector of 32-bit words in the current universe under the record's
//   name, read when the minigame enters the tree and stored when it leaves (after SaveProgress
//   while playing; the emptied vector once complete; what it read while idle).
// - The HUD: the skip button (enabled while IsSkippable, shown while the minigame shows, one
//   show and one hide each) and the panel's priority-1 content.
// - The intro dialog (the script "dialog" beside the minigame, its variable "text" the key).
//
// Writing a puzzle:
// 1. Derive from Minigame, with a constructor from the record alone, and enter the class with
//    one line in RegisterMinigames (MinigameTypes.cpp), with its resource collector if it has
//    one. Nothing else names the class: the factory finds it by its type key.
// 2. Setup builds the board from the script, which is data and never runs (the command hook
//    stops before every command). The puzzle's parameters are the attributes of the first
//    command, read with GetAttribute / GetAttributeInt before the first StepScript. Then
//    `while (StepScript())` looks at CurrentCommand()->mWord and reads that command's
//    attributes; words it does not know are ignored. Scene objects come by their "name" from
//    FindObject, which may answer null: a command whose object is missing adds nothing, and
//    where numbering matters a placeholder without widget keeps the indices and never blocks
//    the win. Numbers are the data's: a step, size or count below 1 builds nothing.
// 3. After the loop the saved board comes back from mProgress through ProgressReader (a
//    vector of another length than the layout's counts as empty, every word read is clamped
//    or wrapped to what it indexes, words stored negative are read signed); an empty one
//    keeps the scripted start.
// 4. A board that comes back already solved (a "done" door already done, every piece placed)
//    reports through OnSolved at the end of Setup, as InvPuzzle does: a report through
//    OnScriptFinished while Setup runs is dropped.
// 5. SaveProgress writes the board into mProgress; it runs when the minigame leaves the tree
//    while playing.
// 6. A move changes the model first and then starts the animation that reports back, since a
//    script may signal at once; the signals arrive in OnAnimationSignal, whose override calls
//    Minigame::OnAnimationSignal first (the cross-fade's "loaded" is the base's).
// 7. Solved is OnScriptFinished(). The completion is FinishMinigame, not Finish, which is the
//    script host's end of a script (the engine's, for "stop" or a script that never waits); an
//    override of FinishMinigame (a door that opens first) ends in Minigame::FinishMinigame;
//    IsSkippable says when the HUD may offer the skip, and a puzzle whose
//    answer changes tells the HUD (GetGameHud()->EnableSkipButton).
// 8. Turning puzzles read the widget manager's mLastPressedButton (1 left, -1 right, 0 middle).
//
// Main thread only.

#include "engine/Script.h"
#include "framework/RemovalListener.h"
#include "game/scenes/GenericScene.h"
#include "game/scenes/WeakWidget.h"
#include "game/shell/MinigameDefinitions.h"
#include "game/shell/Universe.h"

#include <string>
#include <vector>

class Image;
class SceneObject;

enum MinigameState : int {
    kMinigameIdle = 0,
    kMinigamePlaying = 1,
    kMinigameComplete = 2,
};

class Minigame : public GenericScene, public RemovalListener {
public:
    // The z-order of the intro dialog beside the minigame.
    static constexpr int kDialogZOrder = 0x20000000;

    // Becomes the current minigame. The record belongs to the definitions, which outlive it.
    explicit Minigame(const MinigameSceneRecord& definition);
    ~Minigame() override;

    // Counts a pending solve's pause down, one a fixed update while not paused.
    void Update() override;
    // The HUD's skip button follows while the minigame is in the tree.
    void SetVisible(bool visible) override;
    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    // After the first: an idle minigame whose entity state has become "start" starts.
    void RefreshState() override;
    void OnAnimationDone(int id) override;
    // Only the cross-fade's "loaded"; every other message is ignored.
    void OnAnimationSignal(int id, const std::string& message) override;
    // 1 for every command: the puzzle reads its script, which never runs.
    int HandleScriptCommand(const ScriptCommand& command) override;
    // The solved report; ignored until Setup has returned.
    void OnScriptFinished() override;
    // The intro dialog is forgotten.
    void OnWidgetRemoved(int id) override;

    // Completes the minigame (the solved path, the HUD's skip, a subclass); nothing once it is
    // complete.
    virtual void FinishMinigame();
    // An item dropped at (x, y) of the minigame's own coordinates; true when it took it.
    virtual bool UseItem(const std::string& item, int x, int y);
    // On to the next command of the script; false when the script has run out.
    virtual bool StepScript();
    virtual void Setup() = 0;
    virtual void SaveProgress();
    // While playing, by default.
    virtual bool IsSkippable();
    // Leaves for another scene (or the credits) once complete: false by default.
    virtual bool LeavesForScene() const { return false; }

    // Playing: Setup builds the puzzle (once a start).
    void Start();
    // The solve's first report blocks the mouse and waits; the second, after the pause, finishes.
    void OnSolved();
    // The first scene object of that exact name in the object list; null for none (triggers
    // are not looked at).
    SceneObject* FindObject(const std::string& name) const;
    // Nothing for an empty text or without a parent.
    void ShowDialog(const std::string& text);
    void ShowIntroDialog();

    MinigameState GetState() const { return mState; }
    const MinigameSceneRecord& GetDefinition() const { return *mDefinition; }
    const std::string& GetName() const { return mDefinition->mName; }
    const MinigameProgress& GetProgress() const { return mProgress; }
    const std::string& GetNextMinigame() const { return mNextMinigame; }
    bool IsSetupDone() const { return mSetupDone; }
    bool IsSolvePending() const { return mSolvePending; }
    int GetPauseTicks() const { return mPauseTicks; }
    AnimationWidget* GetDialog() const { return mDialog.Get(); }
    // The running "minigame_crossfade" overlay, and the minigame it brings in.
    AnimationWidget* GetCrossfade() const { return mCrossfade.Get(); }
    Minigame* GetCrossfadeTarget() const { return mCrossfadeTarget.Get(); }

protected:
    // The entity state of the minigame's own name is exactly "start".
    bool IsStartedInUniverse();
    // Gives back the mouse the solved path took from the application.
    void ReleaseMouseBlock();

    const MinigameSceneRecord* mDefinition; // not owned
    MinigameState mState = kMinigameIdle;
    MinigameProgress mProgress;
    // The record's follow-up; a class that cannot cross-fade (it leaves at once) empties it.
    std::string mNextMinigame;

private:
    // The script host's own end of the script: its end is then reported as any end of the script
    // is (OnScriptFinished), which counts only once the minigame has started. Kept apart from
    // the minigame's completion, and out of reach: a puzzle completes with FinishMinigame.
    void Finish() final { GenericScene::Finish(); }

    // The follow-up built into the screen behind the cross-fade; false when none came.
    bool CrossfadeToNext(Widget* screen);
    // "loaded", or the cross-fade's end without it: the new minigame shows, this one goes.
    void EndCrossfade();

    Script mScriptCopy; // the puzzle's script, held here while the tables may be read again
    bool mSetupDone = false;
    bool mFirstRefresh = true;
    bool mSolvePending = false;
    int mPauseTicks = 0;
    WeakWidget<AnimationWidget> mDialog;
    WeakWidget<AnimationWidget> mCrossfade;
    WeakWidget<Minigame> mCrossfadeTarget;
};

// The first scene object of that exact name in the list; null for none.
SceneObject* FindObjectInList(const std::vector<SceneObject*>& widgets, const std::string& name);

// Where a scene object's picture lies in its minigame and what it shows: its widget's place
// and image, else its state's place; and its state's image name.
struct EntityPicture {
    float x = 0, y = 0;
    Image* image = nullptr;
    std::string imageName;
};
EntityPicture PictureOf(const SceneObject& object);
