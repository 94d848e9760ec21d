/*
 * Checks button releases against a fixed sequence and plays an animation for each outcome. Setup
 * swaps the placed scene objects for widgets, with mButtons indexed by button number and
 * mIndicators by step; mCode holds the expected buttons and mCount the step that is due.
 * ButtonDepress advances or clears mCount and starts the blocking animation, whose signal
 * OnAnimationSignal turns into a fresh try or the solve.
 */
#include "game/minigames/MonkeyCode.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"
#include "framework/ButtonWidget.h"
#include "framework/WidgetManager.h"
#include "game/minigames/PuzzleScripts.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/SceneObject.h"

#include <algorithm>

namespace {} // namespace

MonkeyCode::MonkeyCode(const MinigameSceneRecord& definition) : Minigame(definition) {}

void MonkeyCode::Setup() {
    // Read before StepScript moves on, because the attribute belongs to the first command.
    int buttons = GetAttributeInt("buttons");
    // Every button is a scene object of its own: no more can show than there are objects.
    const int most = static_cast<int>(GetObjects().size());
    if (buttons > most) {
        DebugLogLine(FormatString("minigame \"%s\": %d buttons asked for, %d objects to show them",
                                  GetName().c_str(), buttons, most));
        buttons = most;
    }
    for (int n = 1; n <= buttons; ++n) {
        SceneObject* object = FindObject(FormatString("mg_monkey_code_button_%d", n));
        if (object == nullptr) {
            // The empty slot keeps later buttons at their own index: with button 2 missing, button
            // 3 still sits at index 2.
            mButtons.push_back(nullptr);
            continue;
        }
        const EntityPicture picture = PictureOf(*object);
        Image* down = Assets::FindImage(picture.imageName + "_pressed").value_or(nullptr);
        ButtonWidget* button =
            ButtonWidget::ButtonWidgetWithImages("", 0, 0, picture.image, down, nullptr, nullptr);
        button->Move(picture.x, picture.y);
        button->mPerPixelHitTest = true;
        AddWidget(button);
        // Known by its entity's name, as the content and a route name it. Entered directly:
        // a button is no scripted widget, and it lives as long as the minigame holding it.
        mObjects[object->GetName()] = button;
        PutBehind(button, object);
        // The object goes last, since its name, picture and place are all read from it above.
        object->Remove();
        mButtons.push_back(button);
    }
    while (StepScript()) {
        const int index = GetAttributeInt("index");
        if (index < 1 || index > buttons) {
            DebugLogLine(FormatString("minigame \"%s\": the code's button %d is none of its %d buttons",
                                      GetName().c_str(), index, buttons));
            continue;
        }
        // Indicators follow the accepted steps, not the script's lines. With 4 buttons and the
        // indexes 2, 9, 1, the code becomes {1, 0} and uses glows 1 and 2.
        mCode.push_back(index - 1);
    }
    for (size_t n = 1; n <= mCode.size(); ++n) {
        // Added before the object is looked up, so a missing glow leaves an empty entry and later
        // steps keep their position.
        WeakWidget<AnimationWidget>& indicator = mIndicators.emplace_back();
        SceneObject* object = FindObject(FormatString("mg_monkey_code_glow_%zu", n));
        if (object == nullptr) continue;
        const EntityPicture picture = PictureOf(*object);
        auto* widget =
            new AnimationWidget("mg_monkey_code_highlight_init", SceneItem::TruncateToInt(picture.x),
                                SceneItem::TruncateToInt(picture.y), 0);
        widget->Move(picture.x, picture.y);
        if (picture.image != nullptr) widget->SetImage(picture.image);
        widget->mMouseVisible = false;
        AddWidget(widget);
        PutBehind(widget, object);
        object->Remove();
        indicator.Set(widget);
    }
    mCount = 0;
}

ButtonWidget* MonkeyCode::GetButton(int index) const {
    return index >= 0 && index < static_cast<int>(mButtons.size()) ? mButtons[static_cast<size_t>(index)]
                                                                   : nullptr;
}

AnimationWidget* MonkeyCode::GetIndicator(int step) const {
    return step >= 0 && step < static_cast<int>(mIndicators.size())
               ? mIndicators[static_cast<size_t>(step)].Get()
               : nullptr;
}

void MonkeyCode::RunIndicator(int step, const std::string& script) {
    if (AnimationWidget* indicator = GetIndicator(step)) indicator->RunScriptNamed(script);
}

void MonkeyCode::ShowBlockingAnimation(const std::string& script) {
    // The mouse goes off first: a script that signals as it starts gives it back at once.
    if (mManager != nullptr) mManager->mFlagsRemoveMask |= kWidgetFlagMouse;
    auto* animation = new AnimationWidget(script, 0, 0, 1);
    animation->mRemoveWhenFinished = true;
    animation->mMouseVisible = false;
    AddWidget(animation);
}

// Compares the button's position in mButtons with the code's entry for the step that is due. With
// mCode {2, 0}, button 3 has to come first and then button 1. Placeholders are passed over in the
// search, as they have no id.
void MonkeyCode::ButtonDepress(int id) {
    const auto found = std::find_if(mButtons.begin(), mButtons.end(), [id](const ButtonWidget* button) {
        return button != nullptr && button->mId == id;
    });
    // Nothing to enter once the code is complete (or when it has no steps).
    if (found == mButtons.end() || mState != kMinigamePlaying || mCount >= static_cast<int>(mCode.size()))
        return;
    const int index = static_cast<int>(found - mButtons.begin());
    if (index == mCode[static_cast<size_t>(mCount)]) {
        RunIndicator(mCount, "mg_monkey_code_highlight");
        ++mCount;
        // After the last step mCount stays at the code's length, so further releases are turned
        // away by the check above.
        if (mCount < static_cast<int>(mCode.size())) return;
        GetGameHud()->EnableSkipButton(false);
        ShowBlockingAnimation(PuzzleScripts::kCodeComplete.mScript);
        return;
    }
    // mCount drops before each call, so it names the step to put out: from 2, steps 1 and 0. The
    // wrong release does not count as a first step, even if the code begins with that button.
    while (mCount > 0) {
        --mCount;
        RunIndicator(mCount, "mg_monkey_code_unhighlight");
    }
    ShowBlockingAnimation(PuzzleScripts::kCodeError.mScript);
}

void MonkeyCode::OnAnimationSignal(int id, const std::string& message) {
    Minigame::OnAnimationSignal(id, message);
    if (message == PuzzleScripts::kCodeError.mSignal) {
        if (mManager != nullptr) mManager->mFlagsRemoveMask &= ~kWidgetFlagMouse;
    } else if (message == PuzzleScripts::kCodeComplete.mSignal) {
        OnScriptFinished();
    }
}

// The commands are not consulted; the path alone selects the assets.
void MonkeyCode::CollectResources(const std::vector<ScriptCommand>&, size_t, AssetTables& out) {
    Assets::CollectAssetsByPath("monkey_code", out);
}
