#pragma once

// Told about every mouse press the widget manager receives, before and after the press is
// routed (WidgetManager::AddMouseListener). The manager never owns or deletes a listener.
class ClickListener {
public:
    virtual void BeforeMouseDown(int /*clickCount*/) {}
    virtual void AfterMouseDown(int /*clickCount*/) {}

protected:
    ~ClickListener() = default;
};
