/*
 * Keeps a set of valves, the sum of the open ones in mTotalPressure and a needle whose script
 * judges that sum. Setup copies the scene's entities into widgets and reopens the saved valves.
 * From then on a press goes through Toggle and UpdateNeedle, and the script's verdict comes back
 * through OnAnimationSignal: green finishes the puzzle, red closes the open valves and leaves the
 * needle to a later Update. Opening and closing go through Toggle, which keeps the flag, the sum
 * and the valve's script in step.
 */
#include "game/minigames/PressurePuzzle.h"

#include "base/Utilities.h"
#include "engine/Assets.h"
#include "engine/DebugLog.h"
#include "game/minigames/ProgressReader.h"
#include "game/minigames/PuzzleScripts.h"
#include "game/scenes/SceneItem.h"
#include "game/scenes/SceneObject.h"

#include <algorithm>

namespace {

// The picture an entity shows: its object widget, or null when it has none.
AnimationWidget* Visual(SceneObject* object) {
    return object != nullptr ? object->GetObjectWidget() : nullptr;
}

int X(const Widget* widget) {
    return SceneItem::TruncateToInt(widget->mX);
}
int Y(const Widget* widget) {
    return SceneItem::TruncateToInt(widget->mY);
}

// A scripted widget in the picture's place, with its image.
AnimationWidget* ScriptedCopy(const AnimationWidget* visual) {
    auto* widget = new AnimationWidget("", X(visual), Y(visual), 0);
    if (visual->mImage != nullptr) widget->SetImage(visual->mImage);
    return widget;
}

} // namespace

PressurePuzzle::PressurePuzzle(const MinigameSceneRecord& definition) : Minigame(definition) {}

void PressurePuzzle::CollectResources(const std::vector<ScriptCommand>&, size_t, AssetTables& out) {
    Assets::CollectAssetsByPath("mg_pressure", out);
}

void PressurePuzzle::Setup() {
    mInSetup = true;
    mGreenDuringSetup = false;
    while (StepScript()) {
        const std::string& word = CurrentCommand()->mWord;
        SceneObject* object = FindObject(GetAttribute("name"));
        if (word == "image")
            AddImage(object);
        else if (word == "valve")
            AddValve(object);
        else if (word == "lever")
            AddLever(object);
        else if (word == "needle")
            AddNeedle(object);
        // The handlers have copied what they need by now, so the original leaves, even when its
        // command word is unknown here.
        if (object != nullptr) object->Remove();
    }
    UpdateNeedle();
    // Made after the loop, as the number of valves is the layout's length. With 5 valves, saved
    // words 1, 0, 1 reopen the first and third.
    const ProgressReader saved(mProgress, mValves.size(), true);
    if (saved.IsUsable()) {
        // Valves start closed, so a toggle opens them and adds their pressure; setting mOpen alone
        // would leave the total at 0.
        for (size_t i = 0; i < mValves.size(); ++i)
            if (saved.Flag(i)) Toggle(mValves[i]);
        UpdateNeedle();
    }
    mInSetup = false;
    // The report itself would be dropped while Setup runs.
    if (mGreenDuringSetup) OnSolved();
}

// The words follow the order of the valves in the script. The total is not saved, since Setup adds
// it up again.
void PressurePuzzle::SaveProgress() {
    mProgress.clear();
    for (const PressureValve& valve : mValves)
        mProgress.push_back(valve.mOpen ? 1 : 0);
}

void PressurePuzzle::AddImage(SceneObject* object) {
    const AnimationWidget* visual = Visual(object);
    if (visual == nullptr) return;
    auto* picture = new DynamicWidget(X(visual), Y(visual), visual->mImage, 1.0f);
    picture->mMouseVisible = true;
    AddWidget(picture);
}

void PressurePuzzle::AddValve(SceneObject* object) {
    const AnimationWidget* visual = Visual(object);
    if (visual == nullptr) return;
    if (mValves.size() >= kMaxValves) {
        DebugLogLine(FormatString("pressure puzzle \"%s\": more than %d valves, \"%s\" is left out",
                                  GetName().c_str(), static_cast<int>(kMaxValves),
                                  object->GetName().c_str()));
        return;
    }
    AnimationWidget* valve = ScriptedCopy(visual);
    valve->mPixelHitTest = false;
    valve->mMouseVisible = true;
    valve->mHandCursor = true;
    if (const AnimationWidget* light = Visual(FindObject(GetAttribute("light")))) {
        // The lamp lies inside the valve's widget, so its position is relative: a light at 130, 90
        // and a valve at 100, 80 give 30, 10.
        auto* lamp = new AnimationWidget("", X(light) - X(visual), Y(light) - Y(visual), 0);
        if (light->mImage != nullptr) lamp->SetImage(light->mImage);
        lamp->mMouseVisible = false;
        valve->AddObject("light", lamp);
    }
    AddWidget(valve);
    // Known by its entity's name, as the content and a route name it.
    GenericScene::RegisterObject(*this, object->GetName(), valve);
    PressureValve record;
    // The limit holds the sum of 64 valves within 64,000,000 either way, far inside a 32-bit int.
    record.mPressure = std::clamp(GetAttributeInt("pressure"), -kMaxPressure, kMaxPressure);
    record.mOnScript = GetAttribute("on");
    record.mOffScript = GetAttribute("off");
    record.mWidget.Set(valve);
    mValves.push_back(record);
}

void PressurePuzzle::AddLever(SceneObject* object) {
    const AnimationWidget* visual = Visual(object);
    if (visual == nullptr) return;
    if (AnimationWidget* old = mLever.Get()) old->Remove();
    AnimationWidget* lever = ScriptedCopy(visual);
    AddWidget(lever);
    GenericScene::RegisterObject(*this, object->GetName(), lever);
    mLever.Set(lever);
    // Called after the lever is added, so that the cover lies over it, and while the command
    // naming the cover is still current.
    AddCover();
    mLeverScript = GetAttribute("on");
}

void PressurePuzzle::AddNeedle(SceneObject* object) {
    const auto indicator = [this](const std::string& name) -> DynamicWidget* {
        SceneObject* entity = FindObject(GetAttribute(name));
        const AnimationWidget* visual = Visual(entity);
        DynamicWidget* widget = nullptr;
        if (visual != nullptr) {
            widget = new DynamicWidget(X(visual), Y(visual), visual->mImage, 0.0f);
            widget->mMouseVisible = false;
            AddWidget(widget);
        }
        if (entity != nullptr) entity->Remove();
        return widget;
    };
    // Both indicators are added before the needle, so they lie under it, and their entities leave
    // even when the needle has no picture.
    DynamicWidget* red = indicator("red");
    DynamicWidget* green = indicator("green");
    const AnimationWidget* visual = Visual(object);
    if (visual == nullptr) return;
    if (AnimationWidget* old = mNeedle.Get()) old->Remove();
    AnimationWidget* needle = ScriptedCopy(visual);
    // Registered without moving them: they stay the puzzle's children.
    if (red != nullptr) GenericScene::RegisterObject(*needle, "red", red);
    if (green != nullptr) GenericScene::RegisterObject(*needle, "green", green);
    AddWidget(needle);
    GenericScene::RegisterObject(*this, object->GetName(), needle);
    mNeedle.Set(needle);
    mRed.Set(red);
    mGreen.Set(green);
    AddCover();
    mNeedleScript = GetAttribute(PuzzleScripts::kNeedleMove.mAttribute);
}

void PressurePuzzle::AddCover() {
    SceneObject* entity = FindObject(GetAttribute("cover"));
    const AnimationWidget* visual = Visual(entity);
    if (visual != nullptr) AddWidget(new PassiveWidget(X(visual), Y(visual), visual->mImage, false));
    if (entity != nullptr) entity->Remove();
}

// From a total of 0, opening valves of 30 and -10 gives 30 and then 20; closing the first leaves
// -10. The needle is not told here, so a caller that closes several valves can update it once.
void PressurePuzzle::Toggle(PressureValve& valve) {
    valve.mOpen = !valve.mOpen;
    mTotalPressure += valve.mOpen ? valve.mPressure : -valve.mPressure;
    if (AnimationWidget* widget = valve.mWidget.Get())
        widget->RunScriptNamed(valve.mOpen ? valve.mOnScript : valve.mOffScript);
}

void PressurePuzzle::UpdateNeedle() {
    // Cleared before the script runs: a red signal sent at once sets it again, and clearing it
    // afterwards would lose that request.
    mNeedleUpdatePending = false;
    AnimationWidget* needle = mNeedle.Get();
    if (needle == nullptr) return;
    needle->SetVariableInt("pressure", mTotalPressure);
    needle->RunScriptNamed(mNeedleScript);
}

void PressurePuzzle::Update() {
    Minigame::Update();
    // Outside play the request is kept, not dropped.
    if (mNeedleUpdatePending && mState == kMinigamePlaying) UpdateNeedle();
}

void PressurePuzzle::ButtonPress(int id) {
    // While a solve is pending, presses are ignored so that the valves cannot change under it.
    if (mState != kMinigamePlaying || IsSolvePending()) return;
    for (PressureValve& valve : mValves) {
        if (!valve.mWidget.Is(id)) continue;
        Toggle(valve);
        UpdateNeedle();
        return;
    }
}

void PressurePuzzle::OnAnimationSignal(int id, const std::string& message) {
    Minigame::OnAnimationSignal(id, message);
    if (mState != kMinigamePlaying) return;
    if (message == PuzzleScripts::kNeedleRed) {
        if (AnimationWidget* lever = mLever.Get()) lever->RunScriptNamed(mLeverScript);
        // Each open valve takes back just what it added, so the total is 0 again for the coming
        // needle update.
        for (PressureValve& valve : mValves)
            if (valve.mOpen) Toggle(valve);
        mNeedleUpdatePending = true;
    } else if (message == PuzzleScripts::kNeedleMove.mSignal) {
        if (mInSetup)
            mGreenDuringSetup = true;
        else
            OnScriptFinished();
    }
}
