#pragma once

// Which widget the widget manager's draw of the screen is drawing at the moment, for a tool
// that hears the texts drawn (TextListener) and asks whose each one is. Off unless switched on
// (one test a widget drawn); then each draw walk marks its span with a scope of this class.
// Kept per thread: only the screen's draw, on the main thread, names a widget.

#include <atomic>

class WidgetContainer;

class WidgetDrawWatch {
public:
    enum class Span {
        kScreen,    // the manager draws the screen (the widget: the manager)
        kWidget,    // within the screen's draw, the widget draws itself, its overlay or children
        kElsewhere, // a draw into an image or a capture: no widget of the screen draws
    };

    WidgetDrawWatch(Span span, WidgetContainer* widget);
    ~WidgetDrawWatch();
    WidgetDrawWatch(const WidgetDrawWatch&) = delete;
    WidgetDrawWatch& operator=(const WidgetDrawWatch&) = delete;

    // Switched on before the game draws its first frame, off after its last.
    static void SetOn(bool on);
    // The widget drawing now within the screen's draw (the manager itself between widgets),
    // or null outside it.
    static WidgetContainer* Current();

private:
    bool mActive = false;
    WidgetContainer* mOuter = nullptr;
};
