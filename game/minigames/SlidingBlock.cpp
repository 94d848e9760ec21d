/*
 * Turns mouse drags into slides of one cell. DragTo works out which neighbouring cell the pointer
 * asks for, has the puzzle check it, and either starts the slide through MoveToCell or keeps the
 * drag while a slide is under way. UpdateSmoothSelf notices the end of a slide and replays the
 * kept drag. mCell changes as soon as a slide starts, while mX and mY catch up, so checks against
 * other blocks go by mCell.
 */
#include "game/minigames/SlidingBlock.h"

#include "engine/Assets.h"
#include "engine/GameApp.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "game/minigames/BlockPuzzle.h"
#include "game/minigames/PuzzleCels.h"
#include "graphics/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kCursorDragging = 2;
constexpr int kGoalFadeSteps = 10;

int Truncate(double value) {
    return static_cast<int>(std::trunc(value));
}

int Sign(int value) {
    return value > 0 ? 1 : value < 0 ? -1 : 0;
}

// The drag target along one axis: never past from + size - 1, and never before from, which wins.
float Limited(double candidate, int from, int size) {
    const double last = static_cast<double>(from) + size - 1;
    return static_cast<float>(std::max(static_cast<double>(from), std::min(last, candidate)));
}

} // namespace

SlidingBlock::SlidingBlock(int x, int y, Image* image, BlockPuzzle* puzzle, const Rect& grid, int columnStep,
                           int rowStep)
    : DynamicWidget(x, y, image, 1.0f), mPuzzle(puzzle), mGrid(grid), mColumnStep(columnStep),
      mRowStep(rowStep) {
    // The cell comes first, and what is left over becomes the offset that later positions add
    // again. With the grid at 100 and steps of 50, x = 204 gives column 2 and an offset of 4.
    mCell.x = NearestColumn(static_cast<float>(x));
    mCell.y = NearestRow(static_cast<float>(y));
    // Whole steps only: with steps of 50 a picture 140 wide covers 2 cells, and one 46 wide gives
    // 0, which is raised to 1.
    mCell.width = std::max(1, mWidth / mColumnStep);
    mCell.height = std::max(1, mHeight / mRowStep);
    mOffsetX = x - (mGrid.x + mColumnStep * mCell.x);
    mOffsetY = y - (mGrid.y + mRowStep * mCell.y);
    mDragLeft = mGrid.x + mOffsetX;
    mDragTop = mGrid.y + mOffsetY;
    // One step is taken off, whatever the block's own width. With the grid at 100, 300 wide, steps
    // of 50 and an offset of 4, the range starts at 104 with size 254, so a drag ends at 357,
    // still in the last column, 5.
    mDragWidth = mGrid.width + mOffsetX - mColumnStep;
    mDragHeight = mGrid.height + mOffsetY - mRowStep;
}

int SlidingBlock::NearestColumn(float x) const {
    // The added half step makes the cut round to the nearest column: with the grid at 100 and
    // steps of 50, x = 120 gives 0.9 and column 0, x = 130 gives 1.1 and column 1.
    return Truncate((mColumnStep / 2 + static_cast<double>(x) - mGrid.x) / mColumnStep);
}

int SlidingBlock::NearestRow(float y) const {
    return Truncate((mRowStep / 2 + static_cast<double>(y) - mGrid.y) / mRowStep);
}

void SlidingBlock::MoveToCell(int column, int row, bool animate) {
    mCell.x = column;
    mCell.y = row;
    const float x = static_cast<float>(column * mColumnStep + mGrid.x + mOffsetX);
    const float y = static_cast<float>(row * mRowStep + mGrid.y + mOffsetY);
    if (animate) {
        // Set even if the block already stands there; the next update finds no motion and clears
        // it.
        mSliding = true;
        if (x != mX || y != mY) {
            MoveTo(x, y, kKeep, 0.0f, 0.0f, 0.0f, false, kSlideSpeed);
            if (gGameApp != nullptr) gGameApp->PlaySoundById(GetSoundId("slide_rectangle"), kSlideSoundGuard);
        }
    } else {
        Move(x, y);
        MarkDirty();
    }
    // The goal is checked with the new cell as the slide starts, not when it arrives, and only
    // once the block is the puzzle's child.
    if (!mColour.empty() && mPuzzle != nullptr && mParent == mPuzzle) mPuzzle->IsOrbOnGoal(*this);
}

void SlidingBlock::SetOnGoal(bool onGoal) {
    const int frame = onGoal ? PuzzleCels::kOrbOnGoal : PuzzleCels::kOrbOffGoal;
    if (mImage == nullptr || mImage->mColumns * mImage->mRows <= frame) return;
    CrossFadeToFrame(frame, kGoalFadeSteps);
}

void SlidingBlock::StopSliding() {
    StopAll();
    mCrossFade = 0.0f;
    mSliding = false;
    mHasPendingDrag = false;
}

void SlidingBlock::UpdateSmoothSelf(float step) {
    DynamicWidget::UpdateSmoothSelf(step);
    // Goes on only at the first update after a slide has ended.
    if (IsMoving() || !mSliding) return;
    // Cleared first: a step of the waiting drag is a slide of its own, and a drag during it waits
    // for its end in turn.
    mSliding = false;
    if (!mHasPendingDrag) return;
    mHasPendingDrag = false;
    // The kept point is in the puzzle's coordinates, so the block's present place is taken off: a
    // point at 180 with the block at 154 becomes 26.
    const bool stepped = DragTo(Truncate(mPendingX - mX), Truncate(mPendingY - mY));
    // Let go before this step, the puzzle heard of the release with the block a cell short.
    if (stepped && !mIsDown && mButtonListener != nullptr) mButtonListener->ButtonDepress(mId);
}

void SlidingBlock::MouseEnter() {
    if (mMovable && mManager != nullptr && mManager->mApp != nullptr)
        mManager->mApp->SetCursor(kCursorDragging);
    DynamicWidget::MouseEnter();
}

void SlidingBlock::MouseLeave() {
    DynamicWidget::MouseLeave();
    // While the button is held the cursor stays as it is; the release then resets it if the
    // pointer is no longer over the block.
    if (mMovable && !mIsDown) ShowHandCursor(false);
}

void SlidingBlock::MouseDownCount(int x, int y, int clickCount) {
    DynamicWidget::MouseDownCount(x, y, clickCount);
    // Stored negated, because DragTo adds it: pressed at 12 and dragged to 30, the block is asked
    // to go 18 further.
    mGrabX = -x;
    mGrabY = -y;
    mHasPendingDrag = false;
}

void SlidingBlock::MouseDrag(int x, int y) {
    DragTo(x, y);
}

bool SlidingBlock::DragTo(int x, int y) {
    const float oldX = mX;
    const float oldY = mY;
    if (mMovable) {
        // Only a trial: the block goes to the limited target so that its nearest cell can be read,
        // and is set back below.
        Move(Limited(static_cast<double>(oldX) + x + mGrabX, mDragLeft, mDragWidth),
             Limited(static_cast<double>(oldY) + y + mGrabY, mDragTop, mDragHeight));
        MarkDirty();
    }
    const int oldColumn = (mColumnStep / 2 + Truncate(oldX) - mGrid.x) / mColumnStep;
    const int oldRow = (mRowStep / 2 + Truncate(oldY) - mGrid.y) / mRowStep;
    const int newColumn = NearestColumn(mX);
    const int newRow = NearestRow(mY);

    // The sign cuts a long drag to one cell: from column 1 towards column 4 gives 1. Each axis is
    // tested alone from the present cell, so when one is blocked the other can still be taken.
    int dc = Sign(newColumn - oldColumn);
    if (dc != 0 && mPuzzle->IsBlocked(*this, {mCell.x + dc, mCell.y, mCell.width, mCell.height})) dc = 0;
    int dr = Sign(newRow - oldRow);
    if (dr != 0 && mPuzzle->IsBlocked(*this, {mCell.x, mCell.y + dr, mCell.width, mCell.height})) dr = 0;
    // Never diagonally: the axis the pointer went further on, the columns on a tie.
    if (dc != 0 && dr != 0) {
        // 3 columns and 1 row keep the column step; 1 column and 2 rows keep the row step.
        if (std::abs(newColumn - oldColumn) < std::abs(newRow - oldRow))
            dc = 0;
        else
            dr = 0;
    }
    // The trial must end here, as the slide starts from this position and the kept drag is
    // measured from it.
    Move(static_cast<float>(Truncate(oldX)), static_cast<float>(Truncate(oldY)));

    if (dc == 0 && dr == 0) {
        // The pointer no longer asks for a possible step, so an older drag that still waits is
        // dropped too.
        mHasPendingDrag = false;
        return false;
    }
    if (mSliding || IsMoving()) {
        mHasPendingDrag = true;
        mPendingX = mX + static_cast<float>(x);
        mPendingY = mY + static_cast<float>(y);
        return false;
    }
    MoveToCell(mCell.x + dc, mCell.y + dr, true);
    return true;
}

void SlidingBlock::MouseUp(int x, int y) {
    DynamicWidget::MouseUp(x, y);
    // A drag that waits for the slide under way is still answered when it ends.
    if (!IsMoving()) MoveToCell(NearestColumn(mX), NearestRow(mY), true);
}

void SlidingBlock::MouseUp(int, int, int, int) {
    if (mMovable && !mIsOver) ShowHandCursor(false);
    if (mMovable && mButtonListener != nullptr) mButtonListener->ButtonDepress(mId);
    MarkDirty();
}
