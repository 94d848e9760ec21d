/*
 * Runs the interactive life of one entity: it shows a state's shine and cursor, turns clicks, used
 * inventory items and auto states into actions, and passes their effects to the universe.
 * PerformAction starts an action, which may leave an overlay running; the overlay's end or the
 * item's removal leads to CompleteAction, which brings back the badge and ends the scene hold
 * before the changes are applied. mActionPending makes this happen once per action. A running
 * transition freezes the shine and can delay an auto state's action.
 */
#include "game/scenes/SceneItem.h"

#include "base/Utilities.h"
#include "engine/GameApp.h"
#include "engine/OverlayAnimation.h"
#include "engine/Script.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "game/scenes/ActionAnimationFactory.h"
#include "game/scenes/CurrentMinigame.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/GameInventory.h"
#include "game/scenes/Scene.h"
#include "game/shell/GameStats.h"
#include "game/shell/InGameHost.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int kAllFlags = -1; // a remove mask of all bits: neither updated, drawn nor hit

int ClampToInt(long long value) {
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

std::string CharacterName(int index) {
    const std::string* name = FindCharacterName(index);
    return name != nullptr ? *name : std::string();
}

} // namespace

// Empty parts are kept: "a, ,b" gives three names with an empty one in the middle, and an empty
// text gives one empty name.
std::vector<std::string> SceneItem::SplitItemList(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // For the last part comma is npos, and npos minus start is still at least the length left,
        // so substr takes the rest of the text.
        items.push_back(TrimWhitespace(text.substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

// Action types 3 to 6 are the dialogs; for other types the null result says that there is no
// script.
const char* SceneItem::DialogScript(int actionType) {
    switch (actionType) {
    case 3:
        return "character_dialog";
    case 4:
        return "character_topdialog";
    case 5:
        return "character_bottomdialog";
    case 6:
        return "tooltip_dialog";
    default:
        return nullptr;
    }
}

void SceneItem::CursorWatch::OnWidgetRemoved(int id) {
    // A cursor script that ended by itself: the application must stop drawing it.
    if (!mItem->mCursor.Is(id)) return;
    mItem->mCursor.Reset();
    mItem->mCursorName.clear();
    if (gKivoApp != nullptr) gKivoApp->SetCursorWidget(nullptr);
}

SceneItem::SceneItem(const std::string& name, const std::set<std::string>* excluded, bool inScene)
    : DynamicWidget(0, 0, nullptr, 1.0f), mName(name), mExcluded(excluded), mInScene(inScene) {
    mMouseVisible = true;
}

SceneItem::~SceneItem() {
    ClearCursor();
}

// Queries ---------------------------------------------------------------------------------------

bool SceneItem::IsInLiveTree(const Widget* widget) {
    if (widget == nullptr || widget->mManager == nullptr) return false;
    const WidgetContainer* root = widget->mManager;
    // Having a manager is not enough: the chain of parents must really end at it, so a widget
    // inside a branch that has been cut off counts as outside.
    for (const WidgetContainer* c = widget; c != nullptr; c = c->mParent)
        if (c->mParent == root) return true;
    return false;
}

WidgetContainer* SceneItem::TopContainer(Widget* widget) {
    // This check guarantees that the walk below meets the manager and does not run into a null
    // parent.
    if (!IsInLiveTree(widget)) return nullptr;
    WidgetContainer* c = widget;
    while (c->mParent != widget->mManager)
        c = c->mParent;
    return c;
}

bool SceneItem::IsRunnableScript(const std::string& name) {
    const Script* script = name.empty() ? nullptr : FindScript(name);
    return script != nullptr && !script->mCommands.empty();
}

Rect SceneItem::BoundingBox(const std::vector<IntPoint>& points, int width, int height) {
    // The minimum starts at the far corner and the maximum at the origin. In an area of 100 by 50,
    // the points (10, 20) and (30, 40) give {10, 20, 20, 20}. No points give {100, 50, -100, -50},
    // whose negative size makes RectContains refuse every position.
    long long minX = width, minY = height, maxX = 0, maxY = 0;
    for (const IntPoint& p : points) {
        if (p.x <= minX) minX = p.x;
        if (p.y <= minY) minY = p.y;
        if (p.x >= maxX) maxX = p.x;
        if (p.y >= maxY) maxY = p.y;
    }
    return Rect{ClampToInt(minX), ClampToInt(minY), ClampToInt(maxX - minX), ClampToInt(maxY - minY)};
}

int SceneItem::TruncateToInt(float value) {
    // NaN is the one value that differs from itself. Converting it, or a float outside the int
    // range, to int is undefined, so these cases are settled before the cast. The largest int is
    // not a float value: the literal below rounds up to 2147483648, and the comparison catches
    // exactly what does not fit.
    if (!(value == value)) return 0;
    if (value >= 2147483647.0f) return INT_MAX;
    if (value <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(value);
}

bool SceneItem::RectContains(const Rect& rect, int x, int y) {
    // The left and top edges are inside, the right and bottom ones outside: a rectangle at x 10
    // with width 5 holds 10 to 14. The 64-bit sum keeps a rectangle near the largest int from
    // wrapping round.
    return x >= rect.x && static_cast<long long>(x) < static_cast<long long>(rect.x) + rect.width &&
           y >= rect.y && static_cast<long long>(y) < static_cast<long long>(rect.y) + rect.height;
}

// The count grows with the logarithm of the area. For 200 by 100 and shiny 3, the area is 20000 /
// 10 = 2000, its log10 about 3.3, and 3.3 * 2 + 1 = 7.6 is cut to 7 before the limit. Shiny 1
// gives 1 whatever the size.
int SceneItem::Sparkles(const Rect& rect, int shiny) {
    const long long area = static_cast<long long>(rect.width) * rect.height / 10;
    // A rectangle under 10 square pixels (or an empty one) counts as 1: log10 of 0 is undefined.
    const double value = std::trunc(
        std::log10(static_cast<double>(std::max(area, 1LL))) * (static_cast<double>(shiny) - 1.0) + 1.0);
    return static_cast<int>(std::clamp(value, 0.0, static_cast<double>(kMaxSparkles)));
}

Universe* SceneItem::ItemUniverse() {
    // In a scene without a current universe this is the scene's own empty one; outside a scene the
    // result can be null.
    if (auto* scene = dynamic_cast<GenericScene*>(mParent)) return scene->GetUniverse();
    return gCurrentUniverse;
}

EntityStateEntry SceneItem::SavedEntry() {
    Universe* universe = ItemUniverse();
    // The lookup also creates a default entry under the item's name when the universe has none.
    return universe != nullptr ? universe->mEntityStates[mName] : EntityStateEntry{};
}

Scene* SceneItem::OwningScene() const {
    return mInScene ? dynamic_cast<Scene*>(mParent) : nullptr;
}

bool SceneItem::IsExcludedNow() const {
    const Scene* scene = OwningScene();
    // The set holds the names of scene-states; a null set excludes the item from none of them.
    return scene != nullptr && scene->GetCurrentState() != nullptr && mExcluded != nullptr &&
           mExcluded->count(scene->GetCurrentState()->mName) > 0;
}

// Cursor ----------------------------------------------------------------------------------------

std::string SceneItem::GetCursorName() {
    if (mClickInteraction == nullptr || mCurrentState == nullptr || mCurrentState->mHide ||
        mCurrentState->mAuto)
        return "";
    const int cursor = mClickInteraction->mCursor;
    if (cursor >= 0 && cursor <= 7) return FormatString("scene_cursor%d", cursor);
    switch (cursor) {
    case 8:
        return "mghog_cursor";
    case 9:
        return "dialog_cursor";
    case 10:
        return "tooltip_cursor";
    case 11:
        return "inventory_cursor";
    default:
        return "";
    }
}

void SceneItem::UpdateCursor() {
    const std::string name = GetCursorName();
    // A living cursor of the same name is kept, so its script does not start over at each change
    // of state.
    if (mCursor.Get() != nullptr && mCursorName == name) return;
    ClearCursor();
    // A script that is missing would leave a cursor widget that draws nothing: no pointer.
    if (name.empty() || !IsRunnableScript(name) || mManager == nullptr || gKivoApp == nullptr) return;
    auto* cursor = new AnimationWidget(name, 0, 0, 0);
    cursor->mRemoveWhenFinished = true;
    // Remembered and watched before it joins the tree, so that a script ending during AddWidget is
    // recognised by CursorWatch.
    mCursor.Set(cursor);
    mCursorName = name;
    mCursorWatch.Attach(cursor);
    mManager->AddWidget(cursor);
    // It may have ended at once.
    if (mCursor.Get() == cursor && cursor->mParent != nullptr) gKivoApp->SetCursorWidget(cursor);
}

void SceneItem::ClearCursor() {
    AnimationWidget* cursor = mCursor.Get();
    // Emptied before the widget is removed, so whatever the removal sets off finds no cursor left
    // to clear.
    mCursor.Reset();
    mCursorName.clear();
    if (cursor == nullptr) return;
    if (gKivoApp != nullptr) gKivoApp->SetCursorWidget(nullptr);
    cursor->DetachRemovalListener();
    cursor->Remove();
}

void SceneItem::MouseEnter() {
    DynamicWidget::MouseEnter();
    UpdateCursor();
}

void SceneItem::MouseLeave() {
    ClearCursor();
    DynamicWidget::MouseLeave();
}

void SceneItem::MouseDownCount(int x, int y, int clickCount) {
    DynamicWidget::MouseDownCount(x, y, clickCount);
    // The second press of a double click arrives with a count of 2 and performs nothing, so one
    // double click does not run the action twice.
    if (clickCount == 1) PerformAction(mClickInteraction);
}

// Tree ------------------------------------------------------------------------------------------

void SceneItem::AddedToParent(WidgetContainer* parent) {
    DynamicWidget::AddedToParent(parent);
    Resize(0, 0, parent->mWidth, parent->mHeight);
}

void SceneItem::RemovedFromManager(WidgetManager* manager) {
    ClearCursor();
    // A parent still set means that the item leaves along with an ancestor; the action is finished
    // here only when the item itself was taken out.
    if (mParent == nullptr) FinishOnRemoval();
    DynamicWidget::RemovedFromManager(manager);
}

void SceneItem::RemoveWidget(Widget* widget) {
    if (mShine.Is(widget->mId)) mShine.Reset();
    DynamicWidget::RemoveWidget(widget);
}

void SceneItem::FinishOnRemoval() {
    // The wait goes first, so that a transition ending during the removal cannot start a new
    // action on an item that is leaving.
    CancelWait();
    if (AnimationWidget* overlay = mActionOverlay.Get()) {
        // Its removal reports its end, which completes the action.
        if (overlay->mParent != nullptr) overlay->Remove();
    }
    // Does nothing when the overlay's end has already completed the action.
    CompleteAction();
}

// Holds -----------------------------------------------------------------------------------------

void SceneItem::HoldScene(WeakWidget<Scene>& hold) {
    // A hold still kept in this place is given back first; otherwise the scene's count would drop
    // twice and rise only once.
    ReleaseHold(hold);
    Scene* scene = Scene::GetCurrentScene();
    if (scene == nullptr) return;
    scene->SetInteractive(false);
    hold.Set(scene);
}

void SceneItem::ReleaseHold(WeakWidget<Scene>& hold) {
    Scene* scene = hold.Get();
    hold.Reset();
    // A scene leaving the tree has nothing left to run.
    if (scene != nullptr && IsInLiveTree(scene)) scene->SetInteractive(true);
}

// Actions ---------------------------------------------------------------------------------------

bool SceneItem::UseInventoryItem(const std::string& item, bool* useInventory, bool* holdInventory) {
    if (mCurrentState == nullptr) return false;
    // The first match in the list wins, so a "*" entry also takes items named further down. With
    // no match the caller's two flags stay untouched.
    for (const Interaction& interaction : mCurrentState->mInteractions) {
        if (interaction.mInventory != item && interaction.mInventory != "*") continue;
        if (useInventory != nullptr) *useInventory = interaction.mUseInventory;
        if (holdInventory != nullptr) *holdInventory = interaction.mHoldInventory;
        PerformAction(&interaction);
        return true;
    }
    return false;
}

// Returns 1 when the interaction was performed and 0 when it is null or the item is outside the
// live tree. An earlier action still running is brought to its end first, so two actions of one
// item do not overlap.
int SceneItem::PerformAction(const Interaction* interaction) {
    if (interaction == nullptr || TopContainer(this) == nullptr) return 0;
    if (AnimationWidget* overlay = mActionOverlay.Get()) {
        // Its end completes the action before the new one: badge, hold and changes.
        if (overlay->mParent != nullptr) overlay->Remove();
        CompleteAction();
        // Those changes may have taken this item out of the scene.
        if (TopContainer(this) == nullptr) return 0;
    }
    WidgetContainer* top = TopContainer(this);

    // Replaced only now, because completing the earlier action still reads its own interaction
    // from here.
    mPerformed = interaction;
    if (!interaction->mSound.empty()) PlaySoundByName(interaction->mSound);
    // Set before the action runs, so that an overlay ending as soon as it is added can already
    // complete it.
    mActionPending = true;
    mShowBadgeAtEnd = false;
    if (!interaction->mAction.empty()) RunActionType(*interaction, top);
    // Without an overlay (or with one that has already ended) the changes apply now.
    AnimationWidget* overlay = mActionOverlay.Get();
    if (overlay == nullptr || overlay->mManager == nullptr) CompleteAction();

    // The scene change comes last: the effects have gone into the universe by now, and the next
    // scene is built on them.
    if (interaction->mActionType == 0) {
        ClearCursor();
        GetInGameHost()->LoadScene(interaction->mAction, interaction->mTransition);
    }
    return 1;
}

void SceneItem::StartOverlay(AnimationWidget* overlay, WidgetContainer* top) {
    if (overlay == nullptr) return;
    // Attached and remembered before it joins the tree; an end reported during AddWidget would
    // otherwise not be recognised as this action's.
    Attach(overlay);
    mActionOverlay.Set(overlay);
    mShowBadgeAtEnd = true;
    top->AddWidget(overlay);
}

void SceneItem::AdoptOverlay(AnimationWidget* overlay) {
    // Made and added by the inventory; one that has already ended has nothing to wait for.
    if (overlay == nullptr || overlay->mManager == nullptr) return;
    Attach(overlay);
    mActionOverlay.Set(overlay);
    mShowBadgeAtEnd = true;
}

// Types that go on in an overlay leave it in mActionOverlay. For the others PerformAction
// completes the action as soon as this returns; type 0 starts nothing here, since its scene is
// loaded afterwards.
void SceneItem::RunActionType(const Interaction& interaction, WidgetContainer* top) {
    const std::string& action = interaction.mAction;
    const WidgetPoint center = GetCenter();
    const WidgetPoint origin = mParent != nullptr ? mParent->GetAbsolutePosition() : WidgetPoint{};
    // The centre is measured in the parent, so the parent's absolute position is added: (40, 30)
    // in a parent at (100, 0) gives (140, 30).
    const float x = center.x + origin.x;
    const float y = center.y + origin.y;
    auto hideBadge = [this] {
        mShowBadgeAtEnd = true;
        if (Scene* scene = Scene::GetCurrentScene()) scene->ShowSceneClear(false);
    };
    auto dialog = [&](const char* script, bool character) {
        auto* overlay = new OverlayAnimation(script);
        if (character) overlay->SetVariable("character", CharacterName(interaction.mCharacter));
        overlay->SetVariable("text", action);
        return overlay;
    };

    switch (interaction.mActionType) {
    case 1:
        ClearCursor();
        // No overlay is kept, so the action's effects apply when the game is opened, not when it
        // is finished.
        GetInGameHost()->OpenHiddenObjectOrMinigame(1, action, x, y);
        break;
    case 2:
        ClearCursor();
        GetInGameHost()->OpenPopupMinigame(2, action, x, y);
        break;
    case 3:
    case 5:
        ClearCursor();
        // The hold must come before the overlay. One that ends at once completes the action, and a
        // hold taken after that would stay until the item's next action.
        HoldScene(mActionHold);
        hideBadge();
        StartOverlay(dialog(DialogScript(interaction.mActionType), true), top);
        break;
    case 4:
    case 6: {
        // The cursor stays over a dialog from the top.
        if (interaction.mActionType == 6) ClearCursor();
        hideBadge();
        const bool topDialog = interaction.mActionType == 4;
        OverlayAnimation* overlay = dialog(DialogScript(interaction.mActionType), topDialog);
        if (interaction.mBlocking)
            HoldScene(mActionHold);
        else
            overlay->mMouseVisible = false; // the scene stays clickable under it
        StartOverlay(overlay, top);
        break;
    }
    case 7:
        ClearCursor();
        HoldScene(mActionHold);
        hideBadge();
        // Without an overlay from the factory the action completes at once, which also ends the
        // hold and brings the badge back.
        StartOverlay(GetActionAnimationFactory()->CreateActionAnimation(action), top);
        break;
    case 8:
        ClearCursor();
        HoldScene(mActionHold);
        AdoptOverlay(GetGameInventory()->GiveItems(SplitItemList(action), x, y, false));
        // Out of sight while the item flies; its state is written as gone only at the action's
        // end, in ApplyActionChanges.
        if (!interaction.mRetain) SetVisible(false);
        break;
    case 9: {
        ClearCursor();
        HoldScene(mActionHold);
        AnimationWidget* overlay = GetGameInventory()->StartConstruct(action, x, y);
        if (overlay == nullptr) {
            // Refused: the entity keeps its state, so that it can start the construction later.
            mActionPending = false;
            ReleaseHold(mActionHold);
            break;
        }
        AdoptOverlay(overlay);
        break;
    }
    case 10:
        ShowAchievementItem(interaction);
        break;
    case 11: {
        const SceneRecord* record = FindSceneDefinition(action);
        Universe* universe = ItemUniverse();
        // An unknown scene name clears nothing, but the interaction's effects still apply.
        if (record == nullptr || universe == nullptr) break;
        universe->mCleared.insert(record->mName);
        Scene* scene = Scene::GetCurrentScene();
        // Sound and badge belong to the scene being played. Another scene that was cleared shows
        // its badge when it is next entered.
        if (scene != nullptr && &scene->GetDefinition() == record) {
            PlaySoundByName("area_complete");
            scene->ShowSceneClear(true);
        }
        break;
    }
    default:
        break;
    }
}

void SceneItem::ShowAchievementItem(const Interaction&) {}

void SceneItem::CompleteAction() {
    if (!mActionPending) return;
    // Cleared first, because the steps below can lead back here, for instance when the changes
    // take the item out of the scene.
    mActionPending = false;
    mActionOverlay.Reset();
    if (mShowBadgeAtEnd) {
        mShowBadgeAtEnd = false;
        if (Scene* scene = Scene::GetCurrentScene()) scene->ShowSceneClear(true);
    }
    // The hold ends before the changes are applied, while the item is still in place to give it
    // back.
    ReleaseHold(mActionHold);
    ApplyActionChanges();
}

void SceneItem::ApplyActionChanges() {
    const Interaction* interaction = mPerformed;
    if (interaction == nullptr) return;
    Universe* universe = ItemUniverse();
    if (universe != nullptr) {
        // A taken item that is not retained is written as gone before the effects, so an effect
        // naming this same item is applied after it.
        if (interaction->mActionType == 8 && !interaction->mRetain)
            universe->mEntityStates[mName] = {Universe::kGone, 0};
        universe->ApplyEffects(interaction->mEffects, interaction->mActionType != 0);
    }
    // An item made for use outside a scene has the current minigame show the changed states,
    // except while the application shuts down.
    if (!mInScene && !(gKivoApp != nullptr && gKivoApp->mShuttingDown)) {
        if (Minigame* minigame = GetCurrentMinigame()) minigame->RefreshState();
    }
}

void SceneItem::OnAnimationDone(int id) {
    // Compared by id, so a late report from an overlay already replaced matches nothing.
    if (mActionOverlay.Is(id)) {
        CompleteAction();
        return;
    }
    if (mRunningTransition.Is(id)) OnTransitionEnded();
}

void SceneItem::OnAnimationSignal(int id, const std::string& message) {
    GetGameHud()->HandleScriptEvent(message);
    // A script may send "complete" before it ends. The action is finished then, and the real end
    // no longer matches, since the reference has been emptied.
    if (message == "complete") OnAnimationDone(id);
}

// States ----------------------------------------------------------------------------------------

void SceneItem::RemoveShine() {
    AnimationWidget* shine = mShine.Get();
    mShine.Reset();
    mShineFrozenByTransition = false;
    if (shine != nullptr) shine->Remove();
}

// Ends an auto state's wait without performing its action, unlike OnTransitionEnded.
void SceneItem::CancelWait() {
    mWaitingForTransition = false;
    AnimationWidget* wait = mWaitWidget.Get();
    mWaitWidget.Reset();
    if (wait != nullptr) wait->Remove();
    ReleaseHold(mWaitHold);
}

// Makes the given state the current one, with its mouse handling, click interaction and cursor as
// well as its shine. The state and its interactions are kept by address, so they must outlive
// their use here.
void SceneItem::ShowShine(const EntityState& state) {
    RemoveShine();
    // A new state replaces an auto state's wait, and gives its hold back.
    CancelWait();
    mCurrentState = &state;
    // A state with no interactions still catches the mouse unless it is marked clickthrough;
    // hidden and auto states do not.
    const bool clickable =
        !state.mHide && !state.mAuto && !(state.mInteractions.empty() && state.mClickthrough);
    mMouseVisible = clickable;
    mClickInteraction = nullptr;
    for (const Interaction& interaction : state.mInteractions) {
        // An interaction with an inventory name waits for that item in UseInventoryItem; a click
        // takes the first one without a name.
        if (!interaction.mInventory.empty()) continue;
        mClickInteraction = &interaction;
        break;
    }
    if (state.mShiny > 0 && clickable) {
        const std::string script = FormatString("shine%d", state.mShiny);
        if (IsRunnableScript(script)) {
            auto* shine = new AnimationWidget(script, 0, 0, 0);
            shine->mRemoveWhenFinished = true;
            shine->mZOrder = 1;
            GenericScene::RegisterObject(*shine, "item", this);
            shine->SetVariable("sparkles", FormatString("%d", Sparkles(mRect, state.mShiny)));
            mShine.Set(shine);
            AddWidget(shine);
            const Scene* scene = OwningScene();
            // A shine made while the scene is held starts out frozen, and the end of the hold
            // starts it.
            if (scene != nullptr && scene->GetInteractiveCount() <= 0) SetAnimationsRunning(false);
        }
    }
    // The pointer may already be over the item, in which case no new MouseEnter would bring the
    // new state's cursor.
    if (mIsOver) UpdateCursor();
}

void SceneItem::SetAnimationsRunning(bool on) {
    AnimationWidget* shine = mShine.Get();
    if (shine == nullptr) return;
    if (!on) {
        // A hold drops what the shine has put up, because its end restarts the script from the
        // beginning.
        shine->RemoveAllWidgets(false, false);
        shine->mFlagsRemoveMask = kAllFlags;
        return;
    }
    // A shine that already runs is left alone, so it does not start over when the scene is told to
    // run again.
    if (shine->mFlagsRemoveMask != kAllFlags) return;
    mShineFrozenByTransition = false;
    shine->mFlagsRemoveMask = 0;
    shine->Restart();
}

void SceneItem::FreezeShine() {
    AnimationWidget* shine = mShine.Get();
    if (shine == nullptr) return;
    // Marked only when no hold has frozen the shine before, so the transition's end does not wake
    // one that a hold keeps still. The children stay, and unfreezing goes on from where the shine
    // stopped.
    if (shine->mFlagsRemoveMask != kAllFlags) mShineFrozenByTransition = true;
    shine->mFlagsRemoveMask = kAllFlags;
}

void SceneItem::UnfreezeShine() {
    AnimationWidget* shine = mShine.Get();
    const bool frozenByTransition = mShineFrozenByTransition;
    mShineFrozenByTransition = false;
    if (shine == nullptr || !frozenByTransition) return;
    // While the scene holds, the shine waits for the hold to end (SetAnimationsRunning).
    const Scene* scene = OwningScene();
    if (scene != nullptr && scene->GetInteractiveCount() <= 0) return;
    shine->mFlagsRemoveMask = 0;
}

void SceneItem::StartTransition(AnimationWidget* transition) {
    FreezeShine();
    // Remembered before it joins, so that an end reported during AddWidget is matched.
    mRunningTransition.Set(transition);
    AddWidget(transition);
}

// An auto state performs its first interaction by itself. It does so at once when no wait is asked
// for or no transition is running; otherwise OnTransitionEnded performs it later. A state without
// interactions passes null, which PerformAction ignores.
void SceneItem::ActivateWithTransition() {
    if (mCurrentState == nullptr || !mCurrentState->mAuto) return;
    const Interaction* first =
        mCurrentState->mInteractions.empty() ? nullptr : &mCurrentState->mInteractions[0];
    const int wait = mCurrentState->mWaitForTransition;
    if (wait <= 0 || mRunningTransition.Get() == nullptr) {
        PerformAction(first);
        return;
    }
    mWaitingForTransition = true;
    // A wait of 1 holds the scene under an overlay at the top of the tree. A larger value waits
    // with a widget on the item itself and takes no hold.
    if (wait == 1) {
        ClearCursor();
        HoldScene(mWaitHold);
        if (WidgetContainer* top = TopContainer(this)) {
            auto* overlay = new OverlayAnimation("wait_for_transition");
            mWaitWidget.Set(overlay);
            top->AddWidget(overlay);
        }
    } else {
        auto* widget = new AnimationWidget("wait_for_transition", 0, 0, 0);
        widget->mRemoveWhenFinished = true;
        mWaitWidget.Set(widget);
        AddWidget(widget);
    }
}

void SceneItem::OnTransitionEnded() {
    mRunningTransition.Reset();
    UnfreezeShine();
    if (!mWaitingForTransition) return;
    mWaitingForTransition = false;
    // The wait's own hold ends before the action, which takes a new one if it needs it.
    ReleaseHold(mWaitHold);
    AnimationWidget* wait = mWaitWidget.Get();
    // Emptied before the action, which can bring a new state with a wait of its own; that newer
    // wait must keep its place here.
    mWaitWidget.Reset();
    if (mCurrentState != nullptr && !mCurrentState->mInteractions.empty())
        PerformAction(&mCurrentState->mInteractions[0]);
    // The old wait widget goes last, so it still stands while the action puts up its overlay.
    if (wait != nullptr) wait->Remove();
}
