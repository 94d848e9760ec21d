#pragma once

// The question before a profile is deleted in the player select: the localized "delete_title"
// and "delete_text" (whose one "%s" is the profile's name), "delete_confirm" and
// "delete_cancel". Confirming deletes the player select's selected profile, when that menu is
// still there, and closes. Main thread only.

#include "engine/ConfirmMenu.h"
#include "game/scenes/WeakWidget.h"

#include <string>

class PlayerSelectMenu;

class ConfirmDeleteMenu : public ConfirmMenu {
public:
    ConfirmDeleteMenu(const std::string& profileName, PlayerSelectMenu* owner);

    void Confirm() override;

    WeakWidget<PlayerSelectMenu> mOwnerMenu;
};
