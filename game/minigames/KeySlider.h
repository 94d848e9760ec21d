#pragma once

// The desk's key slider (type key "keyslider"): two-cell bars lie on a grid, each moving only
// along its own axis; a press on one half of a bar slides it that way up to the next bar or the
// grid's edge. The key bar (type 0) must be slid until its second cell stands in the winning
// column; it then fades, the keyhole plays "mg_keyslider_finish" with the mouse off, and that
// script's "keyslider_finished" is the solve. A reset button puts every bar back where the scene
// placed it.
//
// The first command gives "cols", "rows", the cells' origin "grid-x", "grid-y", their steps
// "grid-dx", "grid-dy", the winning column "win_pos" and the slide's "sound"; every further
// command, whatever its word, is a bar: its scene object and images "name", its "type" and
// "orientation". A bar's cells are taken from its scene position with cells of 40 pixels (at
// setup and on reset); slides and restored bars are placed by the grid's steps. The objects
// "mg_lock_reset" and "mg_lock_keyhole" place the reset button and the keyhole; without the one
// there is no button, without the other a win solves at once.
//
// The grid is bounds-checked: a cell outside reads as occupied and is never written. The saved
// words are four a bar (first column, first row, second column, second row); a vector whose bars
// do not all lie inside and along their axes counts as empty. Main thread only.

#include "engine/Assets.h"
#include "game/minigames/Minigame.h"

#include <string>
#include <vector>

class KeySliderPiece;

class KeySlider : public Minigame {
public:
    using ButtonListener::ButtonPress;

    // The size of a cell that Setup and the reset derive the bars' cells with.
    static constexpr int kCellSize = 40;
    static constexpr float kSlideSpeed = 4.0f;

    struct Bar {
        int startX = 0, startY = 0;
        int col1 = 0, row1 = 0, col2 = 0, row2 = 0;
        int type = 0, orientation = 0;
        WeakWidget<KeySliderPiece> widget;
    };

    explicit KeySlider(const MinigameSceneRecord& definition);

    void Setup() override;
    void SaveProgress() override;
    // Then the end of a slide: the win, or the knock.
    void Update() override;
    // The reset button.
    void ButtonPress(int id) override;
    void OnAnimationSignal(int id, const std::string& message) override;

    // Slides the bar of that record towards its lower or higher end; false when it cannot move
    // (another bar slides, or it already touches what stops it).
    bool SlidePiece(int index, bool towardLower, bool vertical);

    // The assets whose files lie under a path holding "mg_lock".
    static void CollectResources(const std::vector<ScriptCommand>& commands, size_t index, AssetTables& out);

    bool IsOccupied(int col, int row) const;
    const std::vector<Bar>& GetBars() const { return mBars; }
    int GetMovingBar() const { return mMoving; }
    ButtonWidget* GetResetButton() const { return mResetButton; }
    AnimationWidget* GetKeyhole() const { return mKeyhole.Get(); }

protected:
    virtual void PlaySound(const std::string& name);

private:
    void SetCell(int col, int row, bool occupied);
    // The bar's cells from its scene position, with 40-pixel cells.
    void CellsFromStart(size_t index);
    // Whether the words hold a bar per record, each inside and along its axis.
    bool IsRestorable() const;
    bool IsVertical(size_t index) const;

    int mCols = 0, mRows = 0;
    std::vector<unsigned char> mGrid; // column by column, rows bits each
    int mGridX = 0, mGridY = 0, mGridDx = 0, mGridDy = 0;
    int mWinPos = 0;
    std::string mSound;
    std::vector<Bar> mBars;
    int mMoving = -1;                     // the record of the sliding bar
    ButtonWidget* mResetButton = nullptr; // a child of the minigame, which owns it
    WeakWidget<AnimationWidget> mKeyhole;
};
