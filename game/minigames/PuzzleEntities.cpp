/*
 * Puts the header's entity constants and the label words into static tables and hands them out as
 * spans; a new constant in the header reaches callers only once it is added to kAll.
 */
#include "game/minigames/PuzzleEntities.h"

namespace {

using namespace PuzzleEntities;

constexpr PuzzleEntity kAll[] = {kCellarKeyhole, kCellarKey, kLockReset, kLockKeyhole};

constexpr PuzzleLabelWord kLabelWords[] = {{"note-puzzle", "note"}, {"marble-puzzle", "ring"}};

} // namespace

std::span<const PuzzleEntity> GetPuzzleEntities() {
    return kAll;
}

std::span<const PuzzleLabelWord> GetPuzzleLabelWords() {
    return kLabelWords;
}
