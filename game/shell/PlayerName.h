#pragma once

// What a player's name may hold, wherever one is typed or pasted (the title screen's name
// entry, the player-select menu's rows): at most kMaxPlayerNameLength characters, the ASCII
// letters "A" to "Z" and "a" to "z", and blanks after the first character. Bytes from 0x80 up
// (accented letters of Windows-1252 and the bytes of other encodings) are never letters here.

#include <string>

inline constexpr size_t kMaxPlayerNameLength = 10;

// Whether the character may follow the text: false once the text is full, true for a letter,
// true for a blank only when the text is not empty.
bool IsAllowedNameChar(const std::string& text, char c);
// Whether the whole text is such a name, character after character (the empty text is).
bool IsAllowedName(const std::string& text);
