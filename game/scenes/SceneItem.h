#pragma once

// The widget of one scene entity, the common base of SceneObject and Trigger: the cursor shown
// over it, the interaction of its current state that a click or a dropped item starts, the
// twelve action types an interaction runs with their overlays and scene holds, the changes the
// action makes to the saved game when it ends, the shine of a clickable state, and the states
// that act by themselves ("auto"), waiting for a transition when asked.
//
// An item covers its whole parent (the scene or minigame) and hit-tests itself (subclasses).
// Its interactions and states belong to the scene definitions, which outlive it.
//
// Holds on the scene are counted by the item itself: each hold it takes is given back exactly
// once (when its action ends, when an auto state's wait ends or is replaced, or when the item
// leaves the tree), whether or not an overlay was made or has ended early by itself.
//
// Every pointer to a widget that may remove itself (cursor, wait widget, action overlay,
// shine, running transition) is a WeakWidget; the cursor widget is also watched, so the
// application's cursor never draws a widget that is gone.
//
// Main thread only.

#include "engine/AnimationWidget.h"
#include "framework/RemovalListener.h"
#include "game/scenes/WeakWidget.h"
#include "game/shell/SceneDefinitions.h"
#include "game/shell/Universe.h"
#include "graphics/Rect.h"

#include <set>
#include <string>
#include <vector>

class GenericScene;
class Scene;

class SceneItem : public DynamicWidget {
public:
    // The cap on the "sparkles" of a shine: the count is a loop length for its script.
    static constexpr int kMaxSparkles = 100;

    SceneItem(const std::string& name, const std::set<std::string>* excluded, bool inScene);
    ~SceneItem() override;

    // Where the actions of types 1, 2, 8 and 9 start from, in the parent's coordinates.
    virtual WidgetPoint GetCenter() = 0;
    // The cursor script for the click interaction; empty for none.
    virtual std::string GetCursorName();
    // Action type 10; nothing here.
    virtual void ShowAchievementItem(const Interaction& interaction);

    // Brings the entity to its saved state; true when it removed itself from the scene.
    virtual bool SetState() = 0;

    void MouseEnter() override;
    void MouseLeave() override;
    // A single left click (count 1) runs the click interaction; others only reach the listener.
    void MouseDownCount(int x, int y, int clickCount) override;
    // Takes its parent's geometry.
    void AddedToParent(WidgetContainer* parent) override;
    // An item removed alone completes its running action; one that leaves with its scene
    // leaves that to the scene (GenericScene::RemovedFromManager).
    void RemovedFromManager(WidgetManager* manager) override;
    void RemoveWidget(Widget* widget) override;
    Rect GetLocalRect() override { return mRect; }

    void UpdateCursor();
    void ClearCursor();

    // A held inventory item or party member dropped here: the first interaction of the current
    // state for that name or "*" runs, and its two flags go out; false when none takes it.
    bool UseInventoryItem(const std::string& item, bool* useInventory, bool* holdInventory);
    // Runs the interaction; 0 when it did not run (none, or the item is not in a live tree).
    int PerformAction(const Interaction* interaction);
    // The performed interaction's changes to the saved game.
    void ApplyActionChanges();
    // A running action completes, a blocking wait ends and gives its hold back: the item is
    // leaving the tree.
    void FinishOnRemoval();

    // The end of the action overlay or of the running transition.
    void OnAnimationDone(int id) override;
    // To the HUD; "complete" then ends that animation as if it had ended.
    void OnAnimationSignal(int id, const std::string& message) override;

    // The entry into a state: the shine, clickability and the click interaction.
    void ShowShine(const EntityState& state);
    // An auto state runs its first interaction, at once or when the running transition ends.
    void ActivateWithTransition();
    // Freezes or restarts the shine (the scene's holds).
    void SetAnimationsRunning(bool on);

    const std::string& GetName() const { return mName; }
    const EntityState* GetCurrentState() const { return mCurrentState; }
    const Interaction* GetClickInteraction() const { return mClickInteraction; }
    AnimationWidget* GetShine() const { return mShine.Get(); }
    AnimationWidget* GetActionOverlay() const { return mActionOverlay.Get(); }
    AnimationWidget* GetRunningTransition() const { return mRunningTransition.Get(); }
    AnimationWidget* GetWaitWidget() const { return mWaitWidget.Get(); }
    AnimationWidget* GetCursorWidget() const { return mCursor.Get(); }
    bool IsInScene() const { return mInScene; }

    // The widget's whole chain of parents reaches its widget manager.
    static bool IsInLiveTree(const Widget* widget);
    // The child of the widget manager that holds the widget; null outside a live tree.
    static WidgetContainer* TopContainer(Widget* widget);
    // Whether the script library has a script of that name with commands to run: a widget
    // running nothing would never end, and an overlay so made would hold the screen for good.
    static bool IsRunnableScript(const std::string& name);
    // (min x, min y, max x - min x, max y - min y) of the points, the minimum starting at
    // (width, height) and the maximum at (0, 0); sizes beyond the int range are clipped.
    static Rect BoundingBox(const std::vector<IntPoint>& points, int width, int height);
    // The float truncated toward zero, at the nearest end of the int range beyond it (0 for NaN).
    static int TruncateToInt(float value);
    // Left and top edges inside, right and bottom outside.
    static bool RectContains(const Rect& rect, int x, int y);
    // trunc(log10(max(A, 1)) * (shiny - 1) + 1), A = width * height / 10, within
    // 0..kMaxSparkles.
    static int Sparkles(const Rect& rect, int shiny);
    // The items an action of type 8 gives: its text split at commas, each name trimmed.
    static std::vector<std::string> SplitItemList(const std::string& text);
    // The library script of the dialog an action of type 3 to 6 shows; null for other types.
    static const char* DialogScript(int actionType);

protected:
    // The saved state of an entity by its states: the state to show (null: keep the current
    // one), or gone.
    struct Resolved {
        bool gone = false;
        int index = -1;
    };
    template <typename State> Resolved ResolveState(const std::vector<State>& states);

    Universe* ItemUniverse();
    // The universe's entry of the entity, entered empty when absent; empty without a universe.
    EntityStateEntry SavedEntry();
    // The parent as a Scene, for entities of a scene.
    Scene* OwningScene() const;
    // Whether the entity's scene-state leaves it out now (entities of a scene only).
    bool IsExcludedNow() const;
    // The freeze of the shine while a transition runs, and its end (not while the scene holds).
    void FreezeShine();
    void UnfreezeShine();
    void RemoveShine();
    // Ends an auto state's wait: its widget goes (the overlay from the top container) and its
    // hold is given back.
    void CancelWait();
    void StartTransition(AnimationWidget* transition);
    void OnTransitionEnded();
    // Watches the overlay and makes it the action overlay before it joins the top container,
    // so even an overlay that ends at once completes the action.
    void StartOverlay(AnimationWidget* overlay, WidgetContainer* top);

    std::string mName;
    const std::set<std::string>* mExcluded; // the entity's, in the definitions
    bool mInScene;
    const EntityState* mCurrentState = nullptr;
    const Interaction* mClickInteraction = nullptr;
    Rect mRect{0, 0, 0, 0};
    bool mFirstRefresh = true;
    bool mWasExcluded = false; // excluded at the last refresh

private:
    class CursorWatch : public RemovalListener {
    public:
        explicit CursorWatch(SceneItem* item) : mItem(item) {}
        void OnWidgetRemoved(int id) override;
        SceneItem* mItem;
    };

    void HoldScene(WeakWidget<Scene>& hold);
    void ReleaseHold(WeakWidget<Scene>& hold);
    void AdoptOverlay(AnimationWidget* overlay);
    void CompleteAction();
    void RunActionType(const Interaction& interaction, WidgetContainer* top);

    CursorWatch mCursorWatch{this};
    WeakWidget<AnimationWidget> mCursor;
    std::string mCursorName; // the script the cursor widget runs
    WeakWidget<AnimationWidget> mShine;
    bool mShineFrozenByTransition = false;
    WeakWidget<AnimationWidget> mActionOverlay;
    const Interaction* mPerformed = nullptr;
    bool mActionPending = false;   // the performed interaction's changes are still owed
    bool mShowBadgeAtEnd = false;  // the action hid the cleared badge or had an overlay
    WeakWidget<Scene> mActionHold; // the scene the running action holds
    WeakWidget<AnimationWidget> mRunningTransition;
    WeakWidget<AnimationWidget> mWaitWidget;
    bool mWaitingForTransition = false;
    WeakWidget<Scene> mWaitHold; // the scene a blocking wait holds
};

template <typename State> SceneItem::Resolved SceneItem::ResolveState(const std::vector<State>& states) {
    const EntityStateEntry entry = SavedEntry();
    const std::string& name = !entry.mState.empty() ? entry.mState
                              : states.empty()      ? entry.mState
                                                    : states.front().mName;
    if (name == Universe::kGone) return {true, -1};
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].mName != name) continue;
        // A name moved by its offset outside the list keeps the state shown.
        const long long target = static_cast<long long>(i) + entry.mOffset;
        if (target >= 0 && target < static_cast<long long>(states.size()))
            return {false, static_cast<int>(target)};
        break;
    }
    return {};
}
