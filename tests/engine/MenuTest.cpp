// Menus: the typed-code window, the one active modal menu that freezes the others, and the
// place the high flag gives.

#include "engine/Menu.h"

#include "tests/engine/EngineAppTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Counts the updates that reach the menu itself, which tells a running menu from a frozen one.
class CountingMenu : public Menu {
public:
    explicit CountingMenu(bool high = false) : Menu(nullptr, high, false) {}
    void UpdateSelf() override {
        Menu::UpdateSelf();
        ++mUpdates;
    }
    int mUpdates = 0;
};

} // namespace

TEST(Menu, EveryKeyFromTheEighthPassesTheLastEightTyped) {
    TestGameApp app;
    auto* menu = new CountingMenu();
    app.ShowMenu(menu);
    // Seven characters are one short of a full window, so no code is passed yet. Then "h"
    // completes the first code, and "i" pushes out the "a" to give the second.
    for (char c : std::string("abcdefg"))
        app.mWidgetManager->KeyChar(c);
    EXPECT_TRUE(app.mCodes.empty());
    app.mWidgetManager->KeyChar('h');
    app.mWidgetManager->KeyChar('i');
    EXPECT_EQ(app.mCodes, (std::vector<std::string>{"abcdefgh", "bcdefghi"}));
}

TEST(Menu, OnlyTheActiveMenuRunsAndAPressMakesAFrozenOneActive) {
    TestGameApp app;
    auto* first = new CountingMenu();
    auto* second = new CountingMenu();
    app.ShowMenu(first);
    EXPECT_EQ(app.mActiveModalMenu, first);
    app.ShowMenu(second);
    EXPECT_EQ(app.mActiveModalMenu, second);
    EXPECT_FALSE(first->mActive);
    EXPECT_TRUE(first->IsPaused());
    // A frozen menu is not just paused: the mouse flag is in its remove mask as well, and it must
    // leave the mask again when the menu becomes active.
    EXPECT_EQ(first->mFlagsRemoveMask & kWidgetFlagMouse, kWidgetFlagMouse);

    app.Steps(3);
    EXPECT_EQ(first->mUpdates, 0);
    EXPECT_EQ(second->mUpdates, 3);

    first->MouseDownCount(10, 10, 1); // a press that reaches the frozen menu
    EXPECT_EQ(app.mActiveModalMenu, first);
    EXPECT_FALSE(first->IsPaused());
    EXPECT_EQ(first->mFlagsRemoveMask & kWidgetFlagMouse, 0);
    EXPECT_TRUE(second->IsPaused());
    // One step raises only the count of the newly active menu, from 0 to 1; the other keeps the 3
    // it had before the switch.
    app.Step();
    EXPECT_EQ(first->mUpdates, 1);
    EXPECT_EQ(second->mUpdates, 3);

    // The game's pause freezes the active one too; the menu left active is active again after.
    app.LostFocus();
    EXPECT_TRUE(first->IsPaused());
    // The count stays at 1 through this step and reaches 2 only with the step after the focus
    // returns.
    app.Step();
    EXPECT_EQ(first->mUpdates, 1);
    app.GotFocus();
    app.Step();
    EXPECT_EQ(first->mUpdates, 2);

    // Leaving the tree hands the focus to the last menu left.
    first->Remove();
    EXPECT_EQ(app.mActiveModalMenu, second);
    EXPECT_EQ(app.mRegisteredMenus, (std::list<Menu*>{second}));
}

TEST(Menu, TheHighFlagPlacesAMenuAboveSiblingsOfZOrderZeroAndOne) {
    TestGameApp app;
    auto* low = new CountingMenu();
    auto* middle = new CountingMenu();
    middle->mZOrder = 1;
    auto* high = new CountingMenu(true);
    // The high menu is added first, so plain appending would leave the low one at the back. That
    // the high one ends up there comes from its z-order of 2, above 1 and 0.
    app.mWidgetManager->AddWidget(high);
    app.mWidgetManager->AddWidget(middle);
    app.mWidgetManager->AddWidget(low);
    EXPECT_EQ(high->mZOrder, 2);
    EXPECT_EQ(app.mWidgetManager->mChildren.back(), high);
}

TEST(Menu, QueuedMenusCloseTogetherAndOneThatLeftIsNotClosedAgain) {
    TestGameApp app;
    auto* a = new CountingMenu();
    auto* b = new CountingMenu();
    auto* c = new CountingMenu();
    app.ShowMenu(a);
    app.ShowMenu(b);
    // The queue takes the menus open at this moment, in the order they were shown.
    app.QueueMenusForClosing();
    app.ShowMenu(c); // opened after: stays
    EXPECT_EQ(app.mClosingMenus, (std::list<Menu*>{a, b}));
    // Leaving the tree must take a menu off the queue too, or the closing below would come to one
    // that is already gone.
    b->Remove();
    EXPECT_EQ(app.mClosingMenus, (std::list<Menu*>{a}));
    app.CloseQueuedMenus();
    EXPECT_TRUE(app.mClosingMenus.empty());
    EXPECT_EQ(app.GetDialogCount(), 1);
    EXPECT_EQ(app.GetDialog(c->mId), c);
}
