#pragma once

// The base of every reader of an XML data file under "properties/": opens the file through
// the pack layer, hands each element start, element end and text item to a virtual handler,
// and offers the attribute readers the data classes share. A syntax error is reported once,
// with its line and file, through the application's fatal-error box; reading then stops,
// what was read so far stays, and the program goes on. A missing file is skipped silently.
//
// One reader object is used by one thread at a time.

#include "base/XMLParser.h"

#include <string>

class Parser {
public:
    Parser() = default;
    virtual ~Parser() = default;
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // The handlers; each gets the item's name (for a text item: the text).
    virtual void StartElement(const std::string& name) { (void)name; }
    virtual void EndElement(const std::string& name) { (void)name; }
    virtual void Text(const std::string& text) { (void)text; }

    // ParseFile("properties/" + fileName).
    void LoadFile(const std::string& fileName);
    // The path in the pack or on disk.
    void ParseFile(const std::string& path);
    void ParseElements(XMLParser* xml);

    // The current element's attributes. A missing one reads as the empty text (one shared
    // text, valid as long as the program runs), 0, 0.0 or false, or as the given default.
    const std::string& GetAttribute(const std::string& name) const;
    bool HasAttribute(const std::string& name) const;
    int GetAttributeInt(const std::string& name) const;
    int GetAttributeIntDefault(const std::string& name, int defaultValue) const;
    // True exactly for "true" and "1"; "TRUE" and "yes" read as false.
    bool GetBoolAttribute(const std::string& name) const;
    bool GetAttributeBoolDefault(const std::string& name, bool defaultValue) const;
    // The decimal number; the single-precision reader narrows the same number.
    double GetAttributeDouble(const std::string& name) const;
    float GetAttributeFloat(const std::string& name) const;

    XMLElement mElement;    // the current item
    bool mAbort = false;    // a handler sets it to stop reading the rest of the file
    std::string mErrorText; // a handler's message; reported like a syntax error
    // A reader of saved data sets it: a file that ends inside an element was cut short and
    // is reported like a syntax error.
    bool mRequireComplete = false;
    // The message of the last failure reported; empty while every file read was sound.
    std::string mReportedError;
};

// Decimal, or hexadecimal after "0x"/"0X", with an optional '-'; reading stops at the first
// character that does not fit ("-12abc" gives -12); "" and "abc" give 0.
int StrToInt(const std::string& text);
// The decimal number, narrowed to single precision; 0 for a text that is not one.
float StrToFloat(const std::string& text);
