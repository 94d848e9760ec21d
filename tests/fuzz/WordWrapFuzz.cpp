// Word wrap over arbitrary text and widths: it ends, every line fits unless it is one character
// or ends in a hyphen that overflowed, no line holds a line feed, and measuring agrees with
// writing. The first two bytes are the signed width, the third the justification.
#include "graphics/Font.h"
#include "graphics/Graphics.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Glyph widths 0 to 15 from the byte, so empty and wide glyphs both occur.
class VariableFont : public Font {
public:
    VariableFont() {
        mAscent = 10;
        mAscentPadding = 1;
        mHeight = 14;
        mLineSpacingOffset = 3;
    }
    int CharWidth(char c) override { return static_cast<unsigned char>(c) % 16; }
    int StringWidth(const std::string& text) override {
        int width = 0;
        for (char c : text)
            width += CharWidth(c);
        return width;
    }
    int DrawString(Graphics*, int, int, const std::string& text, const Color&, const FRect&) override {
        mLines.push_back(text);
        return StringWidth(text);
    }
    Font* Duplicate() override { return new VariableFont(*this); }

    std::vector<std::string> mLines;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int width = static_cast<int16_t>(static_cast<uint16_t>(data[0] | data[1] << 8));
    const int justification = data[2] % 3 - 1;
    const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);

    VariableFont font;
    Graphics g(nullptr);
    g.SetFont(&font);
    int widest = -1;
    const int height = g.WriteWordWrapped(&widest, Rect(0, 0, width, 0), text, -1, justification);

    int written = 0;
    for (const std::string& line : font.mLines) {
        if (line.find('\n') != std::string::npos) __builtin_trap();
        const int w = font.StringWidth(line);
        const bool hangingHyphen = line.size() > 1 && line.back() == '-' &&
                                   font.StringWidth(line.substr(0, line.size() - 1)) <= width;
        if (w > width && line.size() > 1 && !hangingHyphen) __builtin_trap();
        if (w > widest) __builtin_trap();
        written += static_cast<int>(line.size());
    }
    if (written > static_cast<int>(text.size())) __builtin_trap();

    int measuredWidest = -1;
    if (g.GetWordWrappedHeight(width, text, -1, &measuredWidest) != height || measuredWidest != widest)
        __builtin_trap();
    return 0;
}
