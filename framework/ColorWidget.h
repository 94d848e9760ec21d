#pragma once

#include "framework/Widget.h"
#include "graphics/Color.h"

#include <vector>

// A widget with a growable table of colours, indexed by the meaning its subclass gives them.
class ColorWidget : public Widget {
public:
    ~ColorWidget() override = default;

    // Grows the table to index + 1 entries when needed.
    void SetColor(int index, const Color& color);

    std::vector<Color> mColors;
};
