#pragma once

// Widget flag bits. No widget stores its own flags: every container holds an add mask and
// a remove mask, and the flags in force below it are (inherited | add) & ~remove.
enum WidgetFlag : int {
    kWidgetFlagUpdate = 1,
    kWidgetFlagDraw = 2,
    kWidgetFlagMouse = 4,
    kWidgetFlagFocus = 8,
    kWidgetFlagBatch = 16,
    kWidgetFlagOffscreen = 32,
    kWidgetFlagsDefault = kWidgetFlagUpdate | kWidgetFlagDraw | kWidgetFlagMouse | kWidgetFlagFocus,
};

// Passed by pointer down the update, smooth-update and draw walks. A walk uses the
// above-modal flags once it has reached the modal widget (or when there is none) and the
// below-modal flags before it; reaching the modal widget is never undone within a walk.
struct WidgetFlagsState {
    int mAboveModalFlags = 0;
    int mBelowModalFlags = 0;
    bool mReachedModal = false;

    int Current() const { return mReachedModal ? mAboveModalFlags : mBelowModalFlags; }
};
