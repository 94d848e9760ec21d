/*
 * Appends elements to the caller's string: Open comes first, then the attributes, then EndEmpty,
 * or EndStart with a later Close; mLastValue carries the final attribute's raw value to the method
 * that ends the tag.
 */
#include "game/shell/ProfileXmlWriter.h"

#include "base/Utilities.h"
#include "base/XMLParser.h"

void ProfileXmlWriter::Open(const char* element) {
    mOut += '<';
    mOut += element;
    // An element without attributes must not be judged by the previous element's last value.
    mLastValue.clear();
}

void ProfileXmlWriter::Text(const char* name, const std::string& value) {
    mOut += ' ';
    mOut += name;
    mOut += "=\"";
    mOut += EncodeXmlEntities(value);
    mOut += '"';
    mLastValue = value;
}

void ProfileXmlWriter::Int(const char* name, int value) {
    Text(name, FormatString("%d", value));
}

void ProfileXmlWriter::Flag(const char* name, bool value) {
    Text(name, value ? "1" : "0");
}

void ProfileXmlWriter::HexWords(const char* name, const std::vector<uint32_t>& words) {
    std::string text;
    text.reserve(words.size() * 8);
    for (uint32_t word : words)
        text += FormatString("%08X", word);
    Text(name, text);
}

void ProfileXmlWriter::Attributes(const std::string& formatted) {
    mOut += ' ';
    mOut += formatted;
    mLastValue.clear();
}

void ProfileXmlWriter::EndStart() {
    // An attribute after the '/' keeps the reader from closing the element there.
    if (!mLastValue.empty() && mLastValue.back() == '/') mOut += " end=\"\"";
    mOut += '>';
}

// A last value given as "&amp;" would decode to "&", so it gets the blank; "Tom" does not change
// and gets "/>".
void ProfileXmlWriter::EndEmpty() {
    // After a blank, "/" ends the element without the second decoding of the last value.
    mOut += DecodeXmlEntities(mLastValue) == mLastValue ? "/>" : " />";
}

void ProfileXmlWriter::Close(const char* element) {
    mOut += "</";
    mOut += element;
    mOut += '>';
}
