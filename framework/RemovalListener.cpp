/*
 * Keeps both sides of a watch in step: the listener's set and the widget's pointer back to it.
 */
#include "framework/RemovalListener.h"

RemovalListener::~RemovalListener() {
    for (RemovalWidget* widget : mWatched)
        widget->mRemovalListener = nullptr;
}

void RemovalListener::Attach(RemovalWidget* widget) {
    if (widget == nullptr || widget->mRemovalListener == this) return;
    widget->DetachRemovalListener();
    widget->mRemovalListener = this;
    mWatched.insert(widget);
}
