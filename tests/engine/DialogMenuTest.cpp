// Pop-ups, dialogs and transitions over updates, with a script library of the test's own: the
// outro that a hidden pop-up skips, the dialog's cross-fade states, "ok" against "close", the
// notice the script word opens, and transitions that end with their script or without one.

#include "engine/AnimationStats.h"
#include "engine/ConfirmMenu.h"
#include "engine/Constants.h"
#include "engine/DynamicWidget.h"
#include "engine/Localization.h"
#include "engine/OverlayAnimation.h"
#include "engine/PopupMenu.h"
#include "engine/Script.h"
#include "engine/Transition.h"
#include "tests/engine/EngineAppTestSupport.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// A menu without additions, used as the owner under a dialog or as the menu a transition brings
// in.
class PlainMenu : public Menu {
public:
    PlainMenu() : Menu(nullptr, false, false) {}
};

// Counts what the dialog heard from its buttons, and the confirmations.
class CountingConfirm : public ConfirmMenu {
public:
    explicit CountingConfirm(Widget* owner) : ConfirmMenu("Title", "Text", "ok_key", "cancel_key", owner) {}
    // Counts first, then passes on to the base class, so the dialog still reacts as it would
    // without the counter.
    void Confirm() override {
        ++mConfirmed;
        ConfirmMenu::Confirm();
    }
    int mConfirmed = 0;
};

class DialogMenuTest : public testing::Test {
protected:
    // The pop-up scripts take 10 updates; "noticed" opens a notice and waits for it.
    void SetUp() override {
        // The library is read from the test's own folder, which is current only inside this scope.
        // Scripts are reset first so that none from an earlier test remain, and the loaded ones
        // outlive the local loader object.
        mFolder = MakeTestFolder("dialogs");
        ASSERT_TRUE(WriteTestFile(mFolder + "/properties/animations.xml", R"(<animations>
            <animation name="popup_intro"><pause time="10"/></animation>
            <animation name="popup_outro"><pause time="10"/></animation>
            <animation name="confirm_menu"/>
            <animation name="notice_menu"/>
            <animation name="fade"><pause time="5"/></animation>
            <animation name="noticed"><notice-menu text="saved"/><set id="self" property="value" value="1"/></animation>
            </animations>)"));
        InFolder in(mFolder);
        ResetScripts();
        AnimationStats library(false);
        gRealConstants["dialog_fade_speed"] = 0.25f; // four updates a fade
    }
    void TearDown() override {
        mOwnedApp.reset(); // its menus run scripts of the library
        ResetScripts();
        gRealConstants.clear();
    }

    // By id: a closed dialog is deleted by the next update.
    bool Shown(int id) { return mApp.GetDialog(id) != nullptr; }

    std::string mFolder;
    // Held by pointer so that TearDown can destroy the application before the scripts. It must
    // stay declared above mApp, which is bound to it during initialisation and must not be used
    // after the reset.
    std::unique_ptr<TestGameApp> mOwnedApp = std::make_unique<TestGameApp>();
    TestGameApp& mApp = *mOwnedApp;
};

} // namespace

TEST_F(DialogMenuTest, APopupPlaysItsOutroBeforeClosingUnlessItCannotBeSeen) {
    auto* popup = new PopupMenu(nullptr);
    // The id is copied now because the pop-up is deleted once closed, and its pointer may not be
    // read after that.
    const int popupId = popup->mId;
    mApp.ShowMenu(popup);
    ASSERT_EQ(popup->mChildren.size(), 1u); // the intro
    EXPECT_NE(dynamic_cast<OverlayAnimation*>(popup->mChildren.front()), nullptr);
    mApp.Steps(12);
    EXPECT_TRUE(popup->mChildren.empty()); // the intro ended and went

    // Removing a visible pop-up starts the outro instead of closing it. The outro pauses for 10
    // updates, so the pop-up is still there after 9 and gone after 12.
    popup->Remove();
    ASSERT_NE(popup->mOutro, nullptr);
    EXPECT_TRUE(Shown(popupId));
    mApp.Steps(9);
    EXPECT_TRUE(Shown(popupId));
    mApp.Steps(3);
    EXPECT_FALSE(Shown(popupId));

    // Three ways to leave nothing to watch: the pop-up is hidden, its drawing is masked off, or
    // its animation is switched off. In these cases Remove closes it within the call, before
    // another update.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        auto* quiet = new PopupMenu(nullptr);
        const int quietId = quiet->mId;
        mApp.ShowMenu(quiet);
        if (way == 0) quiet->mVisible = false;
        if (way == 1) quiet->mFlagsRemoveMask |= kWidgetFlagDraw;
        if (way == 2) quiet->mAnimate = false;
        quiet->Remove();
        EXPECT_FALSE(Shown(quietId));
        // Lets the deferred delete of this pop-up run before the next one is shown.
        mApp.Step();
    }
}

TEST_F(DialogMenuTest, AnOutroThatIsMissingStillClosesThePopup) {
    // Replaces the library with an empty one, so popup_outro no longer exists when the pop-up is
    // removed. Waiting for the end of a script that cannot start would keep the pop-up open
    // forever.
    ASSERT_TRUE(WriteTestFile(mFolder + "/properties/animations.xml", "<animations/>"));
    {
        InFolder in(mFolder);
        ResetScripts();
        AnimationStats library(false);
    }
    auto* popup = new PopupMenu(nullptr);
    const int popupId = popup->mId;
    mApp.ShowMenu(popup);
    popup->Remove();
    mApp.Steps(2);
    EXPECT_FALSE(Shown(popupId));
}

TEST_F(DialogMenuTest, ADialogCrossFadesWithItsOwnerAndHidesItWhileOpen) {
    auto* owner = new PlainMenu();
    mApp.ShowMenu(owner);
    auto* dialog = new CountingConfirm(owner);
    const int dialogId = dialog->mId;
    EXPECT_EQ(dialog->mState, DialogMenu::kOpen); // built, not shown
    EXPECT_FALSE(dialog->mAnimate);
    mApp.ShowMenu(dialog);
    EXPECT_EQ(dialog->mState, DialogMenu::kOpening);
    ASSERT_NE(dialog->mOwnerLayer, nullptr);
    // The dialog's picture is a child of the owner's, so it inherits the owner's offset. That is
    // why the positions are compared in absolute coordinates below.
    EXPECT_EQ(dialog->mOwnLayer->mParent, dialog->mOwnerLayer);
    EXPECT_EQ(owner->mFlagsRemoveMask & kWidgetFlagDraw, kWidgetFlagDraw); // only its picture shows
    // During the fade the picture stands in for the dialog, which neither draws itself nor takes
    // the mouse.
    EXPECT_EQ(dialog->mFlagsRemoveMask & (kWidgetFlagDraw | kWidgetFlagMouse),
              kWidgetFlagDraw | kWidgetFlagMouse);
    // The dialog's picture lies where the dialog does, whatever the owner's place.
    const WidgetPoint picture = dialog->mOwnLayer->GetAbsolutePosition();
    const WidgetPoint self = dialog->GetAbsolutePosition();
    EXPECT_EQ(picture.x, self.x);
    EXPECT_EQ(picture.y, self.y);

    // At 0.25 an update the fade takes four updates. Looking after three and after five leaves one
    // update of slack on either side.
    mApp.Steps(3);
    EXPECT_EQ(dialog->mState, DialogMenu::kOpening);
    mApp.Steps(2);
    EXPECT_EQ(dialog->mState, DialogMenu::kOpen);
    // With the fade over, the owner's picture is hidden too, and the dialog draws itself and takes
    // the mouse again.
    EXPECT_FALSE(dialog->mOwnerLayer->mVisible);
    EXPECT_EQ(dialog->mFlagsRemoveMask & (kWidgetFlagDraw | kWidgetFlagMouse), 0);

    dialog->HandleButtonAction("close", "", 0);
    EXPECT_EQ(dialog->mConfirmed, 0);
    EXPECT_EQ(dialog->mState, DialogMenu::kClosing);
    // Closing runs the same fade backwards, so the owner's picture has to be visible again from
    // the start.
    EXPECT_TRUE(dialog->mOwnerLayer->mVisible);
    EXPECT_EQ(dialog->mFlagsRemoveMask & kWidgetFlagDraw, kWidgetFlagDraw);
    mApp.Steps(3);
    EXPECT_TRUE(Shown(dialogId));
    mApp.Steps(2);
    EXPECT_FALSE(Shown(dialogId));
    EXPECT_EQ(owner->mFlagsRemoveMask & kWidgetFlagDraw, 0); // the owner draws itself again
    // The owner also becomes the active modal menu again, without being shown anew.
    EXPECT_EQ(mApp.mActiveModalMenu, owner);
}

TEST_F(DialogMenuTest, OkConfirmsAndCloseOnlyClosesAndConfirmingToQuitShutsDown) {
    auto* owner = new PlainMenu();
    mApp.ShowMenu(owner);
    for (const char* action : {"ok", "close", "other"}) {
        SCOPED_TRACE(action);
        auto* dialog = new CountingConfirm(owner);
        const int dialogId = dialog->mId;
        mApp.ShowMenu(dialog);
        // Five updates finish the four-update fade, so the button press meets an open dialog.
        mApp.Steps(5);
        dialog->HandleButtonAction(action, "", 0);
        const bool closes = std::string(action) != "other";
        EXPECT_EQ(dialog->mConfirmed, std::string(action) == "ok" ? 1 : 0);
        EXPECT_EQ(dialog->mState, closes ? DialogMenu::kClosing : DialogMenu::kOpen);
        // An unknown action leaves the dialog open, so it is removed by hand and the check below
        // holds for the three actions alike.
        if (!closes) dialog->Remove();
        mApp.Steps(5);
        EXPECT_FALSE(Shown(dialogId));
        mApp.Step();
    }

    auto* quit = new ConfirmQuitMenu();
    EXPECT_EQ(quit->mVariables["ok-text"], "quit_confirm");
    mApp.ShowMenu(quit);
    // Declining must leave the application running; the shutdown flag is read straight after the
    // press, with no update between.
    quit->HandleButtonAction("close", "", 0);
    EXPECT_FALSE(mApp.mShuttingDown);
    // The first menu has been told to close, so confirming is tried on a fresh one.
    auto* again = new ConfirmQuitMenu();
    mApp.ShowMenu(again);
    again->HandleButtonAction("ok", "", 0);
    EXPECT_TRUE(mApp.mShuttingDown);
}

TEST_F(DialogMenuTest, TheNoticeWordOpensANoticeAndTheScriptGoesOnWhenItCloses) {
    // The script names its notice "saved"; the title is looked up under that name with "_title"
    // added.
    gLocalizedTexts["saved_title"] = "Saved";
    gLocalizedTexts["saved_text"] = "Your game is kept.";
    auto* menu = new Menu(nullptr, false, false);
    mApp.ShowMenu(menu);
    // The menu is already in the tree, so the script runs within this call and the notice is open
    // when it returns.
    menu->RunScriptNamed("noticed");
    auto* notice = dynamic_cast<NoticeMenu*>(mApp.mActiveModalMenu);
    ASSERT_NE(notice, nullptr);
    const int noticeId = notice->mId;
    EXPECT_EQ(notice->mVariables["title"], "Saved");
    EXPECT_EQ(notice->mVariables["text-font"], "menu");
    // The script stops at the notice word and reaches its next command once the notice has gone.
    EXPECT_EQ(menu->mWaitState, Animator::kWaitNotice);
    notice->FadeOutAndClose(); // no owner: a plain pop-up, with its outro
    // Twelve updates cover the outro's pause of 10 and the closing after it.
    mApp.Steps(12);
    EXPECT_FALSE(Shown(noticeId));
    EXPECT_EQ(menu->mWaitState, Animator::kRunning);
    gLocalizedTexts.clear();
}

TEST_F(DialogMenuTest, ANoticeOpenedByTheFirstCommandOfAMenusScriptKeepsTheFocus) {
    auto* menu = new Menu(nullptr, false, false);
    menu->RunScriptNamed("noticed"); // starts when the menu joins the tree
    mApp.ShowMenu(menu);
    auto* notice = dynamic_cast<NoticeMenu*>(mApp.mActiveModalMenu);
    ASSERT_NE(notice, nullptr);
    // The notice opens while ShowMenu is still at work on the menu. ShowMenu must not then hand
    // the activity and the focus back to the menu, or the notice would lie on top without
    // receiving input.
    EXPECT_TRUE(notice->mActive);
    EXPECT_FALSE(menu->mActive);
    EXPECT_EQ(mApp.mWidgetManager->mFocusWidget, notice);
    EXPECT_EQ(menu->mWaitState, Animator::kWaitNotice);
    notice->FadeOutAndClose();
    mApp.Steps(12);
    // Once the notice closes, the menu beneath becomes the active modal menu and its script
    // resumes.
    EXPECT_EQ(mApp.mActiveModalMenu, menu);
    EXPECT_EQ(menu->mWaitState, Animator::kRunning);
}

TEST_F(DialogMenuTest, ATransitionShowsItsMenuAndGoesWithItsScriptOrAtOnceWithoutOne) {
    auto* next = new PlainMenu();
    auto* transition = new Transition("fade", next, false);
    const int transitionId = transition->mId;
    // Building the transition already shows the next menu, before the transition itself is shown,
    // so the new menu is in place beneath it.
    EXPECT_TRUE(Shown(next->mId));
    mApp.ShowMenu(transition);
    EXPECT_EQ(transition->mZOrder, 1);
    ASSERT_NE(transition->mObjects["screenshot"], nullptr);
    EXPECT_EQ(transition->mObjects["screenshot"]->mParent, transition);
    // The "fade" script pauses for 5 updates: the transition is still there after 4 and gone after
    // 7, leaving the next menu active.
    mApp.Steps(4);
    EXPECT_TRUE(Shown(transitionId));
    mApp.Steps(3);
    EXPECT_FALSE(Shown(transitionId));
    EXPECT_EQ(mApp.mActiveModalMenu, next);

    // Without a script to wait for, the transition must close inside ShowMenu, before an update
    // runs. It also has to cope with a null next menu.
    for (const char* script : {"", "no_such_script"}) {
        auto* empty = new Transition(script, nullptr, false);
        const int emptyId = empty->mId;
        mApp.ShowMenu(empty);
        EXPECT_FALSE(Shown(emptyId)) << script;
        mApp.Step();
    }
}
