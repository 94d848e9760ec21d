/*
 * Finds the turning pieces of the minigame shown afresh at each call, keeping nothing in between.
 * A tile puzzle, when shown, answers alone; the circuit board is asked only otherwise, and with
 * neither the result is empty. Both give their turns by tile index, so a name is first brought to
 * an index: computed for the one, looked up among the script's objects for the other.
 */
#include "tools/play-route/PieceTurns.h"

#include "base/Utilities.h"
#include "game/minigames/Circuitboard.h"
#include "game/minigames/TilePuzzle.h"
#include "game/scenes/CurrentMinigame.h"
#include "game/scenes/SceneItem.h"

#include <algorithm>

namespace {

// The circuit board in play, when that is the minigame shown.
Circuitboard* ShownCircuitboard() {
    auto* board = dynamic_cast<Circuitboard*>(GetCurrentMinigame());
    return board != nullptr && SceneItem::IsInLiveTree(board) ? board : nullptr;
}

// The tile puzzle in play, when that is the minigame shown.
TilePuzzle* ShownTilePuzzle() {
    auto* puzzle = dynamic_cast<TilePuzzle*>(GetCurrentMinigame());
    return puzzle != nullptr && SceneItem::IsInLiveTree(puzzle) ? puzzle : nullptr;
}

// A tile puzzle's tile takes the name of the entity it was made from, "mg_tile_<row>_<column>".
std::string TileName(int index) {
    // Tiles count along rows of four, from 0, while names count from 1: index 6 is row 6 / 4 + 1 =
    // 2, column 6 % 4 + 1 = 3, so "mg_tile_2_3".
    return FormatString("mg_tile_%d_%d", index / 4 + 1, index % 4 + 1);
}

} // namespace

PieceTurn FindPieceTurn(const std::string& name) {
    PieceTurn turn;
    if (TilePuzzle* puzzle = ShownTilePuzzle()) {
        for (int i = 0; i < TilePuzzle::kTiles; ++i) {
            AnimationWidget* tile = puzzle->GetTile(i);
            if (tile == nullptr || TileName(i) != name) continue;
            turn.mFound = true;
            turn.mQuarters = puzzle->GetTurn(i);
            turn.mMoving = tile->IsMoving();
            turn.mWidget = tile;
        }
        return turn;
    }
    Circuitboard* board = ShownCircuitboard();
    if (board == nullptr) return turn;
    const auto named = board->mObjects.find(name);
    if (named == board->mObjects.end()) return turn;
    for (int i = 0; i < Circuitboard::kTiles; ++i) {
        AnimationWidget* tile = board->GetTileWidget(i);
        // The table gives only a widget, so its index is found by comparing pointers; the null
        // test keeps an empty slot from matching a name that stands for no object.
        if (tile == nullptr || tile != named->second) continue;
        turn.mFound = true;
        turn.mQuarters = board->GetRotation(i);
        turn.mMoving = tile->IsMoving();
        turn.mWidget = tile;
        break;
    }
    return turn;
}

std::vector<std::string> TurningPieceNames(GameApp*) {
    std::vector<std::string> names;
    if (TilePuzzle* puzzle = ShownTilePuzzle()) {
        for (int i = 0; i < TilePuzzle::kTiles; ++i)
            if (puzzle->GetTile(i) != nullptr) names.push_back(TileName(i));
        return names;
    }
    Circuitboard* board = ShownCircuitboard();
    if (board == nullptr) return names;
    for (const auto& [name, object] : board->mObjects)
        for (int i = 0; i < Circuitboard::kTiles; ++i)
            if (object != nullptr && board->GetTileWidget(i) == object) {
                names.push_back(name);
                break;
            }
    // Sorted here so that the order does not hang on how the table of objects is walked.
    std::sort(names.begin(), names.end());
    return names;
}

bool TurningPuzzleSolved() {
    const Minigame* minigame = GetCurrentMinigame();
    return minigame != nullptr && (minigame->IsSolvePending() || minigame->GetState() == kMinigameComplete);
}
