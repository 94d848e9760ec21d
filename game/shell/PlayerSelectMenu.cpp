/*
 * Keeps eight on-screen rows and the global profile table in step, with mSelectedRow naming the
 * row in hand. Clicks arrive in ButtonDepress, which passes a row to SelectRow and an OK button to
 * CommitName; both go through ApplySelection, the one place here that writes names and the
 * selection through ProfileManager. The rows and buttons exist only once AddedToManager has built
 * them, so CommitName, ApplySelection and DeleteSelected do nothing before that.
 */
#include "game/shell/PlayerSelectMenu.h"

#include "engine/GameApp.h"
#include "framework/ButtonWidget.h"
#include "framework/WidgetManager.h"
#include "game/shell/ConfirmDeleteMenu.h"
#include "game/shell/MainMenu.h"
#include "game/shell/MyBoard.h"
#include "game/shell/ProfileManager.h"
#include "game/shell/ProfileNameWidget.h"

namespace {

constexpr int kButtonsY = 510;
constexpr int kButtonsDx = 90; // the back and delete buttons from the centre
constexpr float kButtonsGap = 20.0f;
constexpr int kFirstRowY = 140;
constexpr int kRowDy = 42;
constexpr int kOkGap = 46; // from the rows' right edge to the OK buttons' centre

std::string SlotName(int index) {
    const auto& slots = gProfileTable.mSlots;
    // An index outside the table gives the empty string, the same as a free slot, so a shorter
    // table still fills all the rows.
    return index >= 0 && static_cast<size_t>(index) < slots.size() ? slots[static_cast<size_t>(index)].mName
                                                                   : std::string();
}

// Buttons wider than their distance would overlap: they move apart, each by the same amount,
// to stand a small gap from each other around the same centre.
void SpreadApart(Widget* left, Widget* right) {
    if (!left || !right) return;
    // With the left button at 500 and 160 wide and the right one at 640, the overlap is 500 + 160
    // + 20 - 640 = 40; each moves 20, to 480 and 660, which leaves the gap of 20.
    const float overlap = left->mX + static_cast<float>(left->mWidth) + kButtonsGap - right->mX;
    if (overlap <= 0.0f) return;
    left->Move(left->mX - overlap / 2.0f, left->mY);
    right->Move(right->mX + overlap / 2.0f, right->mY);
}

void ShowIfThere(Widget* widget, bool visible) {
    if (widget) widget->SetVisible(visible);
}

} // namespace

PlayerSelectMenu::PlayerSelectMenu() : AmbientSceneMenu("player_select") {
    // A selection naming an empty slot (a damaged file) selects no row: the row could
    // neither be typed into nor clicked again.
    const int selected = gProfileTable.mSelected;
    mSelectedRow = selected >= 0 && selected < kRows && !SlotName(selected).empty() ? selected : -1;
}

void PlayerSelectMenu::AddedToManager(WidgetManager* manager) {
    AmbientSceneMenu::AddedToManager(manager);
    // Joining a manager again must not make a second set of children, and a menu already due for
    // removal gets none.
    if (mBuilt || !mManager || mRemoveRequested) return;
    mBuilt = true;
    const int width = mWidth > 0 ? mWidth : gKivoApp ? gKivoApp->mWidth : 1280;
    mDeleteButton = AddAppButton(width / 2 + kButtonsDx, kButtonsY, "player_select_delete");
    mBackButton = AddAppButton(width / 2 - kButtonsDx, kButtonsY, "player_select_cancel");
    SpreadApart(mBackButton, mDeleteButton);
    for (int i = 0; i < kRows; ++i) {
        const int y = kFirstRowY + kRowDy * i;
        auto* row = new ProfileNameWidget(width / 2, y, SlotName(i), this);
        mRows[static_cast<size_t>(i)] = row;
        AddWidget(row);
        ButtonWidget* ok =
            AddButton((row->mWidth + width) / 2 + kOkGap, y, "ProfileButtonOk", "player_select_ok", true);
        ok->SetVisible(false);
        mOkButtons[static_cast<size_t>(i)] = ok;
    }
    if (mSelectedRow >= 0) mRows[static_cast<size_t>(mSelectedRow)]->BeginEdit();
    ApplySelection();
}

void PlayerSelectMenu::ButtonDepress(int id) {
    AmbientSceneMenu::ButtonDepress(id);
    if (mBackButton && id == mBackButton->mId) {
        if (MyBoard* board = GetMyBoard())
            board->OpenMainMenu();
        else
            (new MainMenu())->Show();
        Remove();
        return;
    }
    if (mDeleteButton && id == mDeleteButton->mId) {
        // Nothing is deleted here: the dialog gets the name to ask about and this menu, whose
        // DeleteSelected does the work.
        if (mSelectedRow >= 0)
            (new ConfirmDeleteMenu(mRows[static_cast<size_t>(mSelectedRow)]->mLabel, this))->Show();
        return;
    }
    for (int i = 0; i < kRows; ++i) {
        if (mRows[static_cast<size_t>(i)] && id == mRows[static_cast<size_t>(i)]->mId) {
            SelectRow(i);
            return;
        }
        if (mOkButtons[static_cast<size_t>(i)] && id == mOkButtons[static_cast<size_t>(i)]->mId) {
            CommitName();
            return;
        }
    }
}

void PlayerSelectMenu::SelectRow(int row) {
    if (row == mSelectedRow) return;
    // The old row is closed while mSelectedRow still names it, because CommitName works on that
    // row: a typed name is stored, and a row left empty frees its slot.
    if (mSelectedRow >= 0) {
        mRows[static_cast<size_t>(mSelectedRow)]->EndEdit();
        CommitName();
    }
    mSelectedRow = row;
    ProfileNameWidget* selected = mRows[static_cast<size_t>(row)];
    selected->BeginEdit();
    if (selected->mEmpty) {
        if (mManager) mManager->SetFocus(selected);
        mOkButtons[static_cast<size_t>(row)]->SetVisible(true);
    } else {
        if (gGameApp) gGameApp->mPlayerName = selected->mLabel;
        if (mManager) mManager->SetFocus(this);
    }
    ApplySelection();
}

void PlayerSelectMenu::ApplySelection() {
    // The rows come when the menu joins the tree; until then nothing is changed.
    if (!mBuilt) return;
    ProfileNameWidget* row = mSelectedRow >= 0 ? mRows[static_cast<size_t>(mSelectedRow)] : nullptr;
    // Renaming a slot to the name it already has does nothing, so this may run again at no cost; a
    // different name resets the slot's progress. The rename goes first so that SelectProfile hands
    // the new name to the host.
    if (row && !row->mEmpty) {
        ProfileManager::RenameProfileChecked(mSelectedRow, row->mLabel);
        ProfileManager::SelectProfile(mSelectedRow);
        ShowProfileButtons(true);
        return;
    }
    if (row) ProfileManager::RenameProfileChecked(mSelectedRow, "");
    ProfileManager::SelectProfile(-1);
    ShowProfileButtons(false);
}

void PlayerSelectMenu::ShowProfileButtons(bool show) {
    ShowIfThere(mBackButton, show);
    ShowIfThere(mDeleteButton, show);
}

void PlayerSelectMenu::CommitName() {
    if (!mBuilt || mSelectedRow < 0) return;
    ProfileNameWidget* row = mRows[static_cast<size_t>(mSelectedRow)];
    mOkButtons[static_cast<size_t>(mSelectedRow)]->SetVisible(false);
    if (mManager) mManager->SetFocus(this);
    ApplySelection();
    // ApplySelection needs mSelectedRow to find the slot it frees, so the selection is dropped
    // only afterwards.
    if (row->mEmpty) {
        row->EndEdit();
        mSelectedRow = -1;
    } else if (gGameApp) {
        gGameApp->mPlayerName = row->mLabel;
    }
}

void PlayerSelectMenu::DeleteSelected() {
    if (!mBuilt || mSelectedRow < 0) return;
    // The row has to be empty before ApplySelection looks at it, for that is what makes it free
    // the slot and select no profile.
    mRows[static_cast<size_t>(mSelectedRow)]->SetClearedAndClose();
    ApplySelection();
    mSelectedRow = -1;
}
