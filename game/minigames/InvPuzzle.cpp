/*
 * Turns the start of the minigame straight into its solve.
 */
#include "game/minigames/InvPuzzle.h"

InvPuzzle::InvPuzzle(const MinigameSceneRecord& definition) : Minigame(definition) {}

void InvPuzzle::Setup() {
    OnSolved();
}

bool InvPuzzle::IsSkippable() {
    return false;
}
