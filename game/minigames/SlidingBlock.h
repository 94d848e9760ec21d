#pragma once

// One block of the block puzzle: a picture on the puzzle's grid that covers one cell or more
// (its size in whole cells, at least one), dragged by the mouse one cell at a time. A move of
// the held pointer steps the block one cell towards it along the axis the pointer has gone
// further on (across the columns on a tie), never diagonally and never onto another block or off
// the grid; the block moves only as the pointer does. Each step is a short slide, and the last
// move that comes while the block slides waits for the slide to end, even past the release. A
// release puts the block back square on its cell. Orbs carry a colour and show frame 1
// of their picture while they lie on their goal. The puzzle, its parent, is told of presses and
// releases as the block's button listener. Main thread only.

#include "engine/DynamicWidget.h"
#include "graphics/Rect.h"

#include <string>

class BlockPuzzle;

class SlidingBlock : public DynamicWidget {
public:
    using Widget::MouseUp;

    static constexpr float kSlideSpeed = 20.0f;
    static constexpr int kSlideSoundGuard = 30; // updates between two slide sounds

    // At (x, y) of the puzzle, on the grid (pixels) with those steps (each at least 1).
    SlidingBlock(int x, int y, Image* image, BlockPuzzle* puzzle, const Rect& grid, int columnStep,
                 int rowStep);

    void UpdateSmoothSelf(float step) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDownCount(int x, int y, int clickCount) override;
    // The release: back square on the cell, then the puzzle hears of it.
    void MouseUp(int x, int y) override;
    void MouseUp(int x, int y, int button, int clicks) override;
    void MouseDrag(int x, int y) override;

    // Stores the cell and goes there, sliding or at once; an orb checks its goal.
    void MoveToCell(int column, int row, bool animate);
    // Frame 1 on the goal, frame 0 off it, where the picture has that frame.
    void SetOnGoal(bool onGoal);
    // Any motion ends where it is, and a waiting drag is forgotten (a jump follows).
    void StopSliding();
    // The cell nearest to a position of the block.
    int NearestColumn(float x) const;
    int NearestRow(float y) const;

    const Rect& GetCell() const { return mCell; }
    bool IsSliding() const { return mSliding; }

    Rect mCell;          // column, row, width and height in cells
    std::string mColour; // empty for plain blocks, obstacles and colourless goals
    bool mMovable = false;

private:
    // One cell towards the drag point (x, y), local to the block; true when a slide began.
    bool DragTo(int x, int y);

    BlockPuzzle* mPuzzle; // the owner, the block's parent
    Rect mGrid;
    int mColumnStep;
    int mRowStep;
    // The pixel offset of the picture from its cell's corner.
    int mOffsetX = 0;
    int mOffsetY = 0;
    int mDragLeft = 0;
    int mDragTop = 0;
    int mDragWidth = 0;
    int mDragHeight = 0;
    bool mSliding = false;
    // A drag that came during a slide, in the puzzle's coordinates, so that it still means the
    // pointer's place once the block has moved.
    bool mHasPendingDrag = false;
    float mPendingX = 0.0f;
    float mPendingY = 0.0f;
    int mGrabX = 0;
    int mGrabY = 0;
};
