#pragma once

// A grid of lights (type key "light-puzzle"), some on at the start: a click switches a light
// and its four orthogonal neighbours, and the puzzle is solved when every light is off. A reset
// button brings the starting pattern back.
//
// The first command names the template scene object ("light": its image is every light's,
// frame 0 on and frame 1 off, its picture's place the grid's origin), the grid ("cols",
// "rows"; "grid-dy" is the column step in x and "grid-dx" the row step in y) and the object
// that places the reset button ("reset", optional). Each further "light" command names an
// object whose picture's centre marks a cell that is on at the start. The cells are named to
// the minigame's script as "light_<row>_<col>" (from 1) and the button as "reset", so a route
// can click them. Saved: one word per cell, 1 on. Main thread only.

#include "game/minigames/Minigame.h"

#include <vector>

class ButtonWidget;

class LightPuzzle : public Minigame {
public:
    // Grids larger than this on a side are cut to it: no minigame shows more.
    static constexpr int kMaxSide = 32;

    explicit LightPuzzle(const MinigameSceneRecord& definition);

    void Setup() override;
    void SaveProgress() override;
    void ButtonPress(int id) override;
    void OnWidgetRemoved(int id) override;

    // Every asset whose file lies under "mg_iron_gate".
    static void CollectResources(const std::vector<ScriptCommand>& commands, size_t index, AssetTables& out);

    // Switches the cell and its neighbours inside the grid; solved when all are off.
    void Toggle(int index);
    // The starting pattern again; no solved test.
    void Reset();
    void SetCell(int index, bool on);

    int GetRows() const { return mRows; }
    int GetCols() const { return mCols; }
    int CellCount() const { return static_cast<int>(mCells.size()); }
    bool IsOn(int index) const { return mCells[static_cast<size_t>(index)].mOn; }
    DynamicWidget* GetCellWidget(int index) const { return mCells[static_cast<size_t>(index)].mWidget.Get(); }
    ButtonWidget* GetResetButton() const { return mResetButton; }

private:
    struct Cell {
        bool mOn = false;
        bool mStart = false;
        WeakWidget<DynamicWidget> mWidget;
    };

    int mRows = 0;
    int mCols = 0;
    std::vector<Cell> mCells;             // row-major
    ButtonWidget* mResetButton = nullptr; // a child of the minigame, forgotten when it goes
};
