#include "game/shell/GameLoadingSteps.h"

#include "engine/Parser.h"

#include <atomic>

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
        reader.mAbort = true;
    }
    return true;
}
