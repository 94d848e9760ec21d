// The board: the play-time clock and its line in the debug log, and the place and picture of
// the pause.

#include "engine/Board.h"

#include "engine/DebugLog.h"
#include "engine/PlayTime.h"
#include "platform/win32/WinFolders.h"
#include "tests/engine/EngineAppTestSupport.h"
#include "tests/support/TestEnv.h"

#include <climits>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

class ClockBoard : public Board {
public:
    void OpenMainMenu() override { ++mMainMenus; }
    void OpenSceneMenu() override {}
    PlayTime* GetPlayTime() override { return mHasTime ? &mTime : nullptr; }

    PlayTime mTime;
    bool mHasTime = true;
    int mMainMenus = 0;
};

} // namespace

TEST(Board, PlayTimeCarriesCentisecondsIntoMinutesAndHours) {
    TestGameApp app;
    auto* board = new ClockBoard();
    board->mTime.mMinutes = 59;
    board->mTime.mCentiseconds = 5998;
    app.mWidgetManager->AddWidget(board);
    EXPECT_EQ(board->mMainMenus, 1); // the first transition's default opens the main menu
    EXPECT_EQ(board->mWidth, 1280);
    app.Step();
    EXPECT_EQ(board->mTime, (PlayTime{0, 0, 59, 5999}));
    app.Step();
    EXPECT_EQ(board->mTime, (PlayTime{0, 1, 0, 0}));
    app.Steps(6000); // a minute of updates
    EXPECT_EQ(board->mTime, (PlayTime{0, 1, 1, 0}));
    board->mHasTime = false;
    app.Step(); // nothing to advance, and the clock it had stays as it was
    EXPECT_EQ(board->mTime, (PlayTime{0, 1, 1, 0}));
}

TEST(Board, LeavingTheTreeLogsTheTotalPlayTime) {
    const std::string log = DesktopFolder() + "/BoardTest.log";
    std::filesystem::remove(log);
    OpenDebugLog(true, "BoardTest");
    {
        TestGameApp app;
        auto* board = new ClockBoard();
        board->mTime = PlayTime{1, 1, 2, 3456};
        app.mWidgetManager->AddWidget(board);
        board->Remove();
    }
    CloseDebugLog();
    const std::string text = ReadTestFile(log);
    EXPECT_NE(text.find("] Total play time: 1:02:34\r\n"), std::string::npos) << text;
}

TEST(Board, APausedBoardLiesAboveItsSiblingsAndGoesBackBelowThem) {
    TestGameApp app;
    auto* board = new ClockBoard();
    auto* other = new ClockBoard();
    app.mWidgetManager->AddWidget(board);
    app.mWidgetManager->AddWidget(other);
    board->Pause(true);
    EXPECT_EQ(board->mZOrder, INT_MAX);
    EXPECT_EQ(board->mPriority, INT_MAX);
    EXPECT_EQ(app.mWidgetManager->mChildren.back(), board);
    EXPECT_EQ(app.mWidgetManager->GetWidgetAt(10, 10, nullptr, nullptr), board); // it takes the clicks
    board->Pause(false);
    EXPECT_EQ(board->mZOrder, 0);
    EXPECT_EQ(app.mWidgetManager->mChildren.front(), board);
}
