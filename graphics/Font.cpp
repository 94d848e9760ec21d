/*
 * Neutral defaults for fonts that override little: zero widths, no drawing, and single-character
 * measuring routed through the virtual StringWidth.
 */
#include "graphics/Font.h"

int Font::StringWidth(const std::string&) {
    return 0;
}

int Font::CharWidth(char c) {
    return StringWidth(std::string(1, c));
}

int Font::CharWidthKern(char c, char) {
    return CharWidth(c);
}

int Font::DrawString(Graphics*, int, int, const std::string&, const Color&, const FRect&) {
    return 0;
}

bool Font::InkBounds(const std::string&, int, int, Rect*) {
    return false;
}
