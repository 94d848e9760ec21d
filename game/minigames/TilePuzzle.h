#pragma once

// The tile puzzle (type key "tile-puzzle"): a picture cut into sixteen square tiles, the scene
// objects "mg_tile_<m>_<n>" (m the row, n the column, 1 to 4), each turned by a multiple of a
// quarter. A click turns a tile by a quarter against the pressed button (a left click turns it
// back by one quarter); the puzzle is solved once every tile stands upright and none is still
// turning. The turns are the progress words themselves, one per tile in row order (0 upright,
// 3 three quarters), so the board needs no save of its own. A new board is dealt with four
// tiles at each turn, shuffled by the game's shuffle generator, so it never starts solved. Main
// thread only.

#include "game/minigames/Minigame.h"
#include "game/minigames/PuzzleScripts.h"
#include "game/scenes/WeakWidget.h"

#include <array>

class TilePuzzle : public Minigame {
public:
    static constexpr int kTiles = 16;
    static constexpr const char* kRotateScript = PuzzleScripts::kTileRotate.mScript;

    explicit TilePuzzle(const MinigameSceneRecord& definition);

    void Setup() override;
    using Minigame::ButtonPress;
    void ButtonPress(int id) override;
    void OnAnimationSignal(int id, const std::string& message) override;

    // The turn script's assets.
    static void CollectResources(const std::vector<ScriptCommand>& commands, size_t index, AssetTables& out);

    // The tile's widget; null for a tile whose entity is missing.
    AnimationWidget* GetTile(int index) const;
    // The tile's turn in quarters, 0 to 3.
    int GetTurn(int index) const;

private:
    bool IsSolved() const;

    std::array<WeakWidget<AnimationWidget>, kTiles> mTiles;
};
