/*
 * Reads a descriptor file, cuts it into commands at semicolons, splits each command into words and
 * nested lists, and passes the result to HandleCommand. The remaining methods turn a command's
 * arguments into texts, numbers or lists, replacing names by the values in the define table.
 * Quotes stay on the words through tokenising, because resolving needs them to tell quoted text
 * from a name. The table owns its values: lookups lend a pointer, while resolved lists hold
 * copies. Failures come back as false, in some cases with an error set as well.
 */
#include "graphics/DescParser.h"

#include "base/PakInterface.h"
#include "base/Utilities.h"

namespace {

// No real descriptor comes near these; they keep hostile text from exhausting the stack
// (nested lists are read, copied and freed recursively) or the memory (each define may
// double the size of the last).
constexpr int kMaxListDepth = 64;
// That is 65536 elements for one resolved value, a list counting as one besides its contents. When
// every define holds the one before it twice, the count passes this within sixteen steps.
constexpr size_t kMaxValueElements = 1 << 16;

// A comma separates just as a blank does, so "a, b" and "a b" give the same two words.
bool IsWordBreak(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == ',';
}

std::string DereferenceError(const std::string& word) {
    return "Unable to Dereference \"" + word + "\"";
}

} // namespace

DescParser::~DescParser() {
    for (auto& entry : mDefineMap)
        delete entry.second;
    mDefineMap.clear();
}

// Quotes and backslashes are followed here only to find where commands end; they are copied into
// the command for Tokenize to interpret. Loading stops at the first failing command, and those
// handled before it keep their effect.
bool DescParser::LoadDescriptor(const std::string& path) {
    if (!OpenFile(path)) return false;

    bool lineStart = true;
    bool inComment = false;
    bool inSingleQuotes = false;
    bool inDoubleQuotes = false;
    bool escapePending = false;
    mCurrentCommand.clear();

    char16_t wide;
    while (GetChar(&wide)) {
        // Dropping carriage returns makes both common kinds of line ending read alike.
        if (wide == '\r') continue;
        // Only a '#' that comes first on a line, or first after a semicolon, starts a comment.
        // Later in a line it is ordinary text.
        if (lineStart) {
            if (wide == ' ' || wide == '\t' || wide == '\n') continue;
            lineStart = false;
            if (wide == '#') {
                inComment = true;
                continue;
            }
        }
        if (wide == '\n') {
            lineStart = true;
            if (inComment) {
                inComment = false;
                continue;
            }
            if (escapePending) {
                mCurrentCommand += '\\';
                escapePending = false;
            }
            // The line end is kept, since Tokenize treats it as a word break; otherwise the last
            // word of one line would join the first of the next.
            mCurrentCommand += '\n';
            continue;
        }
        if (inComment) continue;

        // Characters beyond one byte become the program's 8-bit text, so that one which is
        // not a syntax character never acts as one.
        const char c = CharToCodePage(wide);
        if ((wide == '\'' && !inDoubleQuotes) || (wide == '"' && !inSingleQuotes)) {
            // An escaped quote does not open or close anything. In 'a\';b' the string therefore
            // goes on past the second quote, and the semicolon does not end the command.
            if (escapePending) {
                mCurrentCommand += '\\';
                escapePending = false;
            } else if (wide == '\'') {
                inSingleQuotes = !inSingleQuotes;
            } else {
                inDoubleQuotes = !inDoubleQuotes;
            }
            mCurrentCommand += c;
            continue;
        }
        if (wide == '\\' && (inSingleQuotes || inDoubleQuotes)) {
            if (escapePending) {
                // The pair is complete, so a quote right after it closes the string again.
                mCurrentCommand += "\\\\";
                escapePending = false;
            } else {
                escapePending = true;
            }
            continue;
        }
        if (escapePending) {
            mCurrentCommand += '\\';
            escapePending = false;
        }
        if (wide == ';' && !inSingleQuotes && !inDoubleQuotes) {
            if (!mCurrentCommand.empty() && !ParseCommand(mCurrentCommand)) return false;
            mCurrentCommand.clear();
            lineStart = true;
            inComment = false;
            inSingleQuotes = false;
            inDoubleQuotes = false;
            continue;
        }
        mCurrentCommand += c;
    }
    // GetChar answers false both at the end of the file and on a failure. This check keeps a
    // command cut short by a failure from being run.
    if (HasFailed()) return false; // an illegal character ends the load
    if (escapePending) mCurrentCommand += '\\';
    // The last command needs no semicolon.
    if (!mCurrentCommand.empty() && !ParseCommand(mCurrentCommand)) return false;
    mCurrentCommand.clear();
    return true;
}

bool DescParser::ParseCommand(const std::string& command) {
    ListDataElement params;
    size_t pos = 0;
    if (!Tokenize(command, &pos, &params, 0)) return false;
    // Text made up of separators alone is no command and no error.
    if (params.mElementVector.empty()) return true;
    if (params.mElementVector[0]->mIsList) {
        SetError("Missing Command");
        return false;
    }
    return HandleCommand(params);
}

// Fills list from text at pos; a nested list (depth above 0) ends at its ')'.
bool DescParser::Tokenize(const std::string& text, size_t* pos, ListDataElement* list, int depth) {
    bool inSingleQuotes = false;
    bool inDoubleQuotes = false;
    bool escape = false;
    SingleDataElement* word = nullptr; // owned by list once made

    // A word is created with its first character, so a run of separators adds no empty elements.
    // It joins the list at once, so a later error return does not leave it without an owner.
    auto append = [&](char c) {
        if (!word) {
            word = new SingleDataElement();
            list->mElementVector.push_back(word);
        }
        word->mString += c;
    };

    while (*pos < text.size()) {
        const char c = text[(*pos)++];
        if (escape) {
            escape = false;
            append(c);
            continue;
        }
        if (c == '\\') {
            escape = true;
            continue;
        }
        if ((c == '\'' && !inDoubleQuotes) || (c == '"' && !inSingleQuotes)) {
            if (c == '\'')
                inSingleQuotes = !inSingleQuotes;
            else
                inDoubleQuotes = !inDoubleQuotes;
            append(c);
            continue;
        }
        if (inSingleQuotes || inDoubleQuotes) {
            append(c);
            continue;
        }
        if (c == ')') {
            if (depth == 0) {
                SetError("Unexpected List End");
                return false;
            }
            // The position is shared with the caller and already stands behind the parenthesis, so
            // the outer list carries on from there.
            return true;
        }
        if (c == '(') {
            // A parenthesis directly after a word is refused: "a (b)" is accepted, "a(b)" is not.
            if (word) {
                SetError("Unexpected List Start");
                return false;
            }
            if (depth + 1 > kMaxListDepth) {
                SetError("List Nesting Too Deep");
                return false;
            }
            ListDataElement* nested = new ListDataElement();
            // The nested list is attached before it is filled, so that a failure inside it leaves
            // no orphan.
            list->mElementVector.push_back(nested);
            if (!Tokenize(text, pos, nested, depth + 1)) return false;
            continue;
        }
        if (IsWordBreak(c)) {
            // This ends the word without freeing it; the list still holds it.
            word = nullptr;
            continue;
        }
        append(c);
    }
    if (inSingleQuotes) {
        SetError("Unterminated Single Quotes");
        return false;
    }
    if (inDoubleQuotes) {
        SetError("Unterminated Double Quotes");
        return false;
    }
    // A nested call normally returns at its closing parenthesis, so arriving here with a depth
    // above 0 means the text ran out first.
    if (depth > 0) {
        SetError("Unterminated List");
        return false;
    }
    return true;
}

// Names are compared without regard to case. The pointer is lent and becomes invalid once
// SetDefine replaces that name.
DataElement* DescParser::GetDefine(const std::string& name) {
    auto found = mDefineMap.find(UpperCaseString(name));
    return found == mDefineMap.end() ? nullptr : found->second;
}

// Takes ownership of value and deletes the one it replaces. The name must already be in upper
// case, since GetDefine looks up nothing else.
void DescParser::SetDefine(const std::string& upperName, DataElement* value) {
    auto found = mDefineMap.find(upperName);
    if (found != mDefineMap.end()) {
        delete found->second;
        found->second = value;
    } else {
        mDefineMap[upperName] = value;
    }
}

bool DescParser::ToInteger(const std::string& word, int* out) {
    if (!ParseInteger(word, out)) return false;
    // After the conversion the whole word is checked, so trailing text is refused. "-12" and
    // "0x1F" can pass, while "12px", "0x" and "+5" fail.
    size_t i = word[0] == '-' ? 1 : 0;
    bool hex = false;
    if (word.size() > i + 1 && word[i] == '0' && (word[i + 1] == 'x' || word[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == word.size()) return false;
    for (; i < word.size(); ++i) {
        const char c = word[i];
        const bool digit =
            (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit) return false;
    }
    return true;
}

// Only the first character decides. ResolveInto therefore never looks up a name beginning with a
// digit or a sign.
bool DescParser::IsLiteral(const std::string& word) {
    if (word.empty()) return false;
    const char c = word[0];
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '\'' || c == '"';
}

// Within the word, a doubled quote stands for one quote character: 'it''s' becomes it's, because a
// quote is kept only when another one precedes it.
std::string DescParser::Unquote(const std::string& word) {
    if (word.empty() || (word[0] != '\'' && word[0] != '"')) return word;
    const char quote = word[0];
    std::string result;
    result.reserve(word.size());
    for (size_t i = 0; i < word.size(); ++i) {
        if (word[i] != quote || (i > 0 && word[i - 1] == quote)) result += word[i];
    }
    return result;
}

bool DescParser::ResolveList(const ListDataElement* source, ListDataElement* out) {
    // The output is cleared before the source is read, so the two must be different lists. After a
    // failure it may hold part of the value.
    out->Clear();
    size_t budget = kMaxValueElements;
    return ResolveInto(source, out, 1, &budget);
}

namespace {

// The elements of a value and its depth below the list holding it, counted until either
// passes its limit.
bool FitsLimits(const DataElement* element, int depth, size_t* budget) {
    // Testing before the decrement keeps the unsigned budget from wrapping around. The walk runs
    // before anything is copied, so an oversized define costs no memory.
    if (*budget == 0) return false;
    --*budget;
    if (!element->mIsList) return true;
    if (depth > kMaxListDepth) return false;
    for (const DataElement* child : static_cast<const ListDataElement*>(element)->mElementVector) {
        if (!FitsLimits(child, depth + 1, budget)) return false;
    }
    return true;
}

} // namespace

bool DescParser::ResolveInto(const ListDataElement* source, ListDataElement* out, int depth, size_t* budget) {
    for (const DataElement* element : source->mElementVector) {
        if (*budget == 0 || depth > kMaxListDepth) {
            SetError("Value Too Large");
            return false;
        }
        if (element->mIsList) {
            --*budget;
            ListDataElement* nested = new ListDataElement();
            out->mElementVector.push_back(nested);
            if (!ResolveInto(static_cast<const ListDataElement*>(element), nested, depth + 1, budget))
                return false;
            continue;
        }
        const std::string& text = static_cast<const SingleDataElement*>(element)->mString;
        if (!text.empty() && (text[0] == '\'' || text[0] == '"')) {
            // The result no longer shows that the text was quoted, so resolving it a second time
            // could take it for a name.
            --*budget;
            out->mElementVector.push_back(new SingleDataElement(Unquote(text)));
        } else if (IsLiteral(text)) {
            --*budget;
            out->mElementVector.push_back(new SingleDataElement(text));
        } else {
            const DataElement* define = GetDefine(text);
            if (!define) {
                SetError(DereferenceError(text));
                return false;
            }
            if (!FitsLimits(define, depth, budget)) {
                SetError("Value Too Large");
                return false;
            }
            // A define is copied as it stands: names inside it are not looked up, and a list stays
            // nested. If Sizes is (1, 2), then (Sizes, 3) becomes ((1, 2), 3).
            out->mElementVector.push_back(define->Duplicate());
        }
    }
    return true;
}

bool DescParser::GetString(const DataElement* source, std::string* out) {
    out->clear();
    if (source->mIsList) return false;
    const std::string& text = static_cast<const SingleDataElement*>(source)->mString;
    // Unlike in ResolveInto, an unknown name is no error here; the word itself is the text.
    const DataElement* define = GetDefine(text);
    if (define) {
        if (define->mIsList) return false;
        *out = Unquote(static_cast<const SingleDataElement*>(define)->mString);
        return true;
    }
    *out = Unquote(text);
    return true;
}

// Accepts flat lists only. A nested list empties the output and answers false without setting an
// error.
bool DescParser::TextsOf(const ListDataElement* list, std::vector<std::string>* out) {
    for (const DataElement* element : list->mElementVector) {
        if (element->mIsList) {
            out->clear();
            return false;
        }
        out->push_back(static_cast<const SingleDataElement*>(element)->mString);
    }
    return true;
}

bool DescParser::GetValues(const DataElement* source, std::vector<std::string>* out) {
    out->clear();
    if (!source->mIsList) {
        // A lone word has to name a define that is a list. Even a number such as 5 is looked up as
        // a name, and fails if there is none.
        const std::string& text = static_cast<const SingleDataElement*>(source)->mString;
        const DataElement* define = GetDefine(text);
        if (!define) {
            SetError(DereferenceError(text));
            return false;
        }
        if (!define->mIsList) return false;
        return TextsOf(static_cast<const ListDataElement*>(define), out);
    }
    ListDataElement resolved;
    if (!ResolveList(static_cast<const ListDataElement*>(source), &resolved)) return false;
    return TextsOf(&resolved, out);
}

bool DescParser::GetIntegers(const DataElement* source, std::vector<int>* out) {
    out->clear();
    std::vector<std::string> texts;
    if (!GetValues(source, &texts)) return false;
    out->reserve(texts.size());
    for (const std::string& text : texts) {
        int value = 0;
        // On a bad element the output keeps the numbers before it: (1, 2x, 3) fails with 1 stored,
        // so callers must go by the result.
        if (!ToInteger(text, &value)) return false;
        out->push_back(value);
    }
    return true;
}

bool DescParser::GetDoubles(const DataElement* source, std::vector<double>* out) {
    out->clear();
    std::vector<std::string> texts;
    if (!GetValues(source, &texts)) return false;
    out->reserve(texts.size());
    for (const std::string& text : texts) {
        double value = 0.0;
        // ParseDouble alone decides what is accepted; there is no second check of the characters
        // as in ToInteger.
        if (!ParseDouble(text, &value)) return false;
        out->push_back(value);
    }
    return true;
}

bool DescParser::GetList(const DataElement* source, ListDataElement* out) {
    if (source->mIsList) return ResolveList(static_cast<const ListDataElement*>(source), out);
    // The word is read after this, so source must not be an element of out. An unknown name, or
    // one that is not a list, answers false with out empty and no error set.
    out->Clear();
    const DataElement* define = GetDefine(static_cast<const SingleDataElement*>(source)->mString);
    if (!define || !define->mIsList) return false;
    for (const DataElement* element : static_cast<const ListDataElement*>(define)->mElementVector)
        out->mElementVector.push_back(element->Duplicate());
    return true;
}

// Words appear as stored, including any quotes, and lists recursively in parentheses, such as (a,
// (b, c)); an empty list gives ().
std::string DescParser::ElementToString(const DataElement* element) {
    if (!element->mIsList) return static_cast<const SingleDataElement*>(element)->mString;
    std::string result = "(";
    bool first = true;
    for (const DataElement* child : static_cast<const ListDataElement*>(element)->mElementVector) {
        if (!first) result += ", ";
        first = false;
        result += ElementToString(child);
    }
    return result + ")";
}
