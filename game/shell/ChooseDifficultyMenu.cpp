/*
 * Keeps two check boxes acting as one choice and writes that choice straight to the current
 * profile. The constructor settles a default and runs the script, whose "checkbox" words come back
 * through HandleScriptCommand to build the boxes; later clicks arrive in CheckboxChecked, and
 * "close" either enters the game or only removes the menu.
 */
#include "game/shell/ChooseDifficultyMenu.h"

#include "engine/Assets.h"
#include "framework/Checkbox.h"
#include "game/shell/MyBoard.h"
#include "game/shell/PlayerState.h"
#include "graphics/Image.h"

namespace {

void SetDifficulty(int difficulty) {
    if (gCurrentPlayerState) gCurrentPlayerState->mExpert = difficulty;
}

int Difficulty() {
    return gCurrentPlayerState ? gCurrentPlayerState->mExpert : -1;
}

} // namespace

ChooseDifficultyMenu::ChooseDifficultyMenu(bool forNewGame)
    : PopupMenu(GetImageByName("Dialog")), mForNewGame(forNewGame) {
    // A negative value means no choice yet. It becomes 0 before the script runs, so the boxes are
    // built from a settled value: casual checked, expert clear.
    if (Difficulty() < 0) SetDifficulty(0);
    RunScriptNamed("choose_difficulty_menu");
}

int ChooseDifficultyMenu::HandleScriptCommand(const ScriptCommand& command) {
    if (command.mWord != "checkbox") return 0;
    AddCheckbox(GetAttribute("mode") == "expert");
    return 2;
}

void ChooseDifficultyMenu::AddCheckbox(bool expert) {
    Image* unchecked = GetImageByName("Checkbox");
    auto* box = new Checkbox(unchecked, GetImageByName("Checkbox_hover"), GetImageByName("Checkbox_checked"),
                             GetImageByName("Checkbox_Checked_hover"), this);
    box->Resize(static_cast<float>(GetAttributeInt("x")), static_cast<float>(GetAttributeInt("y")),
                unchecked ? unchecked->mWidth : 0, unchecked ? unchecked->mHeight : 0);
    // Exactly one box of the pair starts checked, since the two tests are opposites: 1 checks
    // expert, and anything else checks casual, even the -1 read without a profile.
    box->mChecked = expert ? Difficulty() == 1 : Difficulty() != 1;
    (expert ? mExpertBox : mCasualBox) = box;
    AddWidget(box);
}

// Unchecking a box selects the other one, so a choice always remains: clearing expert checks
// casual and stores 0. Either box may be missing if the script did not place it.
void ChooseDifficultyMenu::CheckboxChecked(int id, bool checked) {
    if (mExpertBox && id == mExpertBox->mId) {
        if (mCasualBox) mCasualBox->mChecked = !checked;
        SetDifficulty(checked ? 1 : 0);
    } else if (mCasualBox && id == mCasualBox->mId) {
        if (mExpertBox) mExpertBox->mChecked = !checked;
        SetDifficulty(checked ? 0 : 1);
    }
    MarkDirty();
}

void ChooseDifficultyMenu::HandleButtonAction(const std::string& action, const std::string&, int) {
    if (action != "close") return;
    // For a new game every menu goes and the game begins; without a host to begin it in, only
    // the chooser goes.
    MyBoard* board = mForNewGame ? GetMyBoard() : nullptr;
    // After a successful EnterGame nothing more is done here, because this menu goes with the
    // others.
    if (board && board->EnterGame(true)) return;
    Remove();
}
