#include "game/shell/GameLoadingSteps.h"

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
