/*
 * Stores colours by index and marks the widget for redrawing.
 */
#include "framework/ColorWidget.h"

#include <cstddef>

void ColorWidget::SetColor(int index, const Color& color) {
    if (index < 0) return;
    // Setting index 4 in an empty table makes five entries, the first four default colours.
    if (static_cast<std::size_t>(index) >= mColors.size())
        mColors.resize(static_cast<std::size_t>(index) + 1);
    mColors[static_cast<std::size_t>(index)] = color;
    MarkDirty();
}
