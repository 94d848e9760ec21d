#pragma once

// The turning pieces of the minigame shown, for the route's "turn" step: each by the name the
// minigame gives it in its script's table of objects, with the quarters it stands turned from
// upright. Only the puzzles that turn pieces have any: the circuit board's tiles, by the names
// its script gives them, and the tile puzzle's, by their entities' names ("mg_tile_1_1").
// Main thread.

#include <string>
#include <vector>

class GameApp;
class Widget;

struct PieceTurn {
    bool mFound = false;
    int mQuarters = 0;         // 0 upright, 1 to 3 the quarters a piece stands turned
    bool mMoving = false;      // its turn still plays
    Widget* mWidget = nullptr; // what a click turns; not owned
};

// The piece of that name in the minigame shown; not found without one.
PieceTurn FindPieceTurn(const std::string& name);
// The names of the minigame's turning pieces, sorted.
std::vector<std::string> TurningPieceNames(GameApp* app);
// The minigame shown has been solved (its pause or its end runs): no turn counts any more.
bool TurningPuzzleSolved();
