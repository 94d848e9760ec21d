#pragma once

// The loading bar's one seam: the loading thread reads assets, fonts and the script library
// entry by entry and reports each entry here; the engine application installs the step that
// advances its title screen's bar. Until one is installed the steps go nowhere.
//
// The step is installed on the main thread before the loading thread starts and called from
// whichever thread reads the tables.

using LoadingStepHook = void (*)();
void SetLoadingStepHook(LoadingStepHook hook);

// One entry read.
void StepLoadingProgress();
