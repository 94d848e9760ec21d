#pragma once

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
