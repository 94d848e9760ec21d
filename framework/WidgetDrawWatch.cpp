#include "framework/WidgetDrawWatch.h"

namespace {

std::atomic<bool> gWatchOn{false};
thread_local WidgetContainer* gDrawing = nullptr;

} // namespace

WidgetDrawWatch::WidgetDrawWatch(Span span, WidgetContainer* widget) {
    if (!gWatchOn.load(std::memory_order_relaxed)) return;
    // A widget's span counts only inside the screen's: elsewhere it draws into an image.
    if (span == Span::kWidget && gDrawing == nullptr) return;
    mActive = true;
    mOuter = gDrawing;
    gDrawing = span == Span::kElsewhere ? nullptr : widget;
}

WidgetDrawWatch::~WidgetDrawWatch() {
    if (mActive) gDrawing = mOuter;
}

void WidgetDrawWatch::SetOn(bool on) {
    gWatchOn.store(on, std::memory_order_relaxed);
}

WidgetContainer* WidgetDrawWatch::Current() {
    return gDrawing;
}
