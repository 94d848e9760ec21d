#pragma once

// A sliding-block puzzle (type key "block-puzzle"): blocks dragged cell by cell on a grid,
// never over each other nor off the grid. The orbs among them carry a colour and must come to
// rest on the hidden goal of their colour; when a release leaves every orb on its goal the
// doors open (each door object's picture runs its animation), the blocks freeze, and the
// minigame completes once the entity named by "done" is "done" in the universe (the opened
// door's own interaction sets it). A "Reset" button puts every block back on its start cell.
//
// The first command's "grid-x", "grid-y", "cols" and "rows" place the grid; "grid-dy" is the
// width of a column and "grid-dx" the height of a row (the names are crossed, as the data has
// them). Then "image" (a plain picture), "door" ("animation"), "block", "orb" ("color"), "goal"
// ("color") and any other word (a hidden fixed obstacle), each naming its scene object.
//
// The saved board: solved (0 or 1), then the column and row of each block in script order.
// Main thread only.

#include "game/minigames/Minigame.h"
#include "graphics/Rect.h"

#include <string>
#include <utility>
#include <vector>

class ButtonWidget;
class SlidingBlock;

class BlockPuzzle : public Minigame {
public:
    using Minigame::ButtonDepress;
    using Minigame::ButtonPress;

    explicit BlockPuzzle(const MinigameSceneRecord& definition);

    // After the base's: a "done" entity that has become "done" completes the solved puzzle.
    void RefreshState() override;
    // A skip opens the doors first; the minigame then completes once "done" is reached.
    void FinishMinigame() override;
    void Setup() override;
    void SaveProgress() override;
    // Until solved.
    bool IsSkippable() override;
    void ButtonPress(int id) override;
    void ButtonDepress(int id) override;

    // The block would lie on that cell: another block there, or a cell off the grid.
    bool IsBlocked(const SlidingBlock& block, const Rect& cell) const;
    // On a goal of its colour, covering the goal's cells exactly; shows it in its picture.
    bool IsOrbOnGoal(SlidingBlock& orb);
    // Every orb on its goal (true without orbs); every orb's picture follows.
    bool AllOrbsOnGoals();
    // Every block back on its start cell at once.
    void Reset();
    // Opens the doors, freezes the blocks; once.
    void Solve();

    bool IsSolved() const { return mSolved; }
    int GetColumns() const { return mColumns; }
    int GetRows() const { return mRows; }
    const Rect& GetGrid() const { return mGrid; }
    // Null for a block that has gone.
    SlidingBlock* GetBlock(size_t index) const;
    size_t GetBlockCount() const { return mBlocks.size(); }
    ButtonWidget* GetResetButton() const;

    // The slide and gate sounds.
    static void CollectResources(const std::vector<ScriptCommand>& commands, size_t index, AssetTables& out);

private:
    struct Door {
        std::string animation;
        WeakWidget<AnimationWidget> picture;
    };

    void RestoreProgress();
    bool IsDoneInUniverse();

    std::vector<WeakWidget<SlidingBlock>> mBlocks; // the widgets are the puzzle's children
    std::vector<WeakWidget<SlidingBlock>> mGoals;
    std::vector<size_t> mOrbs; // indices into mBlocks
    std::vector<Door> mDoors;
    Rect mGrid;
    int mColumnStep = 0;
    int mRowStep = 0;
    int mColumns = 0;
    int mRows = 0;
    int mResetButtonId = 0;                       // the button is a child of the puzzle, looked up by its id
    std::vector<std::pair<int, int>> mStartCells; // per block
    std::string mDone;
    bool mSolved = false;
};
