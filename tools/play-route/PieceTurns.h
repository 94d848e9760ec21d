#pragma once

// The turning pieces of the minigame shown, for the route's "turn" step: each by the name the
// minigame gives it in its script's table of objects, with the quarters it stands turned from
// upright. Only the puzzles that turn pieces and name them have any (the circuit board's
// tiles). Main thread.

#include <string>
#include <vector>

class GameApp;

struct PieceTurn {
    bool mFound = false;
    int mQuarters = 0;    // 0 upright, 1 to 3 the quarters a piece stands turned
    bool mMoving = false; // its turn still plays
};

// The piece of that name in the minigame shown; not found without one.
PieceTurn FindPieceTurn(const std::string& name);
// The names of the minigame's turning pieces, sorted.
std::vector<std::string> TurningPieceNames(GameApp* app);
// The minigame shown has been solved (its pause or its end runs): no turn counts any more.
bool TurningPuzzleSolved();
