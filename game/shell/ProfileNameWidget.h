#pragma once

// One row of the player select: a button showing the name of its profile slot, or "no_profile"
// for an empty slot. The selected row looks pressed; an empty selected row takes the keyboard
// and is named in place (the "enter_name" prompt until a letter comes), under the rule of
// IsAllowedNameChar. Its presses go to the player select. Main thread only.

#include "framework/ButtonWidget.h"

#include <string>

class PlayerSelectMenu;

class ProfileNameWidget : public ButtonWidget {
public:
    // Centred on x, its top at y.
    ProfileNameWidget(int x, int y, const std::string& name, PlayerSelectMenu* owner);

    void KeyChar(char c) override;
    // A row leaves only with its menu: removing it ends the naming instead.
    void Remove() override;

    // Pressed look; an empty row shows the prompt.
    void BeginEdit();
    // The plain look again; an empty row shows "no_profile".
    void EndEdit();
    // The row's profile is gone: empty, and the naming ends.
    void SetClearedAndClose();

    bool mEmpty;
    PlayerSelectMenu* mOwner; // not owned: the menu owns the row
};
