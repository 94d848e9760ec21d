#pragma once
// The first stage of the shader compiler: source text to tokens, with the preprocessor
// lines applied. Object-like macros (#define, #undef, and the caller's macros), #ifdef,
// #ifndef, #else and #endif are understood; #pragma lines are ignored; every other
// directive is an error, #include too, since no include handler is offered.

#include <cstddef>
#include <string>
#include <vector>

struct HlslPos {
    int line = 1;
    int column = 1;
};

// Every stage of the compiler reports its first error by throwing this; the compiler's
// entry catches it and turns it into the message text.
struct HlslError {
    HlslPos pos;
    std::string message;
};

[[noreturn]] void HlslFail(HlslPos pos, std::string message);

enum class HlslTokenKind : unsigned char { End, Identifier, Integer, Float, Punctuator, String };

struct HlslToken {
    HlslTokenKind kind = HlslTokenKind::End;
    std::string text; // the spelling (a string without its quotes)
    double number = 0;
    HlslPos pos;

    bool Is(const char* punctuator) const { return kind == HlslTokenKind::Punctuator && text == punctuator; }
    bool IsWord(const char* word) const { return kind == HlslTokenKind::Identifier && text == word; }
};

struct HlslDefine {
    std::string name;
    std::string definition;
};

// Limits that keep hostile sources cheap.
inline constexpr std::size_t kHlslMaxSource = 1u << 20; // bytes
inline constexpr std::size_t kHlslMaxTokens = 1u << 18; // after macro expansion
inline constexpr std::size_t kHlslMaxSpelling = 256;    // one identifier or number

// The tokens of a whole source, ending with one End token. Throws HlslError.
std::vector<HlslToken> HlslTokenize(const char* source, std::size_t length,
                                    const std::vector<HlslDefine>& defines);
