#pragma once

// The question before a minigame is skipped, asked by the HUD's skip button: the localized
// "skip_title" and "skip_text", "skip_confirm" and "skip_cancel". Confirming records the
// current minigame's name in the universe's skipped list and finishes the minigame, then
// closes; without a current minigame (it went while the question was up) it only closes.
// Main thread only.

#include "engine/ConfirmMenu.h"

class ConfirmSkipMenu : public ConfirmMenu {
public:
    ConfirmSkipMenu();

    void Confirm() override;
};
