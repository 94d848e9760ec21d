#pragma once

#include <set>

class RemovalListener;

// The part of a widget that a RemovalListener can watch. Leaving the watcher's set on
// destruction keeps the listener from ever holding a dangling pointer.
class RemovalWidget {
public:
    RemovalWidget() = default;
    RemovalWidget(const RemovalWidget&) = delete;
    RemovalWidget& operator=(const RemovalWidget&) = delete;
    virtual ~RemovalWidget();

    // Leaves the watcher's set and forgets it.
    void DetachRemovalListener();
    // Tells the watcher, if there is one, that the widget of that id is gone, then leaves it.
    void NotifyRemoval(int widgetId);

    RemovalListener* mRemovalListener = nullptr; // not owned
};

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
