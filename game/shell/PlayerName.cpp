#include "game/shell/PlayerName.h"

bool IsAllowedNameChar(const std::string& text, char c) {
    if (text.size() >= kMaxPlayerNameLength) return false;
    // Ranges of the unsigned byte: a signed char from 0x80 up is negative, and the C library's
    // letter tests would read it by the locale, or out of their table.
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) return true;
    return u == ' ' && !text.empty();
}

bool IsAllowedName(const std::string& text) {
    if (text.size() > kMaxPlayerNameLength) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (!IsAllowedNameChar(text.substr(0, i), text[i])) return false;
    return true;
}
