#pragma once

// What the in-game host and the action overlays ask of the current minigame beyond its
// entities (CurrentMinigame): its type word, whether it is complete, and finishing it at once
// for a debug code. The minigame base installs this; until then the stand-in knows no type,
// counts no minigame as complete and writes one line to the debug log when asked to finish
// one. Main thread only.

#include <string>

class GenericScene;

class MinigameControl {
public:
    virtual ~MinigameControl() = default;
    // The type word of the minigame's record ("inv-puzzle", "dial-puzzle", ...).
    virtual std::string GetType(GenericScene& minigame) = 0;
    // Its state is complete.
    virtual bool IsComplete(GenericScene& minigame) = 0;
    // Finishes it now, as solved, without recording a skip.
    virtual void Finish(GenericScene& minigame) = 0;
};

// Null puts the stand-in back. Not owned.
void SetMinigameControl(MinigameControl* control);
// The installed control, else the stand-in: never null.
MinigameControl* GetMinigameControl();
