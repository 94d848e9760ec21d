#include "game/minigames/PuzzleCels.h"

#include "engine/Animator.h"
#include "engine/Script.h"

#include <string>

namespace {

using namespace PuzzleCels;

// The attribute as written; a variable the minigame might set is not known before it runs.
std::string Raw(const ScriptCommand& command, const char* attribute) {
    const auto found = command.mAttributes.find(attribute);
    return found == command.mAttributes.end() ? std::string() : found->second;
}

constexpr PuzzleCel kAll[] = {kCircuitGlows, kCircuitLamp, kLight,      kMarble,       kNetworkNode,
                              kRune,         kOrb,         kBucketGlow, kBucketNumbers};

} // namespace

// As the puzzles read them: Circuitboard's lamp "type", RunePuzzle's "correct" and
// BucketPuzzle's "capacity".
bool PuzzleCels::IsEndLamp(const ScriptCommand& command) {
    return Raw(command, "type") != "start";
}

bool PuzzleCels::IsCorrectRune(const ScriptCommand& command) {
    const std::string correct = Raw(command, "correct");
    return !correct.empty() && IsTrueValue(correct, {});
}

bool PuzzleCels::IsBuiltBucket(const ScriptCommand& command) {
    return ReadScriptInt(Raw(command, "capacity")) >= 1;
}

std::span<const PuzzleCel> GetPuzzleCels() {
    return kAll;
}
