// The player select through the widget manager's input against the real profile slots of a
// "profiles.xml" in the test's save folder: naming a profile in place, committing an empty
// name, switching, deleting through the confirmation (the last profile leaves no way back),
// and leaving for the main menu.

#include "game/shell/PlayerSelectMenu.h"

#include "engine/ConfirmMenu.h"
#include "engine/Localization.h"
#include "framework/ButtonWidget.h"
#include "game/shell/ConfirmDeleteMenu.h"
#include "game/shell/MainMenu.h"
#include "game/shell/ProfileNameWidget.h"
#include "tests/game/shell/FrontEndTestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Every test gets its own application and save folder, so nothing one test writes can reach the
// next. A test writes the file with Profiles, calls Open, then acts through Click and Type, which
// use the same manager entry points as real input, and checks the widgets against the global
// profile table.
class PlayerSelectMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        mApp = std::make_unique<TestGameApplication>("player-select" + std::to_string(++counter));
        // The layout expectations below are computed from these sizes: rows 400 wide, OK buttons
        // 80, and Back and Delete 160 by 48.
        StoreTestImages(mApp->mFolder, {{"ProfileButtonUp", 400, 38},
                                        {"ProfileButtonOver", 400, 38},
                                        {"ProfileButtonDown", 400, 38},
                                        {"ProfileButtonOkUp", 80, 38},
                                        {"ButtonUp", 160, 48}});
        // The pauses keep a popup on screen for a while after it is answered, so a test has to
        // step the application before the dialog is gone.
        StoreTestScripts(mApp->mFolder, "<animation name='player_select'/>"
                                        "<animation name='popup_intro'><pause time='1'/></animation>"
                                        "<animation name='popup_outro'><pause time='1'/></animation>");
        gLocalizedTexts["no_profile"] = "- empty -";
        gLocalizedTexts["enter_name"] = "Type a name";
        gLocalizedTexts["delete_title"] = "Delete player";
        gLocalizedTexts["delete_text"] = "Delete %s for good?";
    }

    // The profiles file with these profiles in the first slots (' written for "), read as the
    // game reads it.
    void Profiles(std::string names, int selected) {
        // Every apostrophe becomes a quote, so a name passed to this helper cannot contain one.
        for (char& c : names)
            if (c == '\'') c = '"';
        ASSERT_TRUE(WriteTestFile(mApp->ProfilesFile(), "<profiles selected=\"" + std::to_string(selected) +
                                                            "\">" + names + "</profiles>"));
        // Constructing the manager reads the file into the global gProfileTable, which outlives
        // this local object. The table has eight slots however few the file names.
        ProfileManager profiles;
        ASSERT_EQ(gProfileTable.mSlots.size(), 8u);
    }
    // Call Profiles first, because the rows are filled from the table. The menu is handed to the
    // application, so the tests never delete the pointer they get back.
    PlayerSelectMenu* Open() {
        auto* menu = new PlayerSelectMenu();
        mApp->ShowMenu(menu);
        mApp->Step();
        return menu;
    }
    // Clicks the middle of the widget through the manager, so focus and hit testing take part as
    // they would for a player. A hidden widget fails here. A failed ASSERT leaves only this
    // helper, and the calling test runs on.
    void Click(Widget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->mVisible);
        // For the Back button at (470, 510), sized 160 by 48, the click lands on (550, 534).
        const WidgetPoint p = widget->GetAbsolutePosition();
        const int x = static_cast<int>(p.x) + widget->mWidth / 2;
        const int y = static_cast<int>(p.y) + widget->mHeight / 2;
        Manager()->MouseMove(x, y);
        Manager()->MouseDown(x, y, 1);
        Manager()->MouseUp(x, y, 1);
    }
    // Sends the characters one at a time to whichever widget has the focus; "\b" acts as backspace
    // and "\r" as Enter.
    void Type(const std::string& text) {
        for (char c : text)
            Manager()->KeyChar(c);
    }
    WidgetManager* Manager() const { return mApp->mWidgetManager; }
    static std::string Label(PlayerSelectMenu* menu, int row) {
        return menu->mRows[static_cast<size_t>(row)]->mLabel;
    }
    static std::string SlotName(int slot) { return gProfileTable.mSlots[static_cast<size_t>(slot)].mName; }
    // The selected row uses its down image as its up image too, so comparing the two tells whether
    // it looks pressed.
    static bool Pressed(PlayerSelectMenu* menu, int row) {
        ProfileNameWidget* widget = menu->mRows[static_cast<size_t>(row)];
        return widget->mUpImage == widget->mDownImage;
    }
    // Back and Delete must appear and vanish together. The check is made here, so one result can
    // stand for both.
    static bool ProfileButtonsShown(PlayerSelectMenu* menu) {
        EXPECT_EQ(menu->mBackButton->mVisible, menu->mDeleteButton->mVisible);
        return menu->mBackButton->mVisible;
    }

    std::unique_ptr<TestGameApplication> mApp;
};

TEST_F(PlayerSelectMenuTest, TheRowsShowTheSlotsAndTheSelectedOneLooksPressed) {
    // The empty slot lies between two named ones, so the labels must follow each slot's own name
    // and not a count of profiles.
    Profiles("<profile name='Ann'/><profile name=''/><profile name='Cy'/>", 2);
    PlayerSelectMenu* menu = Open();
    ASSERT_NE(menu->mBackButton, nullptr);
    ASSERT_NE(menu->mDeleteButton, nullptr);
    EXPECT_EQ(menu->mSelectedRow, 2);
    for (int i = 0; i < PlayerSelectMenu::kRows; ++i) {
        SCOPED_TRACE(i);
        ProfileNameWidget* row = menu->mRows[static_cast<size_t>(i)];
        EXPECT_EQ(row->mLabel, i == 0 ? "Ann" : i == 2 ? "Cy" : "- empty -");
        EXPECT_EQ(row->mEmpty, i != 0 && i != 2);
        // Rows are 42 apart, so row 2 starts at 140 + 84 = 224. Each ends at x = 440 + 400 = 840,
        // and its OK button follows 6 further on, at 846.
        EXPECT_TRUE(row->GetRect().Equals(FRect(440, static_cast<float>(140 + 42 * i), 400, 38)));
        EXPECT_EQ(Pressed(menu, i), i == 2);
        ButtonWidget* ok = menu->mOkButtons[static_cast<size_t>(i)];
        EXPECT_FALSE(ok->mVisible);
        EXPECT_TRUE(ok->GetRect().Equals(FRect(846, static_cast<float>(140 + 42 * i), 80, 38)));
    }
    // Back ends at 470 + 160 = 630 and Delete starts at 650, which leaves a gap of 20 centred on x
    // = 640, also the middle of the rows.
    EXPECT_TRUE(menu->mBackButton->GetRect().Equals(FRect(470, 510, 160, 48)));
    EXPECT_TRUE(menu->mDeleteButton->GetRect().Equals(FRect(650, 510, 160, 48)));
    EXPECT_TRUE(ProfileButtonsShown(menu));
    EXPECT_EQ(gCurrentPlayerState, &gProfileTable.mSlots[2].mState);
    EXPECT_EQ(mApp->mPlayerName, "Cy");
}

TEST_F(PlayerSelectMenuTest, BackAndDeleteWiderThanTheirDistanceStandApartAroundTheCentre) {
    // The images have to be replaced before Open, since the menu takes its sizes from them. At 260
    // wide the buttons exceed the usual 180 between their left edges, so Back moves left to 370
    // and still ends at 630, keeping the gap of 20.
    StoreTestImages(mApp->mFolder, {{"ProfileButtonUp", 400, 38}, {"ButtonUp", 260, 76}});
    Profiles("<profile name='Ann'/>", 0);
    PlayerSelectMenu* menu = Open();
    EXPECT_TRUE(menu->mBackButton->GetRect().Equals(FRect(370, 510, 260, 76)));
    EXPECT_TRUE(menu->mDeleteButton->GetRect().Equals(FRect(650, 510, 260, 76)));
}

TEST_F(PlayerSelectMenuTest, AnEmptyRowIsNamedInPlaceAndEnterMakesItTheNewProfile) {
    Profiles("<profile name='Ann'/>", 0);
    // Marks Ann's progress with a value other than the fresh -1, so the later check can tell
    // whether choosing another row touched it.
    gProfileTable.mSlots[0].mState.mExpert = 1;
    PlayerSelectMenu* menu = Open();
    Click(menu->mRows[3]);
    // Ann's row lets go; row 3 takes the keyboard with its prompt, and no one is selected.
    EXPECT_EQ(menu->mSelectedRow, 3);
    EXPECT_FALSE(Pressed(menu, 0));
    EXPECT_TRUE(Pressed(menu, 3));
    EXPECT_EQ(Label(menu, 3), "Type a name");
    EXPECT_EQ(Manager()->mFocusWidget, menu->mRows[3]);
    EXPECT_TRUE(menu->mOkButtons[3]->mVisible);
    EXPECT_FALSE(ProfileButtonsShown(menu));
    // An empty row has no player behind it until its name is committed, so the current state is
    // null while typing.
    EXPECT_EQ(gCurrentPlayerState, nullptr);
    EXPECT_EQ(SlotName(0), "Ann");
    EXPECT_EQ(gProfileTable.mSlots[0].mState.mExpert, 1); // the profile is kept

    // Only what IsAllowedNameChar lets in: no leading blank, no digit, at most ten letters.
    Type(" Ro9b\bse");
    EXPECT_EQ(Label(menu, 3), "Rose");
    // The blank is accepted now that it no longer leads. "Rose Marie" is exactly ten characters,
    // so everything after it is dropped.
    Type(" Marie Anne");
    EXPECT_EQ(Label(menu, 3), "Rose Marie");
    Type("\r");
    EXPECT_EQ(SlotName(3), "Rose Marie");
    EXPECT_EQ(gProfileTable.mSelected, 3);
    EXPECT_EQ(gCurrentPlayerState, &gProfileTable.mSlots[3].mState);
    EXPECT_EQ(gCurrentPlayerState->mExpert, -1); // a fresh profile
    EXPECT_EQ(mApp->mPlayerName, "Rose Marie");
    EXPECT_EQ(menu->mSelectedRow, 3);
    EXPECT_FALSE(menu->mOkButtons[3]->mVisible);
    EXPECT_TRUE(ProfileButtonsShown(menu));
    // The focus goes back to the menu, so further keys cannot alter the name just committed.
    EXPECT_EQ(Manager()->mFocusWidget, menu);
    // The test saves explicitly, then looks in the file itself to see that the new name is written
    // and not only held in the table.
    ASSERT_TRUE(ProfileManager::Save());
    EXPECT_NE(ReadTestFile(mApp->ProfilesFile()).find("name=\"Rose Marie\""), std::string::npos);

    // Clicking the selected row again changes nothing.
    Click(menu->mRows[3]);
    EXPECT_EQ(menu->mSelectedRow, 3);
    EXPECT_EQ(Manager()->mFocusWidget, menu);
}

TEST_F(PlayerSelectMenuTest, CommittingAnEmptyNameLeavesTheRowEmptyAndNothingSelected) {
    Profiles("<profile name='Ann'/>", 0);
    PlayerSelectMenu* menu = Open();
    Click(menu->mRows[1]);
    // Erasing the only letter brings the prompt back, and the row still counts as empty.
    Type("Z\b");
    EXPECT_EQ(Label(menu, 1), "Type a name");
    EXPECT_TRUE(menu->mRows[1]->mEmpty);
    Click(menu->mOkButtons[1]);
    EXPECT_EQ(Label(menu, 1), "- empty -");
    EXPECT_FALSE(Pressed(menu, 1));
    EXPECT_FALSE(menu->mOkButtons[1]->mVisible);
    // Ann was let go when row 1 was chosen and is not selected again, so both the menu and the
    // table end at -1.
    EXPECT_EQ(menu->mSelectedRow, -1);
    EXPECT_EQ(gProfileTable.mSelected, -1);
    EXPECT_EQ(SlotName(1), "");
    EXPECT_FALSE(ProfileButtonsShown(menu));
    EXPECT_EQ(Manager()->mFocusWidget, menu);

    // Enter on a prompt does the same; typing afterwards reaches no row.
    Click(menu->mRows[4]);
    Type("\r");
    EXPECT_EQ(menu->mSelectedRow, -1);
    EXPECT_EQ(Label(menu, 4), "- empty -");
    Type("Max");
    EXPECT_EQ(Label(menu, 4), "- empty -");

    // A typed name is committed when another row is chosen.
    Click(menu->mRows[5]);
    Type("Lu");
    // No Enter is sent: the click on Ann's row first commits "Lu" to slot 5 and then selects slot
    // 0, so the selection does not stay with the new name.
    Click(menu->mRows[0]);
    EXPECT_EQ(SlotName(5), "Lu");
    EXPECT_FALSE(Pressed(menu, 5));
    EXPECT_EQ(gProfileTable.mSelected, 0);
}

TEST_F(PlayerSelectMenuTest, ANamedRowSwitchesThePlayerAndBackLeavesForTheMainMenu) {
    Profiles("<profile name='Ann'/><profile name='Bo'/>", 0);
    PlayerSelectMenu* menu = Open();
    Click(menu->mRows[1]);
    EXPECT_EQ(menu->mSelectedRow, 1);
    EXPECT_TRUE(Pressed(menu, 1));
    EXPECT_FALSE(Pressed(menu, 0));
    EXPECT_EQ(gCurrentPlayerState, &gProfileTable.mSlots[1].mState);
    EXPECT_EQ(mApp->mPlayerName, "Bo");
    EXPECT_EQ(Manager()->mFocusWidget, menu);
    EXPECT_FALSE(menu->mOkButtons[1]->mVisible);
    EXPECT_TRUE(ProfileButtonsShown(menu));
    // A name row takes no typing.
    Type("x");
    EXPECT_EQ(Label(menu, 1), "Bo");

    Click(menu->mBackButton);
    // The main menu is there straight after the click, while this one is found until the next
    // step. From then on the test reads only the table, not the menu pointer.
    EXPECT_NE(mApp->FindMenu<MainMenu>(), nullptr);
    mApp->Step();
    EXPECT_EQ(mApp->FindMenu<PlayerSelectMenu>(), nullptr);
    EXPECT_EQ(gProfileTable.mSelected, 1);
}

TEST_F(PlayerSelectMenuTest, DeletingAsksWithTheNameAndDeletingTheLastProfileHidesTheWayBack) {
    Profiles("<profile name='Ann'/>", 0);
    // A slot's folder is named after its index. The file inside makes the folder non-empty, so the
    // deletion has to take the contents too.
    const fs::path folder = fs::path(mApp->mSaveFolder) / "0";
    ASSERT_TRUE(WriteTestFile((folder / "notes.txt").string(), "kept with the profile"));
    PlayerSelectMenu* menu = Open();

    // Cancelled first: nothing changes.
    Click(menu->mDeleteButton);
    auto* confirm = mApp->FindMenu<ConfirmDeleteMenu>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->mVariables["title"], "Delete player");
    EXPECT_EQ(confirm->mVariables["text"], "Delete Ann for good?");
    // SetUp stores no text for these two keys, so the key itself is expected as the button text.
    EXPECT_EQ(confirm->mVariables["ok-text"], "delete_confirm");
    EXPECT_EQ(confirm->mVariables["cancel-text"], "delete_cancel");
    confirm->HandleButtonAction("close", "", 0);
    // The first dialog must be gone before the next is opened, or FindMenu could return the old
    // one. The limit of 20 steps keeps a dialog that never closes from hanging the test.
    for (int i = 0; i < 20 && mApp->FindMenu<ConfirmDeleteMenu>(); ++i)
        mApp->Step();
    EXPECT_EQ(SlotName(0), "Ann");
    EXPECT_TRUE(fs::exists(folder));

    Click(menu->mDeleteButton);
    confirm = mApp->FindMenu<ConfirmDeleteMenu>();
    ASSERT_NE(confirm, nullptr);
    confirm->HandleButtonAction("ok", "", 0);
    // No step runs between the answer and these checks, so the deletion and the menu's update must
    // happen inside the button handler.
    EXPECT_EQ(SlotName(0), "");
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(Label(menu, 0), "- empty -");
    EXPECT_TRUE(menu->mRows[0]->mEmpty);
    EXPECT_FALSE(Pressed(menu, 0));
    EXPECT_EQ(menu->mSelectedRow, -1);
    EXPECT_EQ(gProfileTable.mSelected, -1);
    EXPECT_EQ(gCurrentPlayerState, nullptr);
    EXPECT_FALSE(ProfileButtonsShown(menu));
    // A second answer (the dialog still fading) deletes nothing more.
    confirm->HandleButtonAction("ok", "", 0);
    EXPECT_EQ(menu->mSelectedRow, -1);
}

TEST_F(PlayerSelectMenuTest, TheDeleteTextIsFormattedOnlyForTheOneName) {
    Profiles("<profile name='Ann'/>", 0);
    PlayerSelectMenu* menu = Open();
    // The text asks for more than the one name, so it is shown unformatted: %d and %n would
    // otherwise work on arguments nobody passed.
    gLocalizedTexts["delete_text"] = "Delete %s (%d%n)?";
    ConfirmDeleteMenu hostile("Ann", menu);
    EXPECT_EQ(hostile.mVariables["text"], "Delete %s (%d%n)?");
    // Here %s is the only conversion and "%%" gives a plain percent sign. The name itself holds
    // conversions, which must come out as typed.
    gLocalizedTexts["delete_text"] = "Delete %s? 100%%";
    ConfirmDeleteMenu percent("%s%d", menu);
    EXPECT_EQ(percent.mVariables["text"], "Delete %s%d? 100%");
}

TEST_F(PlayerSelectMenuTest, ASelectionNamingAnEmptySlotSelectsNoRow) {
    // Slot 4 exists but has no name, so the selection stored in the file cannot stand and becomes
    // -1 in the table as well.
    Profiles("<profile name='Ann'/>", 4);
    PlayerSelectMenu* menu = Open();
    EXPECT_EQ(menu->mSelectedRow, -1);
    EXPECT_FALSE(Pressed(menu, 4));
    EXPECT_EQ(gProfileTable.mSelected, -1);
    EXPECT_FALSE(ProfileButtonsShown(menu));
    // The empty row can be chosen and named.
    Click(menu->mRows[4]);
    Type("Dot\r");
    EXPECT_EQ(SlotName(4), "Dot");
    EXPECT_EQ(gProfileTable.mSelected, 4);
}

} // namespace
