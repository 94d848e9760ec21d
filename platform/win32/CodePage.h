#pragma once

// The program's 8-bit text is Windows-1252; SDL and the desktop speak UTF-8. These convert
// between the two wherever text crosses (text input, clipboard, titles, message boxes).

#include <string>
#include <string_view>

std::string AnsiToUtf8(std::string_view ansi);
// A character Windows-1252 cannot hold becomes '?'; malformed UTF-8 bytes too.
std::string Utf8ToAnsi(std::string_view utf8);
// Text from outside the program (the command line) as Windows-1252: converted when it is
// valid UTF-8, else taken as 8-bit text already.
std::string ExternalToAnsi(std::string_view text);
// The code point of one Windows-1252 byte, and the byte of a code point (-1 when none).
char32_t AnsiToCodePoint(unsigned char c);
int CodePointToAnsi(char32_t codePoint);
