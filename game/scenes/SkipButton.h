#pragma once

// The minigame's skip button ("skip_title" on "MinigameSkip", "MinigameSkipOver" when the
// mouse is over it). It takes presses only once its countdown of "skip-timer<difficulty>"
// seconds (times 100 updates) has run out; a bar ("MinigameSkipTimer") fills from left to
// right meanwhile. The countdown advances only while the button is visible and not paused.
// A total of 0 (a missing constant, or no difficulty chosen) leaves the bar empty and
// the button disabled. Main thread only.

#include "framework/ButtonWidget.h"

class DynamicWidget;

class SkipButton : public ButtonWidget {
public:
    SkipButton(int x, int y);

    void RestartTimer();
    void PauseTimer() { mPaused = true; }
    void ResumeTimer() { mPaused = false; }
    void UpdateTimerBar();
    void Update() override;

    bool IsTimerPaused() const { return mPaused; }
    int GetRemaining() const { return mRemaining; }
    int GetTotal() const { return mTotal; }
    DynamicWidget* GetTimerBar() const { return mTimerBar; }
    // The bar's visible width in pixels.
    int GetBarWidth() const { return mBarWidth; }

private:
    bool mPaused = true;
    int mRemaining = 0;
    int mTotal = 0;
    int mBarLength = 0;
    int mBarLeft = 0;
    int mBarWidth = 0;
    DynamicWidget* mTimerBar = nullptr; // a child
};
