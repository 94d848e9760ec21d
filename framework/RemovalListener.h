#pragma once

#include "framework/RemovalWidget.h"

#include <set>

// Watches widgets and hears when one of them leaves its parent.
class RemovalListener {
public:
    RemovalListener() = default;
    RemovalListener(const RemovalListener&) = delete;
    RemovalListener& operator=(const RemovalListener&) = delete;
    virtual void OnWidgetRemoved(int /*widgetId*/) {}
    // Clears the listener of every watched widget.
    virtual ~RemovalListener();

    // Nothing when the widget already names this listener; otherwise it leaves its old
    // listener and joins this one.
    void Attach(RemovalWidget* widget);

    std::set<RemovalWidget*> mWatched; // not owned
};
