#pragma once

// The loading bar's steps taken by the game's data readers. The application installs its
// step operation before the loading thread starts; until then a step does nothing.

using GameLoadingStepHook = void (*)();
void SetGameLoadingStepHook(GameLoadingStepHook hook);
// One step done (loading thread).
void StepGameLoadingProgress();
