/*
 * Keeps a button disabled while a countdown runs, one step per Update, and shows the progress by
 * clipping a child bar. mRemaining falls from mTotal to 0, and the step that reaches 0 enables the
 * button. mPaused starts true, so nothing counts until ResumeTimer is called.
 */
#include "game/scenes/SkipButton.h"

#include "base/Utilities.h"
#include "engine/Assets.h"
#include "engine/Constants.h"
#include "engine/DynamicWidget.h"
#include "engine/Fonts.h"
#include "engine/Localization.h"
#include "game/shell/GameTexts.h"
#include "game/shell/PlayerState.h"

SkipButton::SkipButton(int x, int y) : ButtonWidget(nullptr) {
    SetLabelAndImages(GetImageByName("MinigameSkip"), GetLocalizedString(GameTexts::kSkipTitle.mKey), x, y,
                      nullptr, GetImageByName("MinigameSkipOver"), nullptr);
    SetStateFont(FindFont("button_over"), kStateOver);
    SetStateFont(FindFont("button_down"), kStateDown);
    SetStateFont(FindFont("button_disabled"), kStateDisabled);
    const int difficulty = gCurrentPlayerState != nullptr ? gCurrentPlayerState->mExpert : 0;
    // Without a player state the key ends in 0. A constant of 30 gives 3000 steps.
    mTotal = GetConstantInt(FormatString("skip-timer%d", difficulty)) * 100;
    mLabelOffsetY += GetConstantInt("skip-text-y");
    mTimerBar = new DynamicWidget(GetConstantInt("skip-timer-x"), GetConstantInt("skip-timer-y"),
                                  GetImageByName("MinigameSkipTimer"), 1.0f);
    mTimerBar->mMouseVisible = false;
    AddWidget(mTimerBar);
    // Measured before RestartTimer, whose UpdateTimerBar call needs both values.
    mBarLength = mTimerBar->mWidth;
    mBarLeft = static_cast<int>(mTimerBar->mX);
    RestartTimer();
}

void SkipButton::RestartTimer() {
    // mPaused is left as it is, so a paused timer restarts paused.
    mRemaining = mTotal;
    UpdateTimerBar();
    SetDisabled(true);
}

void SkipButton::UpdateTimerBar() {
    // Without a countdown the bar stays empty: the button never becomes pressable, and a full
    // bar would say that it had.
    const float fraction =
        mTotal > 0 ? static_cast<float>(mTotal - mRemaining) / static_cast<float>(mTotal) : 0.0f;
    // With mTotal 3000, mRemaining 750 and a bar of 200 pixels, the fraction is 0.75 and 150
    // pixels show.
    mBarWidth = static_cast<int>(fraction * static_cast<float>(mBarLength));
    mTimerBar->SetClip(mBarLeft, DynamicWidget::kKeepInt, mBarLeft + mBarWidth, DynamicWidget::kKeepInt,
                       false);
    MarkDirty();
}

void SkipButton::Update() {
    ButtonWidget::Update();
    // Returning at 0 makes the enabling below happen once per countdown, so a later
    // SetDisabled(true) is not undone.
    if (!mVisible || mPaused || mRemaining <= 0) return;
    --mRemaining;
    UpdateTimerBar();
    if (mRemaining == 0) SetDisabled(false);
}
