#pragma once

// Hears every line of text a drawing context draws (Graphics::DrawString, which all of its
// text operations pass), for a tool that measures where texts land on the screen. The game
// installs none: without one, a line costs one load of a null pointer. Called on the thread
// that draws, as the line is drawn.

#include "graphics/Color.h"
#include "graphics/Rect.h"

#include <string>

class Font;
class ImageInterface;

class TextListener {
public:
    struct Line {
        const std::string& mText;
        Font* mFont;
        // In the destination's coordinates, the translation and the transform applied (the
        // bounds of the four corners under one): the box the font's own glyphs cover
        // (Font::InkBounds), else the pen's advance by the font's ascent and descent.
        FRect mExtent;
        FRect mClip; // the destination's area the line may reach
        Color mColor;
        const ImageInterface* mDestination; // compared only
    };

    virtual ~TextListener() = default;
    virtual void TextDrawn(const Line& line) = 0;
};
