/*
 * Gathers the header's script constants in one static table and hands it out as a span; a constant
 * added there must be added to kAll as well.
 */
#include "game/minigames/PuzzleScripts.h"

namespace {

using namespace PuzzleScripts;

constexpr PuzzleScript kAll[] = {
    kBucketFill,    kCircuitTileRotate, kDialScroll, kTileRotate, kKeySliderFinish,
    kSpinnerRotate, kRingRotate,        kDoorOpen,   kDoorClose,  kCodeError,
    kCodeComplete,  kMapSolved,         kNodeReset,  kNoteOn,     kNeedleMove,
    kCrossfade};

} // namespace

std::span<const PuzzleScript> GetPuzzleScripts() {
    return kAll;
}
