#pragma once

// The difficulty chooser: a pop-up on the "Dialog" panel whose script "choose_difficulty_menu"
// places two check boxes (the word "checkbox", "mode" "expert" or casual), which act as a pair
// and set the profile's difficulty at once. A profile that never chose gets casual as soon as
// the chooser opens. Its "close" closes it; opened for a new game (by "play"), it closes every
// menu and enters the game instead. Main thread only.

#include "engine/PopupMenu.h"
#include "framework/CheckboxListener.h"

class Checkbox;

class ChooseDifficultyMenu : public PopupMenu, public CheckboxListener {
public:
    explicit ChooseDifficultyMenu(bool forNewGame);

    int HandleScriptCommand(const ScriptCommand& command) override;
    void HandleButtonAction(const std::string& action, const std::string& parameter, int object) override;
    void CheckboxChecked(int id, bool checked) override;

    Checkbox* mCasualBox = nullptr; // children
    Checkbox* mExpertBox = nullptr;
    bool mForNewGame;

private:
    void AddCheckbox(bool expert);
};
