#pragma once

// Small free functions used throughout the program: formatting and parsing text, path and
// folder handling, the data folder and debug output. They know nothing of the rest of the
// program.
//
// Paths: the program writes its own paths with '\\' (sometimes mixed with the '/' of a
// system folder); every function here that touches the file system accepts both separators.

#include <cstdarg>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// printf-style formatting into a text. A text longer than kMaxFormattedLength characters is
// cut there.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
inline constexpr int kMaxFormattedLength = 1310720;

// One value for FormatChecked: an integer, a real number or a text.
struct FormatArg {
    enum class Kind { kInteger, kReal, kText };
    FormatArg(int value) : mKind(Kind::kInteger), mInteger(value) {}
    FormatArg(double value) : mKind(Kind::kReal), mReal(value) {}
    FormatArg(const char* value) : mKind(Kind::kText), mText(value != nullptr ? value : "") {}
    FormatArg(std::string value) : mKind(Kind::kText), mText(std::move(value)) {}

    Kind mKind;
    int mInteger = 0;
    double mReal = 0;
    std::string mText;
};

// printf-style formatting of a template that comes from data (localized texts, scripts, the
// game's files), so it is checked before use: each conversion takes the next value given,
// which must be of its kind; values left over go unused, as with printf (a counter's text may
// leave out its number), but a conversion without a value is refused. Integers take d, i, u,
// o, x, X; reals f, F, e, E, g, G, a, A; texts s. Flags, a width and a precision (digits only,
// at most 999) are allowed where printf defines them, and "l" before an integer or real
// conversion is ignored; "%%" writes a '%'. Any other template is returned as it is, and a
// debug line says why.
std::string FormatChecked(std::string_view format, std::span<const FormatArg> args);
std::string FormatChecked(std::string_view format, std::initializer_list<FormatArg> args);

// Decimal, or hexadecimal after "0x"/"0X"; an optional leading '-'. Reading stops at the
// first character that does not fit and keeps the value read so far ("12ab" gives 12).
// False only for an empty text (out is then 0). Values wrap at 32 bits.
bool ParseInteger(const std::string& text, int* out);
// An optional '-', decimal digits, optionally '.' and more digits; anything else (exponent,
// '+', spaces, a second '.') gives false with 0.
bool ParseDouble(const std::string& text, double* out);

// 1234567 gives "1,234,567"; a negative number gives an empty text.
std::string FormatThousands(int value);
// The same for sums that may pass what an int holds.
std::string FormatThousands(int64_t value);
std::string TrimWhitespace(const std::string& text);
std::string ToLowerCase(const std::string& text);
// Converts to the program's 8-bit text (Windows-1252); a character it cannot hold makes the
// whole result empty.
std::string WideToNarrow(const std::wstring& text);

// Formats like FormatString and writes the text to the debugger output (OutputDebugStringA:
// standard error when the environment variable BRINDLEWICK_DEBUG_OUTPUT is set, else nowhere).
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Resolves the leading "." and ".." components of path against folder. A path with a drive
// ("C:...") is returned as it is. The result uses '\\' when either argument does, else '/'.
std::string ResolveRelativePath(const std::string& folder, const std::string& path);
// True when a relative name, with either separator, stays below the folder it is read in: not
// empty, not absolute, no drive, no ".." component.
bool StaysBelowFolder(const std::string& name);
// The text after the last separator (the whole path when there is none).
std::string PathFileName(const std::string& path);
// The text before the last separator (empty when there is none).
std::string PathDirectory(const std::string& path);
// Removes one final separator.
std::string StripTrailingSeparator(const std::string& path);

// Creates every folder level of the path, then the path itself; failures are ignored.
void CreateFolderPath(const std::string& path);
// Deletes the folder with everything in it. Symbolic links are removed, never followed, and a
// path that is itself a link is not deleted. True only when every deletion succeeded.
bool DeleteFolderTree(const std::string& path);
// Kept for its callers: per-user folders already give their user full access, so nothing is
// loosened. True when the path exists.
bool GrantEveryoneAccess(const std::string& path);

// The folder where per-user data lives (profiles, the sound cache, the image dump). It is
// "AppData\\" until the application's start-up sets it. Main thread only, or before other
// threads run.
std::string GetDataFolderOverride();
void SetDataFolderOverride(const std::string& folder);
