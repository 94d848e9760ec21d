#pragma once

// The player select: the eight profile slots of "profiles.xml" as rows (ProfileNameWidget)
// under the script "player_select". A click on an empty row names a new profile there (Enter
// or its OK button commits), a click on a named row makes it the player; delete asks first
// (ConfirmDeleteMenu). Back returns to the main menu and shows only while a profile is
// selected, so the player leaves with one. Main thread only.

#include "framework/EditListener.h"
#include "game/shell/AmbientSceneMenu.h"

#include <array>

class ButtonWidget;
class ProfileNameWidget;

class PlayerSelectMenu : public AmbientSceneMenu, public EditListener {
public:
    static constexpr int kRows = 8;

    PlayerSelectMenu();

    // The menu's own, then its buttons and rows (once), the selected row pressed.
    void AddedToManager(WidgetManager* manager) override;
    void ButtonDepress(int id) override;

    // The slot of the selected row takes its name and becomes the profile, or, for an empty
    // row or none, no profile is selected (an empty row's slot loses its profile).
    void ApplySelection();
    // The selected row's naming ends, its name applied; a row left empty is no longer selected.
    void CommitName();
    // The selected row's profile is deleted and nothing is selected.
    void DeleteSelected();

    int mSelectedRow = -1;               // 0..7, -1 for none
    ButtonWidget* mBackButton = nullptr; // children; null when the application made none
    ButtonWidget* mDeleteButton = nullptr;
    std::array<ProfileNameWidget*, kRows> mRows{}; // children
    std::array<ButtonWidget*, kRows> mOkButtons{};

private:
    void SelectRow(int row);
    void ShowProfileButtons(bool show);

    bool mBuilt = false;
};
