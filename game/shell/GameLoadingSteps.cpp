/*
 * Works out how many steps the game's data adds to the loading bar and forwards each finished step
 * to an installed hook. The hook is atomic because one thread sets it and another calls it.
 */
#include "game/shell/GameLoadingSteps.h"

#include "engine/Parser.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/MinigameStats.h"
#include "game/shell/SceneStats.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>

namespace {
// Installed on the main thread, called from the loading thread.
std::atomic<GameLoadingStepHook> gStepHook{nullptr};
} // namespace

void SetGameLoadingStepHook(GameLoadingStepHook hook) {
    gStepHook.store(hook);
}

void StepGameLoadingProgress() {
    if (GameLoadingStepHook hook = gStepHook.load()) hook();
}

bool CountOnlyElement(Parser& reader, bool countOnly, const std::string& element, int* count) {
    if (!countOnly) return false;
    if (element == "scenes") {
        *count = reader.GetAttributeInt("count");
        // Only the root's count is wanted, so the rest of the file need not be parsed.
        reader.mAbort = true;
    }
    return true;
}

int CountGameLoadSteps(int counts[3]) {
    const int scenes = SceneStats(true).mCount;
    const int pictures = HiddenObjectStats(true).mCount;
    const int minigames = MinigameStats(true).mCount;
    if (counts) {
        counts[0] = scenes;
        counts[1] = pictures;
        counts[2] = minigames;
    }
    // Summed in 64 bits so that large counts cannot overflow before the clamp: 10, 20 and 5 give
    // 39, while INT_MAX scenes with no others give INT_MAX.
    const int64_t total = int64_t{scenes} + pictures + minigames + 4;
    return static_cast<int>(std::clamp<int64_t>(total, INT_MIN, INT_MAX));
}
