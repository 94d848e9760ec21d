#pragma once

// The XML reader: turns a text file into items, one per NextElement call (start tags with
// their attributes, end tags, text runs, processing instructions, and comments on request),
// tracks the path of open elements and checks that end tags match. It knows only these
// constructs and the entities of DecodeXmlEntities. Decoding, the file, the line counter
// and the error text belong to EncodingParser.
//
// One reader object is used by one thread at a time; readers on different threads and the
// entity functions share no state.

#include "base/EncodingParser.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// One item of the reader. Owned by the caller, refilled by every NextElement.
struct XMLElement {
    enum Type { kNone = 0, kStart = 1, kEnd = 2, kText = 3, kInstruction = 4, kComment = 5 };
    typedef std::map<std::string, std::string> AttributeMap;

    XMLElement() = default;
    // Copies point their reading order into their own attribute map.
    XMLElement(const XMLElement& other) { *this = other; }
    XMLElement& operator=(const XMLElement& other);
    XMLElement(XMLElement&&) = default; // map nodes move with the map, so the order stays valid
    XMLElement& operator=(XMLElement&&) = default;

    int mType = kNone;
    std::string mSection; // the open elements when the item began, joined by '/'
    std::string mName;    // tags: the element name; text: the text; instructions: the target; comments: "!--"
    std::string mInstruction; // instructions: everything after the target; comments: the comment text
    AttributeMap mAttributes; // start tags only
    // The attributes in reading order, pointing into mAttributes (emptied with it).
    std::vector<const AttributeMap::value_type*> mAttributeOrder;
};

class XMLParser : public EncodingParser {
public:
    XMLParser() = default;

    // EncodingParser::Reset, then no element is open.
    void Reset() override;

    // True with the next item; false at the end of the input (no error) or on an error
    // (HasFailed, GetErrorText; GetCurrentLineNum is the line where it stopped).
    bool NextElement(XMLElement* element);

    // True after NextElement answered false at the end of the input while elements were
    // still open: the file was cut short. A reader of saved data must not write it back.
    bool EndedInsideElement() const { return mReachedEnd && !mSection.empty(); }

    // Comments are read and skipped unless this is set.
    void SetReturnComments(bool returnComments) { mReturnComments = returnComments; }
    const std::string& GetSection() const { return mSection; }

    // Sets (or replaces) the attribute; unless the name is "/" it is also appended to the
    // reading order. True when the name was new.
    bool AddAttribute(const std::string& value, XMLElement* element, const std::string& name);

private:
    // NextElement's steps: ScanChar takes one character of the element (CloseTag its '>',
    // AddElementChar a character of its name, attributes or text) and says whether the
    // element goes on, is complete, or is an error (already set).
    struct ElementScan;
    enum class ScanStep { kNext, kDone, kFailed };
    ScanStep ScanChar(ElementScan& scan, char16_t c);
    bool CloseTag(ElementScan& scan);
    void AddElementChar(ElementScan& scan, char16_t c, char narrow);
    void CompleteAttribute(ElementScan& scan);

    bool mReturnComments = false;
    bool mReachedEnd = false;
    std::string mSection;
};

// "&lt;", "&amp;", "&gt;", "&quot;", "&apos;", "&nbsp;" (a space) and "&cr;" (a line feed);
// any other "&name;" becomes a lone '&'; an '&' with no later ';' stays. One pass: text
// produced by a replacement is not scanned again.
std::string DecodeXmlEntities(const std::string& text);
std::wstring DecodeXmlEntitiesWide(const std::wstring& text);
// The reverse for the program's own XML files; of a run of spaces all but the first become
// "&nbsp;".
std::string EncodeXmlEntities(const std::string& text);
