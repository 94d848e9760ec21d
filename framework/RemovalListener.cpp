#include "framework/RemovalListener.h"

RemovalWidget::~RemovalWidget() {
    DetachRemovalListener();
}

void RemovalWidget::DetachRemovalListener() {
    if (mRemovalListener != nullptr) mRemovalListener->mWatched.erase(this);
    mRemovalListener = nullptr;
}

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

void RemovalWidget::NotifyRemoval(int widgetId) {
    RemovalListener* watcher = mRemovalListener;
    if (watcher == nullptr) return;
    watcher->OnWidgetRemoved(widgetId);
    // The watcher may have let go of this widget itself while it heard the news.
    if (mRemovalListener == watcher) DetachRemovalListener();
}
