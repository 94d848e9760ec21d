/*
 * Passes each loading step to the installed hook, held in an atomic, or drops it.
 */
#include "engine/LoadingStep.h"

#include <atomic>

namespace {

std::atomic<LoadingStepHook> gLoadingStep{nullptr};

} // namespace

void SetLoadingStepHook(LoadingStepHook hook) {
    gLoadingStep.store(hook);
}

void StepLoadingProgress() {
    if (LoadingStepHook hook = gLoadingStep.load()) hook();
}
