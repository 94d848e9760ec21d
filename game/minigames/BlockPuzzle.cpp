/*
 * Builds a sliding-block board from the minigame's script, judges it at each release and opens the
 * doors when it is solved. Setup has to come first: it fills mBlocks and mStartCells in step, and
 * the orb list, Reset, saving and restoring rely on that common index. A release, a skip and a
 * restored board can all lead to Solve, which acts once. Completion is separate and hangs on the
 * state of an entity in the universe. Widgets are held weakly, so code that walks the lists checks
 * for null.
 */
#include "game/minigames/BlockPuzzle.h"

#include "base/Utilities.h"
#include "engine/Assets.h"
#include "engine/DebugLog.h"
#include "framework/ButtonWidget.h"
#include "game/minigames/ProgressReader.h"
#include "game/minigames/SlidingBlock.h"
#include "game/scenes/GameHud.h"
#include "game/scenes/SceneObject.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Beyond this a grid has no place on any screen, and its products would leave the ints.
constexpr long long kGridLimit = 1 << 20;

// Strict comparisons, so rectangles that only share an edge do not meet: columns 0 to 1 (x 0,
// width 2) and a block at x 2 give 2 < 2, which is false, and blocks can lie side by side.
bool Intersect(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

} // namespace

BlockPuzzle::BlockPuzzle(const MinigameSceneRecord& definition) : Minigame(definition) {}

SlidingBlock* BlockPuzzle::GetBlock(size_t index) const {
    return index < mBlocks.size() ? mBlocks[index].Get() : nullptr;
}

// Searches the children by id, so a button that was never made or has left the puzzle gives null
// instead of a stale pointer.
ButtonWidget* BlockPuzzle::GetResetButton() const {
    if (mResetButtonId == 0) return nullptr;
    for (Widget* child : mChildren)
        if (child->mId == mResetButtonId) return dynamic_cast<ButtonWidget*>(child);
    return nullptr;
}

void BlockPuzzle::Setup() {
    mRowStep = GetAttributeInt("grid-dx");
    mColumnStep = GetAttributeInt("grid-dy");
    // Widened before the multiplications below, so a huge count or step in the data is measured
    // against kGridLimit instead of overflowing an int.
    const long long rows = GetAttributeInt("rows");
    const long long columns = GetAttributeInt("cols");
    const long long top = GetAttributeInt("grid-y");
    const long long left = GetAttributeInt("grid-x");
    mDone = GetAttribute("done");
    // A step below 1 would divide by nothing: such a grid holds no blocks.
    bool usable = mRowStep >= 1 && mColumnStep >= 1;
    if (usable) {
        const long long width = columns * mColumnStep;
        const long long height = rows * mRowStep;
        usable = std::llabs(width) <= kGridLimit && std::llabs(height) <= kGridLimit &&
                 std::llabs(left) <= kGridLimit && std::llabs(top) <= kGridLimit;
        if (usable) {
            // The casts lose nothing, as the four values have just been held to kGridLimit. With 6
            // columns of 80 the width is 480, and dividing by the step gives the 6 back.
            mGrid = Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                         static_cast<int>(height)};
            mColumns = mGrid.width / mColumnStep;
            mRows = mGrid.height / mRowStep;
        }
    }
    if (!usable)
        DebugLogLine(
            FormatString("block puzzle \"%s\": a grid of steps %d x %d and %lld x %lld cells holds no blocks",
                         GetName().c_str(), mColumnStep, mRowStep, columns, rows));

    // The scene object only marks the place: a button takes its position, from its picture if it
    // has one, and the object is removed.
    if (SceneObject* reset = FindObject(GetAttribute("reset"))) {
        const AnimationWidget* picture = reset->GetObjectWidget();
        const float x = picture != nullptr ? picture->mX : static_cast<float>(reset->GetLocalRect().x);
        const float y = picture != nullptr ? picture->mY : static_cast<float>(reset->GetLocalRect().y);
        ButtonWidget* button = ButtonWidget::ButtonWidgetWithImages(
            "Reset", SceneItem::TruncateToInt(x), SceneItem::TruncateToInt(y),
            Assets::FindImage("ButtonUp").value_or(nullptr), nullptr,
            Assets::FindImage("ButtonOver").value_or(nullptr),
            Assets::FindImage("ButtonDisabled").value_or(nullptr));
        AddWidget(button);
        // Gives x back the fraction that the truncation cut off (10.5 was made at 10); y stays as
        // the button was made.
        button->Move(x, button->mY);
        mResetButtonId = button->mId;
        reset->Remove();
    }

    while (StepScript()) {
        const std::string word = CurrentCommand()->mWord;
        SceneObject* object = FindObject(GetAttribute("name"));
        // A command without its object adds nothing, so block indices count the blocks made, not
        // the script's commands.
        if (object == nullptr) continue;
        AnimationWidget* picture = object->GetObjectWidget();
        if (word == "image") {
            if (picture != nullptr)
                AddWidget(new PassiveWidget(SceneItem::TruncateToInt(picture->mX),
                                            SceneItem::TruncateToInt(picture->mY), picture->mImage, false));
            object->Remove();
            continue;
        }
        // The door's object is not removed as the others are: its picture has to be there to run
        // the animation in Solve.
        if (word == "door") {
            Door door;
            door.animation = GetAttribute("animation");
            door.picture.Set(picture);
            mDoors.push_back(std::move(door));
            continue;
        }
        if (!usable || picture == nullptr) continue;
        auto* block =
            new SlidingBlock(SceneItem::TruncateToInt(picture->mX), SceneItem::TruncateToInt(picture->mY),
                             picture->mImage, this, mGrid, mColumnStep, mRowStep);
        AddWidget(block);
        if (word == "block" || word == "orb") {
            block->mMovable = true;
            block->mMouseVisible = true;
        } else {
            block->SetVisible(false);
        }
        // Goals stay out of mBlocks, so IsBlocked does not see them and an orb can slide onto one.
        // They are not saved or reset either.
        if (word == "goal") {
            block->mColour = GetAttribute("color");
            WeakWidget<SlidingBlock> goal;
            goal.Set(block);
            mGoals.push_back(goal);
        } else {
            if (word == "orb") {
                block->mColour = GetAttribute("color");
                // The size before the push below is the index this orb is about to get in mBlocks.
                mOrbs.push_back(mBlocks.size());
            }
            WeakWidget<SlidingBlock> entry;
            entry.Set(block);
            mBlocks.push_back(entry);
            mStartCells.emplace_back(block->GetCell().x, block->GetCell().y);
        }
        object->Remove();
    }
    // Only now, with every block made, is the number of saved values to expect known.
    if (!mProgress.empty()) RestoreProgress();
    // A door already opened to the end reports now: no refresh of its own will come.
    if (IsDoneInUniverse()) OnSolved();
}

void BlockPuzzle::RestoreProgress() {
    // One flag and two numbers per block: 3 blocks make 7 values. An unusable save leaves the
    // blocks on their start cells.
    const ProgressReader saved(mProgress, 2 * mBlocks.size() + 1);
    if (!saved.IsUsable()) return;
    for (size_t i = 0; i < mBlocks.size(); ++i) {
        SlidingBlock* block = GetBlock(i);
        if (block == nullptr) continue;
        // Within the grid, or no further out than the script put it.
        const auto [startColumn, startRow] = mStartCells[i];
        // For a block 2 wide that started at column 1 of 6, the range is 0 to 4. One the script
        // put at column -1 may go back there, as its range starts at -1.
        const int column = saved.Clamped(2 * i + 1, std::min(0, startColumn),
                                         std::max(mColumns - block->GetCell().width, startColumn));
        const int row = saved.Clamped(2 * i + 2, std::min(0, startRow),
                                      std::max(mRows - block->GetCell().height, startRow));
        block->MoveToCell(column, row, false);
    }
    // The orbs are checked first because the check also updates their pictures; with the flag in
    // front, a solved save would skip that.
    if (AllOrbsOnGoals() || saved.Flag(0)) Solve();
}

bool BlockPuzzle::IsBlocked(const SlidingBlock& block, const Rect& cell) const {
    for (const WeakWidget<SlidingBlock>& entry : mBlocks) {
        const SlidingBlock* other = entry.Get();
        // The block itself is left out, or a block 2 wide could not move by one column: its new
        // cells overlap its old ones.
        if (other != nullptr && other->mId != block.mId && Intersect(cell, other->GetCell())) return true;
    }
    // The far edge may equal the count: with 6 columns a block 2 wide fits at column 4 (4 + 2 = 6)
    // but not at 5.
    return !(cell.x >= 0 && cell.y >= 0 && cell.x + cell.width <= mColumns && cell.y + cell.height <= mRows);
}

bool BlockPuzzle::IsOrbOnGoal(SlidingBlock& orb) {
    bool onGoal = false;
    for (const WeakWidget<SlidingBlock>& entry : mGoals) {
        const SlidingBlock* goal = entry.Get();
        // Any goal of the colour will do, so orbs of one colour are interchangeable.
        if (goal == nullptr || goal->mColour != orb.mColour) continue;
        const Rect& a = goal->GetCell();
        const Rect& b = orb.GetCell();
        if (a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height) {
            onGoal = true;
            break;
        }
    }
    orb.SetOnGoal(onGoal);
    return onGoal;
}

bool BlockPuzzle::AllOrbsOnGoals() {
    bool all = true;
    // The call stands before "all" so that it runs for each orb; the other way round, the first
    // miss would leave the later pictures out of date. An orb that has gone does not count against
    // the result.
    for (size_t index : mOrbs)
        if (SlidingBlock* orb = GetBlock(index)) all = IsOrbOnGoal(*orb) && all;
    return all;
}

void BlockPuzzle::ButtonPress(int id) {
    if (id == mResetButtonId) {
        // Once solved, the blocks stay where they are, even if a press still arrives.
        if (!mSolved) Reset();
        return;
    }
    // A block picked up loses its goal look at once; the check at the release gives it back if the
    // orb lies on its goal.
    for (const WeakWidget<SlidingBlock>& entry : mBlocks)
        if (SlidingBlock* block = entry.Get(); block != nullptr && block->mId == id) block->SetOnGoal(false);
}

// The id is not needed, since one release rechecks all orbs.
void BlockPuzzle::ButtonDepress(int) {
    if (AllOrbsOnGoals()) Solve();
}

void BlockPuzzle::Reset() {
    for (size_t i = 0; i < mBlocks.size(); ++i) {
        SlidingBlock* block = GetBlock(i);
        if (block == nullptr) continue;
        // A slide under way would carry the block off its start cell.
        block->StopSliding();
        block->MoveToCell(mStartCells[i].first, mStartCells[i].second, false);
    }
}

void BlockPuzzle::Solve() {
    // Before Setup there is nothing to open; after it, once is enough.
    if (mSolved || mState != kMinigamePlaying) return;
    // A door without a picture or an animation is passed over, and the puzzle counts as solved all
    // the same.
    for (Door& door : mDoors)
        if (AnimationWidget* picture = door.picture.Get(); picture != nullptr && !door.animation.empty())
            picture->RunScriptNamed(door.animation);
    for (const WeakWidget<SlidingBlock>& entry : mBlocks) {
        if (SlidingBlock* block = entry.Get()) {
            block->mMouseVisible = false;
            block->mMovable = false;
        }
    }
    if (ButtonWidget* reset = GetResetButton()) reset->SetDisabled(true);
    // Set before the two calls below: IsSkippable reads it, so the skip button is now given false.
    mSolved = true;
    if (GameHud* hud = GetGameHud()) hud->EnableSkipButton(IsSkippable());
    // The entity may be "done" already, in which case this completes the minigame right away.
    RefreshState();
}

bool BlockPuzzle::IsDoneInUniverse() {
    Universe* universe = GetUniverse();
    if (universe == nullptr || mDone.empty()) return false;
    // A plain lookup, so asking about an unknown entity does not add it to the universe's states.
    const auto entry = universe->mEntityStates.find(mDone);
    return entry != universe->mEntityStates.end() && entry->second.mState == "done";
}

void BlockPuzzle::RefreshState() {
    Minigame::RefreshState();
    if (IsDoneInUniverse()) OnScriptFinished();
}

// On an unsolved puzzle this goes only to Solve; the base's finish is left to a call that finds
// the puzzle solved.
void BlockPuzzle::FinishMinigame() {
    if (mSolved)
        Minigame::FinishMinigame();
    else
        Solve();
}

bool BlockPuzzle::IsSkippable() {
    return !mSolved;
}

// A block that has gone is written with its start cell, which keeps the length RestoreProgress
// expects. Solved, with blocks at column 1, row 2 and column 3, row 0, the values are 1, 1, 2, 3,
// 0. Cells can be negative, hence FromSigned.
void BlockPuzzle::SaveProgress() {
    mProgress.assign(1, mSolved ? 1u : 0u);
    for (size_t i = 0; i < mBlocks.size(); ++i) {
        const SlidingBlock* block = GetBlock(i);
        const int column = block != nullptr ? block->GetCell().x : mStartCells[i].first;
        const int row = block != nullptr ? block->GetCell().y : mStartCells[i].second;
        mProgress.push_back(ProgressReader::FromSigned(column));
        mProgress.push_back(ProgressReader::FromSigned(row));
    }
}

// The two names do not depend on the script, so the commands and the index go unused.
void BlockPuzzle::CollectResources(const std::vector<ScriptCommand>&, size_t, AssetTables& out) {
    out.mSounds.insert("slide_rectangle");
    out.mSounds.insert("minigame_gate_open");
}
