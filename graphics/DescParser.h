#pragma once

// The reader of the descriptor language that bitmap fonts are described in. It cuts a file
// into commands (ended by ';'; '#' first on a line starts a comment; quotes and backslash
// escapes protect ';'), splits each command into words and parenthesised lists, keeps named
// values (defines, case-insensitive) and offers typed accessors that resolve those names. The
// meaning of the commands belongs to the derived class (FontData).
//
// Never throws: an error sets the failed flag and the error text (EncodingParser) and the
// reading operation answers false. One object reads one file on one thread.

#include "base/EncodingParser.h"
#include "graphics/DataElement.h"
#include "graphics/ListDataElement.h"
#include "graphics/SingleDataElement.h"

#include <map>
#include <string>
#include <vector>

class DescParser : public EncodingParser {
public:
    typedef std::map<std::string, DataElement*> DataElementMap;

    DescParser() = default;
    // Frees the defines.
    ~DescParser() override;

    // Opens the file and runs every command; false when it cannot be opened or a command fails.
    bool LoadDescriptor(const std::string& path);

    // The define of that name (upper-cased first), or null.
    virtual DataElement* GetDefine(const std::string& name);
    // Carries out one command; the list's first element is the command word. False stops the load.
    virtual bool HandleCommand(const ListDataElement& params) = 0;

    // Value accessors for command handlers (see the .cpp for the rules of each).
    bool GetString(const DataElement* source, std::string* out);
    bool GetValues(const DataElement* source, std::vector<std::string>* out);
    bool GetIntegers(const DataElement* source, std::vector<int>* out);
    bool GetDoubles(const DataElement* source, std::vector<double>* out);
    bool GetList(const DataElement* source, ListDataElement* out);
    // Copies source into out with quoted words unquoted and names replaced by their values.
    bool ResolveList(const ListDataElement* source, ListDataElement* out);
    // A word as written; a list as "(" + its elements joined by ", " + ")".
    static std::string ElementToString(const DataElement* element);

    // A whole word as an integer: decimal, or hexadecimal after "0x", with an optional '-'.
    // Unlike ParseInteger alone, a word with anything else in it ("Size", "12px") is refused.
    static bool ToInteger(const std::string& word, int* out);

    // Starts with a digit, '-', '+' or a quote.
    static bool IsLiteral(const std::string& word);
    // 'abc' gives abc, 'it''s' gives it's; a word not starting with a quote stays as it is.
    static std::string Unquote(const std::string& word);

    // Command text and define map are the derived class's to read while a command runs.
    std::string mCurrentCommand; // one 8-bit character per decoded character
    DataElementMap mDefineMap;   // keys upper case; values owned

protected:
    // Splits the text and hands the command to HandleCommand.
    bool ParseCommand(const std::string& command);
    // Replaces (deleting the old value) or adds a define; takes ownership of value.
    void SetDefine(const std::string& upperName, DataElement* value);

private:
    bool Tokenize(const std::string& text, size_t* pos, ListDataElement* list, int depth);
    bool ResolveInto(const ListDataElement* source, ListDataElement* out, int depth, size_t* budget);
    bool TextsOf(const ListDataElement* list, std::vector<std::string>* out);
};
