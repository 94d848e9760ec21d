#include "game/shell/ConfirmDeleteMenu.h"

#include "base/Utilities.h"
#include "engine/Localization.h"
#include "game/shell/GameTexts.h"
#include "game/shell/PlayerSelectMenu.h"

// The text is data: it is formatted only as far as it asks for the one name given. The dialog
// is a plain pop-up over the player select, which stays in view behind it.
ConfirmDeleteMenu::ConfirmDeleteMenu(const std::string& profileName, PlayerSelectMenu* owner)
    : ConfirmMenu(GetLocalizedString(GameTexts::kDeleteTitle.mKey),
                  FormatChecked(GetLocalizedString(GameTexts::kDeleteText.mKey), {profileName}),
                  "delete_confirm", "delete_cancel", nullptr) {
    mOwnerMenu.Set(owner);
}

void ConfirmDeleteMenu::Confirm() {
    PlayerSelectMenu* owner = mOwnerMenu.Get();
    if (owner && owner->mParent && !owner->mRemoveRequested) owner->DeleteSelected();
    ConfirmMenu::Confirm();
}
