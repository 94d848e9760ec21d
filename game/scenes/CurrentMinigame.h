#pragma once

// The current minigame: the one puzzle that is playing, whose entities' actions refresh it and
// whose triggers and objects action scripts switch. The minigame sets itself when it joins the
// widget tree and clears itself when it leaves (only while it is still the one named); none
// until the minigames exist. Main thread only.

class GenericScene;

// Not owned.
void SetCurrentMinigame(GenericScene* minigame);
// Null while no minigame is current.
GenericScene* GetCurrentMinigame();
