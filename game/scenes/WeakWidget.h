#pragma once

// A pointer to an animated widget that its holder does not own and cannot watch (a widget
// listens to one RemovalListener only, and script hosts watch the widgets they register): the
// widget is looked up in the engine's record of live widgets by its id on every read, so the
// holder never reaches a widget that has been deleted. A widget that has left the tree but
// waits for its deferred deletion still reads; holders that care look at its parent. Main
// thread only.

#include "engine/DynamicWidget.h"

template <typename T> class WeakWidget {
public:
    WeakWidget() = default;

    void Set(T* widget) {
        mWidget = widget;
        mId = widget != nullptr ? widget->mId : 0;
    }
    void Reset() { Set(nullptr); }
    // Null once the widget is deleted.
    T* Get() const { return mWidget != nullptr && DynamicWidget::IsLive(mWidget, mId) ? mWidget : nullptr; }
    // Whether the widget id is the one held (ids are never reused), alive or not.
    bool Is(int id) const { return mWidget != nullptr && mId == id; }

private:
    T* mWidget = nullptr;
    int mId = 0;
};
