/*
 * Gathers the fixed-key texts in one constant array, viewed without copying; a text added to the
 * header must be listed here too.
 */
#include "game/shell/GameTexts.h"

namespace {

using namespace GameTexts;

constexpr GameText kAll[] = {kDeleteTitle, kDeleteText, kSkipTitle, kSkipText,  kElapsedTime,
                             kEnterName,   kNoProfile,  kObjective, kInventory, kGenericMinigameHint};

} // namespace

std::span<const GameText> GetGameTexts() {
    return kAll;
}
