/*
 * Plays a row of lamps where a click flips the lamp hit and its direct neighbours until all are
 * lit. Setup replaces the lamp entities by overlay widgets, whose opacity shows whether a lamp is
 * lit, and keeps their rectangles for hit tests. A click flips a copy of the states through
 * Toggle, passes the changes to SetLit and ends in CheckSolved. Entering the puzzle also puts up a
 * cursor widget, which ClearCursor takes down when the mouse leaves or the puzzle goes.
 */
#include "game/minigames/LanternPuzzle.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"
#include "engine/GameApp.h"
#include "framework/KivoAppBase.h"
#include "game/minigames/ProgressReader.h"
#include "game/scenes/SceneItem.h"
#include "game/scenes/SceneObject.h"

namespace {

// A widget running the animation of the entity's current state, in its picture's place.
AnimationWidget* StateCopy(SceneObject* object, int x, int y) {
    // The entity must have an object widget: it is used unchecked, and Setup tests for it before
    // both calls.
    const AnimationWidget* visual = object->GetObjectWidget();
    const ObjectState* state = object->GetObjectState();
    auto* widget = new AnimationWidget(state != nullptr ? state->mAnimation : std::string(), x, y, 0);
    if (visual->mImage != nullptr) widget->SetImage(visual->mImage);
    widget->mMouseVisible = false;
    return widget;
}

} // namespace

LanternPuzzle::LanternPuzzle(const MinigameSceneRecord& definition) : Minigame(definition) {}

void LanternPuzzle::CollectResources(const std::vector<ScriptCommand>&, size_t, AssetTables& out) {
    out.mImages.insert({"icon_large_lantern_lit", "darkwoods_lanternlight"});
    out.mSounds.insert("lantern_click");
}

void LanternPuzzle::Setup() {
    mCursorScript = GetAttribute("cursor");
    while (StepScript()) {
        if (CurrentCommand()->mWord != "lantern") continue;
        SceneObject* lamp = FindObject(GetAttribute("name"));
        SceneObject* glow = FindObject(GetAttribute("glow"));
        const AnimationWidget* visual = lamp != nullptr ? lamp->GetObjectWidget() : nullptr;
        if (visual != nullptr && mLanterns.size() >= kMaxLanterns) {
            DebugLogLine(FormatString("lantern puzzle \"%s\": more than %d lamps, \"%s\" is left out",
                                      GetName().c_str(), static_cast<int>(kMaxLanterns),
                                      lamp->GetName().c_str()));
        } else if (visual != nullptr) {
            const int x = SceneItem::TruncateToInt(visual->mX), y = SceneItem::TruncateToInt(visual->mY);
            AnimationWidget* overlay = StateCopy(lamp, x, y);
            // The lamp and its glow fade as one picture.
            overlay->SetGroupOpacity(true);
            overlay->FadeTo(0.0f, 0.0f, false);
            AddWidget(overlay);
            // Known by its entity's name, as the content and a route name it.
            GenericScene::RegisterObject(*this, lamp->GetName(), overlay);
            if (glow != nullptr && glow->GetObjectWidget() != nullptr) {
                const AnimationWidget* light = glow->GetObjectWidget();
                // The glow becomes a child of the overlay, so its place is relative to the lamp: a
                // glow at 130 over a lamp at 100 goes to 30.
                overlay->AddObject("glow", StateCopy(glow, SceneItem::TruncateToInt(light->mX - visual->mX),
                                                     SceneItem::TruncateToInt(light->mY - visual->mY)));
            }
            Lantern lantern;
            lantern.mRect = lamp->GetLocalRect();
            lantern.mOverlay.Set(overlay);
            mLanterns.push_back(lantern);
            // SetLit indexes mLanterns, so the lantern must be in it by now.
            SetLit(mLanterns.size() - 1, GetAttributeBool("lit"));
            if (glow != nullptr) glow->Remove();
        }
        // Removed last, once its name, picture and rectangle have been read.
        if (lamp != nullptr) lamp->Remove();
    }
    // A row restored all lit is not solved: it waits for a click that lights it again.
    const ProgressReader saved(mProgress, mLanterns.size());
    // Any word but 1 restores a dark lamp; unusable words leave the script's "lit" in force.
    if (saved.IsUsable())
        for (size_t i = 0; i < mLanterns.size(); ++i)
            SetLit(i, saved.Word(i) == 1);
}

void LanternPuzzle::SaveProgress() {
    mProgress.clear();
    for (const Lantern& lantern : mLanterns)
        mProgress.push_back(lantern.mLit ? 1 : 0);
}

void LanternPuzzle::SetLit(size_t index, bool lit) {
    Lantern& lantern = mLanterns[index];
    // The state changes at once and the fade follows, so a click during a fade still starts from
    // the right state.
    lantern.mLit = lit;
    if (AnimationWidget* overlay = lantern.mOverlay.Get()) {
        overlay->StopAll();
        overlay->FadeTo(lit ? 1.0f : 0.0f, kFadeSpeed, false);
    }
}

void LanternPuzzle::Toggle(std::vector<bool>& lit, size_t index) {
    if (index >= lit.size()) return;
    // The row does not wrap. With off, on, on, off, index 1 gives on, off, off, off, while index 0
    // flips only lamps 0 and 1.
    if (index > 0) lit[index - 1] = !lit[index - 1];
    lit[index] = !lit[index];
    if (index + 1 < lit.size()) lit[index + 1] = !lit[index + 1];
}

void LanternPuzzle::MouseDownCount(int x, int y, int clickCount) {
    Minigame::MouseDownCount(x, y, clickCount);
    if (mState != kMinigamePlaying || IsSolvePending()) return;
    // The point is the minigame's own already: a minigame placed inside its screen is hit
    // where it shows.
    for (size_t i = 0; i < mLanterns.size(); ++i) {
        // Where rectangles overlap, the lamp earlier in the script takes the click, as the loop
        // returns after one hit.
        if (!SceneItem::RectContains(mLanterns[i].mRect, x, y)) continue;
        std::vector<bool> lit;
        for (const Lantern& lantern : mLanterns)
            lit.push_back(lantern.mLit);
        Toggle(lit, i);
        for (size_t k = 0; k < mLanterns.size(); ++k)
            if (lit[k] != mLanterns[k].mLit) SetLit(k, lit[k]);
        PlaySoundByName("lantern_click");
        CheckSolved();
        return;
    }
}

void LanternPuzzle::CheckSolved() {
    for (const Lantern& lantern : mLanterns)
        if (!lantern.mLit) return;
    OnScriptFinished();
}

void LanternPuzzle::MouseEnter() {
    Minigame::MouseEnter();
    if (gKivoApp == nullptr || !SceneItem::IsRunnableScript(mCursorScript)) return;
    AnimationWidget* cursor = mCursor.Get();
    // A cursor still in the puzzle and running the same script is used again; otherwise a new one
    // is made.
    if (cursor == nullptr || cursor->mParent != this || cursor->mScript == nullptr ||
        cursor->mScript->mName != mCursorScript) {
        ClearCursor();
        cursor = new AnimationWidget(mCursorScript, 0, 0, 1);
        cursor->SetVisible(false);
        cursor->mMouseVisible = false;
        AddWidget(cursor);
        mCursor.Set(cursor);
    }
    // It may have ended at once.
    if (cursor->mParent == this) gKivoApp->SetCursorWidget(cursor);
}

void LanternPuzzle::MouseLeave() {
    ClearCursor();
    Minigame::MouseLeave();
}

void LanternPuzzle::ClearCursor() {
    AnimationWidget* cursor = mCursor.Get();
    mCursor.Reset();
    if (cursor == nullptr) return;
    // The application lets go of the widget before it is removed, and so is not left holding one
    // that is gone.
    if (gKivoApp != nullptr) gKivoApp->SetCursorWidget(nullptr);
    if (cursor->mParent != nullptr) cursor->Remove();
}

void LanternPuzzle::RemovedFromManager(WidgetManager* manager) {
    // Needed when the puzzle goes while the mouse is still over it.
    ClearCursor();
    Minigame::RemovedFromManager(manager);
}
