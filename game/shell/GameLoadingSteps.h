#pragma once

// The loading bar's steps taken by the game's data readers. The application installs its
// step operation before the loading thread starts; until then a step does nothing.

#include <string>

class Parser;

using GameLoadingStepHook = void (*)();
void SetGameLoadingStepHook(GameLoadingStepHook hook);
// One step done (loading thread).
void StepGameLoadingProgress();

// Count-only reading of "scenes.xml", "hiddenobject.xml" and "minigames.xml", for the bar's
// length: the root "scenes" element's "count" goes to count and the parse stops; no other
// element is read. True when the reader is counting (the element is then dealt with).
bool CountOnlyElement(Parser& reader, bool countOnly, const std::string& element, int* count);

// The steps the game's data adds to the loading bar: the three files' counts (count-only
// readers of "scenes.xml", "hiddenobject.xml" and "minigames.xml", in this order) and 4, kept
// within an int whatever the files say. The counts themselves go to counts when given.
int CountGameLoadSteps(int counts[3] = nullptr);
