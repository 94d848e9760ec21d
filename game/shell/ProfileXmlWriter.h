#pragma once

// Writes the elements of "profiles.xml" in the file's fixed shape: no declaration, no
// indentation, one blank before each attribute, numbers as "%d", flags as 0 or 1. Every text
// value is escaped, so any name survives being written and read again; a value without '&',
// '<', '>', quotes, line breaks or double blanks is written as it is.
//
// Two turns of the reader need care, and only values that meet them are written otherwise:
// it takes a last attribute value ending in '/' for the "/" of an empty element, and it
// decodes the last value of an empty element a second time.

#include <cstdint>
#include <string>
#include <vector>

class ProfileXmlWriter {
public:
    explicit ProfileXmlWriter(std::string& out) : mOut(out) {}

    void Open(const char* element);
    void Text(const char* name, const std::string& value);
    void Int(const char* name, int value);
    void Flag(const char* name, bool value);
    // Each word as eight upper-case hexadecimal digits, one after another.
    void HexWords(const char* name, const std::vector<uint32_t>& words);
    // Attributes already formatted (numbers only), each after one blank.
    void Attributes(const std::string& formatted);
    // Ends a start tag whose element is closed later by Close.
    void EndStart();
    // Ends an element without content.
    void EndEmpty();
    void Close(const char* element);

private:
    std::string& mOut;
    std::string mLastValue; // the last attribute's value as given
};
