/*
 * Asks whether to skip, and on confirmation looks up the minigame current at that moment rather
 * than one remembered from when the question opened.
 */
#include "game/shell/ConfirmSkipMenu.h"

#include "engine/Localization.h"
#include "game/scenes/CurrentMinigame.h"
#include "game/shell/GameTexts.h"
#include "game/shell/Universe.h"

ConfirmSkipMenu::ConfirmSkipMenu()
    : ConfirmMenu(GetLocalizedString(GameTexts::kSkipTitle.mKey),
                  GetLocalizedString(GameTexts::kSkipText.mKey), "skip_confirm", "skip_cancel", nullptr) {}

void ConfirmSkipMenu::Confirm() {
    if (Minigame* minigame = GetCurrentMinigame()) {
        // Recorded before FinishMinigame, while the minigame can still be asked for its name.
        if (gCurrentUniverse != nullptr) gCurrentUniverse->mSkipped.push_back(minigame->GetName());
        minigame->FinishMinigame();
    }
    ConfirmMenu::Confirm();
}
