/*
 * Turns source text into the flat list of tokens a parser reads, in two passes. RawLexer first
 * cuts the whole text into tokens, noting which logical line each is on and whether it opens that
 * line. Preprocessor then walks that list: it obeys directives, drops skipped groups and replaces
 * macro names by their bodies. HlslTokenize joins the two, lexing the caller's defines as well and
 * storing them before the walk starts. Errors leave through HlslFail with a position, so no
 * partial list is returned.
 */
#include "platform/d3dx9/HlslLexer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

// Always throws, and callers lean on that: needName, for one, reads words[1] right after its
// check.
void HlslFail(HlslPos pos, std::string message) {
    throw HlslError{pos, std::move(message)};
}

namespace {

struct RawToken {
    HlslToken token;
    int logicalLine = 0; // a directive ends where this changes
    // True for the first token of a logical line, the only place where '#' opens a directive.
    bool lineStart = false;
};

// Plain ASCII ranges, so the answer depends neither on the locale nor on whether char is signed.
bool IsIdentStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Longest first.
const char* const kPunctuators[] = {"<<=", ">>=", "++", "--", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=",
                                    "==",  "!=",  "<=", ">=", "&&", "||", "<<", ">>", "::", "+",  "-",  "*",
                                    "/",   "%",   "=",  "<",  ">",  "!",  "~",  "&",  "|",  "^",  "?",  ":",
                                    ";",   ",",   ".",  "(",  ")",  "{",  "}",  "[",  "]",  "#"};

class RawLexer {
public:
    RawLexer(const char* text, std::size_t length) : mEnd(text + length), mCur(text) {}

    std::vector<RawToken> Run() {
        std::vector<RawToken> out;
        bool lineStart = true;
        for (;;) {
            lineStart = SkipBlanks(lineStart);
            RawToken raw;
            raw.lineStart = lineStart;
            raw.logicalLine = mLogicalLine;
            raw.token.pos = mPos;
            if (mCur >= mEnd) {
                // The closing token is pushed as constructed, carrying only a position.
                // Preprocessor's loops have no bounds check and stop on the kind End, so the list
                // must finish with it.
                out.push_back(raw);
                return out;
            }
            if (out.size() >= kHlslMaxTokens) HlslFail(mPos, "source too large");
            Lex(raw.token);
            out.push_back(std::move(raw));
            lineStart = false;
        }
    }

private:
    // Past the end this answers '\0', which matches none of the characters tested for, so
    // lookahead needs no length check of its own.
    char Peek(std::size_t ahead = 0) const { return mCur + ahead < mEnd ? mCur[ahead] : '\0'; }

    // Needs mCur < mEnd, since it reads the current character. All movement goes through here to
    // keep mPos in step; columns count bytes, and a tab counts as one.
    void Advance() {
        if (*mCur == '\n') {
            ++mPos.line;
            mPos.column = 1;
        } else {
            ++mPos.column;
        }
        ++mCur;
    }

    // Blanks, comments and line splices; answers whether a new logical line began.
    bool SkipBlanks(bool lineStart) {
        while (mCur < mEnd) {
            const char c = *mCur;
            if (c == '\n') {
                Advance();
                ++mLogicalLine;
                lineStart = true;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                Advance();
            } else if (c == '\\' && (Peek(1) == '\n' || (Peek(1) == '\r' && Peek(2) == '\n'))) {
                // A splice moves mPos to the next physical line but leaves mLogicalLine alone.
                // That is how a #define continued with a backslash stays one directive while
                // errors still name the real line.
                Advance();
                if (*mCur == '\r') Advance();
                Advance();
            } else if (c == '/' && Peek(1) == '/') {
                // Stops before the newline, so the next turn of the outer loop counts the logical
                // line.
                while (mCur < mEnd && *mCur != '\n')
                    Advance();
            } else if (c == '/' && Peek(1) == '*') {
                const HlslPos start = mPos;
                Advance();
                Advance();
                for (;;) {
                    if (mCur >= mEnd) HlslFail(start, "unterminated comment");
                    if (*mCur == '*' && Peek(1) == '/') {
                        Advance();
                        Advance();
                        break;
                    }
                    if (*mCur == '\n') {
                        ++mLogicalLine;
                        lineStart = true;
                    }
                    Advance();
                }
            } else {
                break;
            }
        }
        return lineStart;
    }

    void Lex(HlslToken& token) {
        const char c = *mCur;
        const char* start = mCur;
        if (IsIdentStart(c)) {
            while (mCur < mEnd && (IsIdentStart(*mCur) || IsDigit(*mCur)))
                Advance();
            token.kind = HlslTokenKind::Identifier;
            token.text.assign(start, mCur);
            if (token.text.size() > kHlslMaxSpelling) HlslFail(token.pos, "identifier too long");
            return;
        }
        // Tested before the punctuators so that ".5" is one number; in "a.x" no digit follows the
        // dot, and it becomes a punctuator.
        if (IsDigit(c) || (c == '.' && IsDigit(Peek(1)))) {
            LexNumber(token);
            return;
        }
        if (c == '"') {
            Advance();
            while (mCur < mEnd && *mCur != '"' && *mCur != '\n')
                Advance();
            if (mCur >= mEnd || *mCur != '"') HlslFail(token.pos, "unterminated string");
            token.kind = HlslTokenKind::String;
            // The text is kept without its quotes. Backslashes have no special meaning, so the
            // first quote ends the string.
            token.text.assign(start + 1, mCur);
            Advance();
            return;
        }
        // The first match wins, hence the order of the table: with "<<" ahead of "<<=", the latter
        // would split into "<<" and "=".
        for (const char* p : kPunctuators) {
            const std::size_t n = std::strlen(p);
            if (static_cast<std::size_t>(mEnd - mCur) >= n && std::memcmp(mCur, p, n) == 0) {
                for (std::size_t i = 0; i < n; ++i)
                    Advance();
                token.kind = HlslTokenKind::Punctuator;
                token.text = p;
                return;
            }
        }
        char shown[16];
        // Without the cast, a byte such as 0xE9 would be sign-extended where char is signed and
        // print as 0xFFFFFFE9.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F)
            std::snprintf(shown, sizeof shown, "'%c'", c);
        else
            std::snprintf(shown, sizeof shown, "0x%02X", byte);
        HlslFail(token.pos, std::string("invalid character ") + shown);
    }

    void LexNumber(HlslToken& token) {
        const char* start = mCur;
        bool isFloat = false;
        if (*mCur == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
            Advance();
            Advance();
            const char* digits = mCur;
            while (mCur < mEnd && IsHexDigit(*mCur))
                Advance();
            if (mCur == digits) HlslFail(token.pos, "invalid hexadecimal literal");
            const std::string spelling(digits, mCur);
            while (mCur < mEnd && (*mCur == 'u' || *mCur == 'U' || *mCur == 'l' || *mCur == 'L'))
                Advance();
            Finish(token, start, false, spelling, 16);
            return;
        }
        while (mCur < mEnd && IsDigit(*mCur))
            Advance();
        if (mCur < mEnd && *mCur == '.') {
            isFloat = true;
            Advance();
            while (mCur < mEnd && IsDigit(*mCur))
                Advance();
        }
        if (mCur < mEnd && (*mCur == 'e' || *mCur == 'E')) {
            const char sign = Peek(1);
            // The 'e' is taken only when digits follow, after a sign or directly. In "1e+" it
            // stays unread, and the check after the suffixes rejects the literal.
            if (IsDigit(sign) || ((sign == '+' || sign == '-') && IsDigit(Peek(2)))) {
                isFloat = true;
                Advance();
                if (*mCur == '+' || *mCur == '-') Advance();
                while (mCur < mEnd && IsDigit(*mCur))
                    Advance();
            }
        }
        // Cut before the suffix is read, so the conversion sees digits only: "2.5e-3f" gives
        // "2.5e-3" here, while the token's text keeps the 'f'.
        const std::string spelling(start, mCur);
        if (mCur < mEnd && (*mCur == 'f' || *mCur == 'F' || *mCur == 'h' || *mCur == 'H')) {
            // The suffix alone makes a float: "1f" has neither point nor exponent.
            isFloat = true;
            Advance();
        } else {
            // Unsigned, long and double suffixes: our numbers are all single-precision floats.
            while (mCur < mEnd && (*mCur == 'u' || *mCur == 'U' || *mCur == 'l' || *mCur == 'L'))
                Advance();
        }
        // A number must not run into a name: "12abc" is an error, not 12 followed by abc.
        if (mCur < mEnd && (IsIdentStart(*mCur) || IsDigit(*mCur)))
            HlslFail(token.pos, "invalid numeric literal");
        Finish(token, start, isFloat, spelling, 10);
    }

    void Finish(HlslToken& token, const char* start, bool isFloat, const std::string& spelling, int base) {
        token.text.assign(start, mCur);
        if (token.text.size() > kHlslMaxSpelling) HlslFail(token.pos, "numeric literal too long");
        if (isFloat) {
            token.kind = HlslTokenKind::Float;
            const double value = std::strtod(spelling.c_str(), nullptr);
            // strtod answers infinity when a double overflows; the second test catches what fits a
            // double but exceeds the largest finite float.
            if (!std::isfinite(value) || std::fabs(value) > 3.4028234663852886e38)
                HlslFail(token.pos, "floating-point literal out of range");
            token.number = value;
            return;
        }
        token.kind = HlslTokenKind::Integer;
        double value = 0;
        for (const char ch : spelling) {
            // Setting bit 0x20 lowers a letter's case, so 'F' and 'f' both give 15. Letters occur
            // only in base 16, as decimal spellings reaching this loop hold digits alone.
            const int digit = IsDigit(ch) ? ch - '0' : (ch | 0x20) - 'a' + 10;
            value = value * base + digit;
            // Checked at each digit, so the value stays small enough for a double to hold exactly.
            // "ff" goes 15, then 15 * 16 + 15 = 255; 4294967295 passes and 4294967296 fails.
            if (value > 4294967295.0) HlslFail(token.pos, "integer literal out of range");
        }
        token.number = value;
    }

    const char* mEnd;
    const char* mCur;
    HlslPos mPos;
    int mLogicalLine = 0;
};

class Preprocessor {
public:
    explicit Preprocessor(std::vector<RawToken> raw) : mRaw(std::move(raw)) {}

    void Define(const std::string& name, std::vector<HlslToken> body) { mMacros[name] = std::move(body); }

    std::vector<HlslToken> Run() {
        std::size_t i = 0;
        while (mRaw[i].token.kind != HlslTokenKind::End) {
            const RawToken& raw = mRaw[i];
            if (raw.lineStart && raw.token.Is("#")) {
                i = Directive(i);
                continue;
            }
            // Depth 0: tokens written in the source keep their own position.
            if (Active()) Expand(raw.token, raw.token.pos, 0);
            ++i;
        }
        // Reports the innermost group still open.
        if (!mConditions.empty()) HlslFail(mConditions.back().pos, "#if without #endif");
        HlslToken end = mRaw[i].token;
        // Added directly rather than through Emit, so the end token does not count against the
        // limit.
        mOut.push_back(end);
        return std::move(mOut);
    }

private:
    struct Condition {
        // Whether the surrounding code was active when the group opened. It is fixed at that
        // point, so a group nested in a skipped one stays skipped on both sides of its #else.
        bool parentActive;
        bool taken;
        bool inElse;
        HlslPos pos;
    };

    bool Active() const {
        return mConditions.empty() || (mConditions.back().parentActive && mConditions.back().taken);
    }

    void Emit(HlslToken token) {
        if (mOut.size() >= kHlslMaxTokens) HlslFail(token.pos, "source too large after macro expansion");
        mOut.push_back(std::move(token));
    }

    void Expand(const HlslToken& token, HlslPos at, int depth) {
        // Macros that expand to nothing emit no tokens: count the work itself.
        if (++mExpansions > kHlslMaxTokens * 8) HlslFail(at, "macro expansion too large");
        // A name met inside its own expansion passes through unchanged, which ends recursion: with
        // A defined as A + 1, A gives the tokens A, +, 1.
        if (token.kind == HlslTokenKind::Identifier && !mExpanding.count(token.text)) {
            const auto macro = mMacros.find(token.text);
            if (macro != mMacros.end()) {
                if (depth >= 64) HlslFail(at, "macro expansion too deep");
                mExpanding.insert(token.text);
                for (const HlslToken& t : macro->second)
                    Expand(t, at, depth + 1);
                // Only nested uses are blocked; the next A in the source expands again.
                mExpanding.erase(token.text);
                return;
            }
        }
        HlslToken copy = token;
        copy.pos = at;
        Emit(std::move(copy));
    }

    // The tokens of the directive starting at index i (the '#'); answers the index after it.
    std::size_t Directive(std::size_t i) {
        const int line = mRaw[i].logicalLine;
        const HlslPos hash = mRaw[i].token.pos;
        std::vector<const HlslToken*> words;
        // The pointers in words stay valid because mRaw is not changed after construction.
        std::size_t j = i + 1;
        for (; mRaw[j].token.kind != HlslTokenKind::End && mRaw[j].logicalLine == line; ++j)
            words.push_back(&mRaw[j].token);
        if (words.empty()) return j; // a lone '#' is allowed
        const HlslToken& name = *words[0];
        const std::string& d = name.text;
        auto needName = [&]() -> const std::string& {
            if (words.size() < 2 || words[1]->kind != HlslTokenKind::Identifier)
                HlslFail(name.pos, "#" + d + " needs a macro name");
            return words[1]->text;
        };
        // The conditionals come before the Active() test because groups inside skipped code must
        // still be pushed and popped, or an inner #endif would close the outer group.
        if (d == "ifdef" || d == "ifndef") {
            const bool defined = mMacros.count(needName()) != 0;
            // Active() is evaluated before the push, so it describes the enclosing code.
            mConditions.push_back({Active(), d == "ifdef" ? defined : !defined, false, hash});
        } else if (d == "else") {
            if (mConditions.empty() || mConditions.back().inElse) HlslFail(name.pos, "#else without #if");
            // With a single #else allowed, one flip is enough: exactly one of the two sides has
            // taken set.
            mConditions.back().taken = !mConditions.back().taken;
            mConditions.back().inElse = true;
        } else if (d == "endif") {
            if (mConditions.empty()) HlslFail(name.pos, "#endif without #if");
            mConditions.pop_back();
        } else if (!Active()) {
            // Other directives of a skipped group do not matter.
        } else if (d == "define") {
            const std::string& macro = needName();
            std::vector<HlslToken> body;
            // Only a parenthesis touching the name marks a function-like macro. For F at column 9,
            // '(' at column 10 is refused, while at column 11 it starts an ordinary body. The
            // lines are compared too, as a splice may put the parenthesis on another line.
            if (words.size() > 2 && words[2]->Is("(") && words[2]->pos.line == words[1]->pos.line &&
                words[2]->pos.column == words[1]->pos.column + static_cast<int>(macro.size()))
                HlslFail(words[2]->pos, "function-like macros are not supported");
            for (std::size_t k = 2; k < words.size(); ++k)
                body.push_back(*words[k]);
            // A later definition replaces an earlier one, the caller's included. An empty body is
            // still a definition: #ifdef sees it, and uses of the name vanish.
            mMacros[macro] = std::move(body);
        } else if (d == "undef") {
            mMacros.erase(needName());
        } else if (d == "pragma") {
            // Packing and warning pragmas change nothing here.
        } else if (d == "include") {
            HlslFail(name.pos, "#include needs an include handler, and none was given");
        } else if (d == "error") {
            std::string text = "#error";
            for (std::size_t k = 1; k < words.size(); ++k)
                text += " " + words[k]->text;
            HlslFail(name.pos, text);
        } else {
            HlslFail(name.pos, "unsupported preprocessor directive '#" + d + "'");
        }
        return j;
    }

    std::vector<RawToken> mRaw;
    std::vector<HlslToken> mOut;
    std::map<std::string, std::vector<HlslToken>> mMacros;
    std::set<std::string> mExpanding;
    std::vector<Condition> mConditions;
    // Runs over the whole source and is not reset for each macro.
    std::size_t mExpansions = 0;
};

} // namespace

std::vector<HlslToken> HlslTokenize(const char* source, std::size_t length,
                                    const std::vector<HlslDefine>& defines) {
    // Refused before any lexing, so the work is bounded by the size limit.
    if (length > kHlslMaxSource) HlslFail({}, "source too large");
    Preprocessor pre(RawLexer(source, length).Run());
    for (const HlslDefine& define : defines) {
        // A definition is only lexed, not preprocessed: a '#' in it is an ordinary token, and
        // macro names in it are replaced when the macro is used.
        std::vector<RawToken> raw = RawLexer(define.definition.data(), define.definition.size()).Run();
        std::vector<HlslToken> body;
        for (RawToken& t : raw)
            if (t.token.kind != HlslTokenKind::End) body.push_back(std::move(t.token));
        pre.Define(define.name, std::move(body));
    }
    return pre.Run();
}
