/*
 * Measures and places one line of text at construction, then draws it in white faded by its
 * opacity. The size is not measured again if the text or font name changes later, though drawing
 * looks the font up by name each time.
 */
#include "engine/TextLabel.h"

#include "engine/Fonts.h"
#include "graphics/Color.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"

bool PrepareTextDraw(Graphics* g, const std::string& fontName, float opacity) {
    Font* font = FindFont(fontName);
    g->SetFont(font);
    // Written as a negation so that a NaN opacity also draws nothing.
    if (font == nullptr || !(opacity > 0.0f)) return false;
    Color color = Color::White;
    if (opacity < 1.0f)
        color = Color::Multiply(color, Color(255, 255, 255, static_cast<int>(opacity * 255.0f)));
    g->SetColor(color);
    return true;
}

TextLabel::TextLabel(const std::string& text, int x, int y, const std::string& fontName, int justification)
    : DynamicWidget(x, y, nullptr, 1.0f), mText(text), mFontName(fontName) {
    int width = 0;
    int height = 0;
    if (Font* font = FindFont(fontName)) {
        width = font->StringWidth(text);
        height = font->GetHeight();
    }
    float left = static_cast<float>(x);
    // Whole-number halving: a width of 101 centred on 200 starts at 150.
    if (justification == 0)
        left -= static_cast<float>(width / 2);
    else if (justification == 1)
        left -= static_cast<float>(width);
    SetPos(left, static_cast<float>(y));
    mWidth = width;
    mHeight = height;
}

void TextLabel::Draw(Graphics* g) {
    if (!PrepareTextDraw(g, mFontName, mOpacity)) return;
    g->DrawString(mText, 0, g->GetFont()->GetAscent());
}
