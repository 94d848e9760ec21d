/*
 * Holds one vessel's fill count and shows it through child widgets. SetFill changes only the
 * number; ShowFill starts the pour that makes the picture follow. When the pour signals,
 * OnAnimationSignal clears the parent puzzle's selection and CheckGoal brings numbers and glow up
 * to date, opening the puzzle if the whole board is at its goals. The children are held by weak
 * reference, so each use tests for null first.
 */
#include "game/minigames/Bucket.h"

#include "base/Utilities.h"
#include "engine/AnimationWidget.h"
#include "engine/DebugLog.h"
#include "engine/Script.h"
#include "game/minigames/BucketPuzzle.h"
#include "game/minigames/PuzzleCels.h"
#include "game/minigames/PuzzleScripts.h"
#include "graphics/Image.h"

#include <algorithm>

namespace {

constexpr float kGlowSteps = 20.0f;
constexpr float kSelectSpeed = 0.05f;

DynamicWidget* PartWidget(const Bucket::Part& part, float opacity) {
    auto* widget = new DynamicWidget(part.x, part.y, part.image, opacity);
    widget->mMouseVisible = false;
    return widget;
}

// A frame the image has: a strip shorter than the data thinks shows its last frame.
int ClampedFrame(const DynamicWidget* widget, int frame) {
    // The count stays at least 1, even without an image, because std::clamp needs its upper bound
    // not below its lower one. A strip of 1 row and 3 columns turns frame 5 into frame 2.
    const Image* image = widget->mImage;
    const int count = image != nullptr ? std::max(image->mRows * image->mColumns, 1) : 1;
    return std::clamp(frame, 0, count - 1);
}

} // namespace

Bucket::Bucket(const Part& fill, const Part& numbers, const Part& glow, const Part& select, int capacity,
               int goal, int initial, int unitHeight)
    : DynamicWidget(0, 0, nullptr, 1.0f), mCapacity(std::max(capacity, 1)), mGoal(goal), mInitial(initial),
      mFill(0), mUnitHeight(unitHeight), mFillHeight(fill.image != nullptr ? fill.image->GetHeight() : 0) {
    // The bucket is only a holder: its button takes the clicks.
    mMouseVisible = false;
    // Needs mCapacity already set, as SetFill clamps to it. mInitial keeps the raw number, and a
    // reset goes through the same clamp.
    SetFill(initial);
    auto* fillWidget = new AnimationWidget("", fill.x, fill.y, 0);
    fillWidget->SetImage(fill.image);
    fillWidget->mMouseVisible = false;
    // The clip's top edge at the full image height hides the whole picture, so the first ShowFill
    // pours up from empty.
    fillWidget->mRelClip.y1 = static_cast<float>(mFillHeight);
    AnimationListener::Attach(fillWidget);
    mFillWidget.Set(fillWidget);
    AddWidget(fillWidget);
    DynamicWidget* numbersWidget = PartWidget(numbers, 1.0f);
    mNumbersWidget.Set(numbersWidget);
    AddWidget(numbersWidget);
    DynamicWidget* glowWidget = PartWidget(glow, 1.0f);
    mGlowWidget.Set(glowWidget);
    AddWidget(glowWidget);
    DynamicWidget* selectWidget = PartWidget(select, 0.0f);
    mSelectWidget.Set(selectWidget);
    AddWidget(selectWidget);
}

void Bucket::SetFill(int fill) {
    // With capacity 5, a fill of 7 becomes 5 and -2 becomes 0.
    mFill = std::clamp(fill, 0, mCapacity);
}

void Bucket::ShowFill() {
    AnimationWidget* fill = mFillWidget.Get();
    if (fill == nullptr) return;
    // The clip's top edge sinks as the fill drops: with a 120 pixel image and 30 pixels per unit,
    // fill 3 gives 30 and fill 0 gives 120.
    const int newFill = mFillHeight - mUnitHeight * mFill;
    fill->SetVariableInt("newfill", newFill);
    // Starting from the clip as it stands lets a pour that interrupts another carry on without a
    // jump.
    fill->SetVariableFloat("oldfill", fill->mRelClip.y1);
    if (HasScript(PuzzleScripts::kBucketFill.mScript)) {
        // A script that ends at once has reported already: it is no missing script.
        fill->RunScriptNamed(PuzzleScripts::kBucketFill.mScript);
        return;
    }
    // Without its script the pour would never report back and the selection would stay for
    // good: the fill shows at once and the pour ends.
    DebugLogLine(
        FormatString("bucket puzzle: the script \"%s\" does not exist", PuzzleScripts::kBucketFill.mScript));
    fill->mRelClip.y1 = static_cast<float>(newFill);
    fill->MarkDirty();
    OnAnimationSignal(fill->mId, PuzzleScripts::kBucketFill.mSignal);
}

void Bucket::OnAnimationSignal(int id, const std::string& message) {
    if (message != PuzzleScripts::kBucketFill.mSignal || !mFillWidget.Is(id)) return;
    auto* puzzle = dynamic_cast<BucketPuzzle*>(mParent);
    if (puzzle == nullptr) return;
    // The selection goes first, since SetSelected also fades the glow; CheckGoal then has the last
    // word on it.
    puzzle->ClearSelection();
    CheckGoal();
}

void Bucket::FadeGlowTo(int frame) {
    if (DynamicWidget* glow = mGlowWidget.Get())
        glow->CrossFadeToFrame(ClampedFrame(glow, frame), kGlowSteps);
}

void Bucket::CheckGoal() {
    if (DynamicWidget* numbers = mNumbersWidget.Get()) numbers->SetFrame(ClampedFrame(numbers, mFill));
    if (!IsAtGoal()) {
        FadeGlowTo(PuzzleCels::kBucketGlowNormal);
        return;
    }
    FadeGlowTo(PuzzleCels::kBucketGlowAtGoal);
    auto* puzzle = dynamic_cast<BucketPuzzle*>(mParent);
    // The puzzle is asked only by a bucket at its own goal, and opens only if the others agree.
    if (puzzle != nullptr && puzzle->AllAtGoal()) puzzle->Open();
}

void Bucket::SetSelected(bool selected) {
    // Selection outranks the goal: a selected bucket at its goal shows the selected glow until it
    // is let go.
    FadeGlowTo(selected     ? PuzzleCels::kBucketGlowSelected
               : IsAtGoal() ? PuzzleCels::kBucketGlowAtGoal
                            : PuzzleCels::kBucketGlowNormal);
    if (DynamicWidget* select = mSelectWidget.Get()) {
        // Stopping the earlier fade keeps a quick select and cancel from running two fades against
        // each other.
        select->StopAll();
        select->FadeTo(selected ? 1.0f : 0.0f, kSelectSpeed, false);
    }
}
