#include "game/minigames/Minigame.h"

#include "base/Utilities.h"
#include "engine/Assets.h"
#include "engine/DebugLog.h"
#include "engine/OverlayAnimation.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "game/minigames/PuzzleScripts.h"
#include "game/scenes/CurrentMinigame.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/GameMinigameScreen.h"
#include "game/scenes/Scene.h"
#include "game/scenes/SceneItem.h"
#include "game/scenes/SceneObject.h"
#include "game/shell/InGameHost.h"
#include "graphics/Image.h"

namespace {

const char* const kStart = "start";
constexpr int kAllFlags = -1; // a remove mask of all bits: neither updated, drawn nor hit

bool IsWithin(const WidgetContainer* widget, const WidgetContainer* ancestor) {
    for (const WidgetContainer* c = widget; c != nullptr; c = c->mParent)
        if (c == ancestor) return true;
    return false;
}

// The screen as a picture at its place: the cross-fade's "old" and "new".
DynamicWidget* ScreenPicture(WidgetManager* manager, Widget* screen) {
    const WidgetPoint at = screen->GetAbsolutePosition();
    Image* picture = manager != nullptr ? manager->RenderToImage(screen) : nullptr;
    auto* widget =
        new DynamicWidget(SceneItem::TruncateToInt(at.x), SceneItem::TruncateToInt(at.y), picture, 1.0f);
    widget->mOwnsImage = true;
    widget->mMouseVisible = false;
    return widget;
}

} // namespace

Minigame::Minigame(const MinigameSceneRecord& definition)
    : mDefinition(&definition), mNextMinigame(definition.mNextMinigame) {
    SetCurrentMinigame(this);
    mMouseVisible = true;
    Image* background = Assets::FindImage(definition.mBackground).value_or(nullptr);
    if (background != nullptr) {
        SetImage(background);
    } else {
        const int width = gKivoApp != nullptr ? gKivoApp->mWidth : 1280;
        const int height = gKivoApp != nullptr ? gKivoApp->mHeight : 720;
        Resize(0, 0, width, height);
    }
    if (!definition.mAnimation.empty()) {
        auto* animation = new AnimationWidget(definition.mAnimation, 0, 0, 0);
        // What its script adds belongs to the minigame.
        animation->mLayer = this;
        AddWidget(animation);
    }
    if (!definition.mMusic.empty()) GetInGameHost()->PlayMusic(definition.mMusic);
    if (const MinigameScript* script = FindMinigameScript(definition.mName)) mScriptCopy = *script;
    mScriptCopy.mName = definition.mName;
    // Not in the tree yet: the script waits on its first command.
    RunScript(&mScriptCopy);
    BuildEntities(definition.mEntities, false);
}

Minigame::~Minigame() {
    if (GetCurrentMinigame() == this) SetCurrentMinigame(nullptr);
}

// Tree ------------------------------------------------------------------------------------------

void Minigame::AddedToManager(WidgetManager* manager) {
    // The script stops on its first command; the first refresh only takes the entities' states.
    GenericScene::AddedToManager(manager);
    Universe* universe = GetUniverse();
    if (universe != nullptr) {
        mProgress = universe->mMinigames[GetName()];
        if (mDefinition->mAutoStart) universe->mEntityStates[GetName()] = {kStart, 0};
    }
    const bool starting = IsStartedInUniverse();
    GameHud* hud = GetGameHud();
    hud->EnableSkipButton(starting && IsSkippable());
    // A minigame added hidden shows the button when it is shown (SetVisible).
    if (mVisible) hud->ShowSkipButton();
    if (starting)
        Start();
    else
        hud->PushInventory(1);
}

void Minigame::RemovedFromManager(WidgetManager* manager) {
    if (mState == kMinigamePlaying) SaveProgress();
    if (Universe* universe = GetUniverse()) universe->mMinigames[GetName()] = mProgress;
    if (mVisible) GetGameHud()->HideSkipButton();
    if (GetCurrentMinigame() == this) SetCurrentMinigame(nullptr);
    if (AnimationWidget* dialog = mDialog.Get()) {
        mDialog.Reset();
        dialog->DetachRemovalListener();
        if (dialog->mParent != nullptr) dialog->Remove();
    }
    if (Scene* scene = Scene::GetCurrentScene()) scene->ResumeMusic();
    if (manager != nullptr) manager->mFlagsRemoveMask &= ~kWidgetFlagMouse;
    GenericScene::RemovedFromManager(manager);
}

void Minigame::SetVisible(bool visible) {
    if (visible == mVisible) return;
    GenericScene::SetVisible(visible);
    // Outside the tree the button is none of the minigame's business: entering counts it.
    if (mManager == nullptr) return;
    if (visible)
        GetGameHud()->ShowSkipButton();
    else
        GetGameHud()->HideSkipButton();
}

void Minigame::RefreshState() {
    const bool first = mFirstRefresh;
    mFirstRefresh = false;
    GenericScene::RefreshState();
    // Outside the tree Setup would run a script that has not started.
    if (!first && mState == kMinigameIdle && mManager != nullptr && IsStartedInUniverse()) Start();
}

bool Minigame::IsStartedInUniverse() {
    Universe* universe = GetUniverse();
    if (universe == nullptr) return false;
    const auto entry = universe->mEntityStates.find(GetName());
    return entry != universe->mEntityStates.end() && entry->second.mState == kStart;
}

// Life cycle --------------------------------------------------------------------------------------

void Minigame::Start() {
    mSetupDone = false;
    mState = kMinigamePlaying;
    GetGameHud()->EnableSkipButton(IsSkippable());
    const int pause = GetAttributeInt("pause");
    mPauseTicks = pause >= 1 ? pause : 1;
    Setup();
    mSetupDone = true;
}

bool Minigame::StepScript() {
    if (IsFinished()) return false;
    return Run(true);
}

int Minigame::HandleScriptCommand(const ScriptCommand&) {
    return 1;
}

void Minigame::OnScriptFinished() {
    if (mSetupDone) OnSolved();
}

void Minigame::OnSolved() {
    if (mState == kMinigameComplete) return;
    if (mSolvePending && mPauseTicks <= 0) {
        FinishMinigame();
        return;
    }
    // Outside the tree there is nothing to block, and nothing would give it back.
    if (mManager != nullptr) mManager->mFlagsRemoveMask |= kWidgetFlagMouse;
    mSolvePending = true;
}

void Minigame::Update() {
    GenericScene::Update();
    if (IsPaused()) return;
    if (mSolvePending && mState == kMinigamePlaying && mPauseTicks > 0 && --mPauseTicks == 0)
        OnScriptFinished();
}

void Minigame::ReleaseMouseBlock() {
    if (mManager != nullptr) mManager->mFlagsRemoveMask &= ~kWidgetFlagMouse;
}

void Minigame::FinishMinigame() {
    if (mState == kMinigameComplete) {
        DebugLogLine(
            FormatString("minigame \"%s\" is complete already: not finished again", GetName().c_str()));
        return;
    }
    mState = kMinigameComplete;
    GameHud* hud = GetGameHud();
    hud->EnableSkipButton(false);
    mProgress.clear();

    GameMinigameScreen* screens = GetGameMinigameScreen();
    Widget* screen = screens->GetOpenScreen();
    const bool inScreen = screen != nullptr && IsWithin(this, screen);
    const bool handOver = inScreen && GetCurrentMinigame() == this && mNextMinigame.empty();
    if (handOver && LeavesForScene()) {
        // The load it leaves for reads the universe and saves it at once, before the screen's
        // close would apply them: a kill then would lose them from the save.
        if (Universe* universe = GetUniverse()) universe->ApplyEffects(mDefinition->mEffects, true);
        screens->CloseTo(nullptr);
    } else if (handOver) {
        screens->CloseTo(&mDefinition->mEffects);
    } else if (Universe* universe = GetUniverse()) {
        // The refresh may take an embedded minigame out of its scene; it stays alive until
        // the update ends.
        universe->ApplyEffects(mDefinition->mEffects, true);
    }
    hud->RemovePanelContent(1);

    bool crossfading = false;
    if (!mNextMinigame.empty()) {
        if (inScreen && mManager != nullptr) {
            crossfading = CrossfadeToNext(screen);
            // Its effects are applied: without the next one the screen closes.
            if (!crossfading) screens->CloseTo(nullptr);
        } else {
            DebugLogLine(FormatString("minigame \"%s\" is in no minigame screen: its next minigame \"%s\" "
                                      "is not shown",
                                      GetName().c_str(), mNextMinigame.c_str()));
        }
    }
    // A minigame that stays (no screen closes over it) gives the application its mouse back.
    if (!handOver && !crossfading) ReleaseMouseBlock();
}

bool Minigame::CrossfadeToNext(Widget* screen) {
    const MinigameSceneRecord* next = FindMinigameScene(mNextMinigame);
    if (next == nullptr) {
        DebugLogLine(FormatString("minigame \"%s\": its next minigame \"%s\" does not exist",
                                  GetName().c_str(), mNextMinigame.c_str()));
        return false;
    }
    WidgetManager* manager = mManager;
    DynamicWidget* old = ScreenPicture(manager, screen);
    // From now on neither this minigame nor its children draw.
    mFlagsRemoveMask = kWidgetFlagDraw;
    Minigame* fresh = GetGameMinigameScreen()->LoadMinigame(*next);
    if (fresh == nullptr) {
        mFlagsRemoveMask = 0;
        delete old;
        DebugLogLine(FormatString("minigame \"%s\": its next minigame \"%s\" was not made", GetName().c_str(),
                                  mNextMinigame.c_str()));
        return false;
    }
    auto* overlay = new OverlayAnimation(PuzzleScripts::kCrossfade.mScript);
    overlay->AddObject("old", old);
    overlay->AddObject("new", ScreenPicture(manager, screen));
    // The overlay draws although this minigame does not.
    overlay->mFlagsAddMask |= kWidgetFlagDraw | kWidgetFlagOffscreen;
    // Masked before the overlay joins: an overlay without a script ends as it joins.
    fresh->mFlagsRemoveMask = kAllFlags;
    mCrossfadeTarget.Set(fresh);
    mCrossfade.Set(overlay);
    AnimationListener::Attach(overlay);
    AddWidget(overlay);
    return true;
}

void Minigame::EndCrossfade() {
    mCrossfade.Reset();
    Minigame* fresh = mCrossfadeTarget.Get();
    mCrossfadeTarget.Reset();
    // Leaving the tree meanwhile (its screen closing) takes the overlay along: nothing to remove.
    if (SceneItem::IsInLiveTree(this)) Remove();
    if (fresh != nullptr) fresh->mFlagsRemoveMask = 0;
}

void Minigame::OnAnimationSignal(int id, const std::string& message) {
    if (message == PuzzleScripts::kCrossfade.mSignal && mCrossfade.Is(id)) EndCrossfade();
}

void Minigame::OnAnimationDone(int id) {
    // A cross-fade that ends without "loaded" must not leave the new minigame masked.
    if (mCrossfade.Is(id)) EndCrossfade();
    GenericScene::OnAnimationDone(id);
}

bool Minigame::UseItem(const std::string&, int, int) {
    return false;
}

void Minigame::SaveProgress() {}

bool Minigame::IsSkippable() {
    return mState == kMinigamePlaying;
}

// Objects and dialogs ----------------------------------------------------------------------------

SceneObject* Minigame::FindObject(const std::string& name) const {
    return FindObjectInList(GetObjects(), name);
}

SceneObject* FindObjectInList(const std::vector<SceneObject*>& widgets, const std::string& name) {
    for (SceneObject* object : widgets)
        if (object != nullptr && object->GetName() == name) return object;
    return nullptr;
}

EntityPicture PictureOf(const SceneObject& object) {
    EntityPicture picture;
    if (const ObjectState* state = object.GetObjectState()) {
        picture.x = static_cast<float>(state->mX);
        picture.y = static_cast<float>(state->mY);
        picture.imageName = state->mImage;
    }
    if (AnimationWidget* widget = object.GetObjectWidget()) {
        picture.x = widget->mX;
        picture.y = widget->mY;
        picture.image = widget->mImage;
    }
    return picture;
}

void Minigame::ShowDialog(const std::string& text) {
    if (text.empty() || mParent == nullptr) return;
    if (AnimationWidget* old = mDialog.Get()) {
        mDialog.Reset();
        old->DetachRemovalListener();
        if (old->mParent != nullptr) old->Remove();
    }
    auto* dialog = new AnimationWidget("dialog", 0, 0, 0);
    dialog->mRemoveWhenFinished = true;
    dialog->SetVariable("text", text);
    dialog->mZOrder = kDialogZOrder;
    mDialog.Set(dialog);
    RemovalListener::Attach(dialog);
    mParent->AddWidget(dialog);
}

void Minigame::ShowIntroDialog() {
    ShowDialog(mDefinition->mText);
}

void Minigame::OnWidgetRemoved(int id) {
    if (mDialog.Is(id)) mDialog.Reset();
}
