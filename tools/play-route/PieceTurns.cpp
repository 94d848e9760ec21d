#include "tools/play-route/PieceTurns.h"

#include "game/minigames/Circuitboard.h"
#include "game/scenes/CurrentMinigame.h"
#include "game/scenes/SceneItem.h"

#include <algorithm>

namespace {

// The circuit board in play, when that is the minigame shown.
Circuitboard* ShownCircuitboard() {
    auto* board = dynamic_cast<Circuitboard*>(GetCurrentMinigame());
    return board != nullptr && SceneItem::IsInLiveTree(board) ? board : nullptr;
}

} // namespace

PieceTurn FindPieceTurn(const std::string& name) {
    PieceTurn turn;
    Circuitboard* board = ShownCircuitboard();
    if (board == nullptr) return turn;
    const auto named = board->mObjects.find(name);
    if (named == board->mObjects.end()) return turn;
    for (int i = 0; i < Circuitboard::kTiles; ++i) {
        AnimationWidget* tile = board->GetTileWidget(i);
        if (tile == nullptr || tile != named->second) continue;
        turn.mFound = true;
        turn.mQuarters = board->GetRotation(i);
        turn.mMoving = tile->IsMoving();
        break;
    }
    return turn;
}

std::vector<std::string> TurningPieceNames(GameApp*) {
    std::vector<std::string> names;
    Circuitboard* board = ShownCircuitboard();
    if (board == nullptr) return names;
    for (const auto& [name, object] : board->mObjects)
        for (int i = 0; i < Circuitboard::kTiles; ++i)
            if (object != nullptr && board->GetTileWidget(i) == object) {
                names.push_back(name);
                break;
            }
    std::sort(names.begin(), names.end());
    return names;
}

bool TurningPuzzleSolved() {
    const Minigame* minigame = GetCurrentMinigame();
    return minigame != nullptr && (minigame->IsSolvePending() || minigame->GetState() == kMinigameComplete);
}
