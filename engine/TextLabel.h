#pragma once

#include "engine/DynamicWidget.h"

#include <string>

class Font;
class Graphics;

// One line of text in a font of the font table, placed by a justification about x: -1 (or
// anything but 0 and 1) starts it there, 0 centres it, 1 ends it there. Its size is the text's
// in that font. Main thread only.
class TextLabel : public DynamicWidget {
public:
    TextLabel(const std::string& text, int x, int y, const std::string& fontName, int justification);

    void Draw(Graphics* g) override;

    std::string mText;
    std::string mFontName;
};

// The text widgets' colour: white, faded by the opacity; false when nothing is to be drawn.
// Sets the context's font (null for a name the table lacks, which also draws nothing).
bool PrepareTextDraw(Graphics* g, const std::string& fontName, float opacity);
