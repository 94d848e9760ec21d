#include "framework/RemovalWidget.h"

#include "framework/RemovalListener.h"

RemovalWidget::~RemovalWidget() {
    DetachRemovalListener();
}

void RemovalWidget::DetachRemovalListener() {
    if (mRemovalListener != nullptr) mRemovalListener->mWatched.erase(this);
    mRemovalListener = nullptr;
}

void RemovalWidget::NotifyRemoval(int widgetId) {
    RemovalListener* watcher = mRemovalListener;
    if (watcher == nullptr) return;
    watcher->OnWidgetRemoved(widgetId);
    // The watcher may have let go of this widget itself while it heard the news.
    if (mRemovalListener == watcher) DetachRemovalListener();
}
