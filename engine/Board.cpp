/*
 * Counts the play time, opens the first menu and dims the screen while paused. Joining the manager
 * leads through RunFirstTransition to the game's OpenMainMenu. Each update adds a centisecond to
 * the record from GetPlayTime, whose total goes to the log when the board leaves.
 */
#include "engine/Board.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"
#include "engine/Fonts.h"
#include "engine/Localization.h"
#include "engine/PlayTime.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"

#include <climits>

Board::Board() {
    if (gKivoApp) Resize(0, 0, gKivoApp->mWidth, gKivoApp->mHeight);
}

void Board::Update() {
    Widget::Update();
    PlayTime* time = GetPlayTime();
    if (!time) return;
    // With 59 minutes and 5999 centiseconds, the next update reaches 6000 and carries twice,
    // leaving one more hour, 0 minutes and 0 centiseconds.
    if (++time->mCentiseconds > 5999) {
        ++time->mMinutes;
        time->mCentiseconds -= 6000;
        if (time->mMinutes > 59) {
            ++time->mHours;
            time->mMinutes -= 60;
        }
    }
}

void Board::Draw(Graphics* g) {
    if (!mPaused) return;
    g->SetColor(Color(0, 0, 0, 128));
    g->FillRect(0, 0, mWidth, mHeight);
    g->SetFont(FindFont("large"));
    g->SetColor(Color::White);
    g->WriteString(GetLocalizedString("paused"), mWidth / 2, mHeight / 2, 0, 0);
}

void Board::AddedToManager(WidgetManager* manager) {
    Widget::AddedToManager(manager);
    RunFirstTransition();
}

void Board::RemovedFromManager(WidgetManager* manager) {
    if (const PlayTime* time = GetPlayTime())
        WriteDebugLog(FormatString("Total play time: %d:%02d:%02d", time->mHours, time->mMinutes,
                                   time->mCentiseconds / 100),
                      true);
    Widget::RemovedFromManager(manager);
}

void Board::RunFirstTransition() {
    OpenMainMenu();
}

void Board::Pause(bool paused) {
    mPaused = paused;
    // The order values are set with or without a parent; the parent's list is reordered only when
    // there is one.
    mZOrder = mPriority = paused ? INT_MAX : 0;
    if (mParent) {
        if (paused)
            mParent->BringToFront(this);
        else
            mParent->SendToBack(this);
    }
    MarkDirty();
}
