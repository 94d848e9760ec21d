/*
 * Reads XML one character at a time and returns one item per call, keeping the path of open
 * elements between calls so that end tags can be checked. NextElement pulls the characters and
 * hands each to ScanChar, which judges it by the item type found so far and passes closing
 * brackets and ordinary characters on. Text that ends at a '<' and self-closing tags put
 * characters back into the input, so the next call reads them as if they came from the file. Names
 * and attribute values are entity-decoded once complete, after the markup in them has been
 * recognized.
 */
#include "base/XMLParser.h"

namespace {

// White space for the instruction target, fixed so that the C locale cannot change it.
bool IsSpace(char16_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

// Lets tab, line feed and carriage return (9, 10, 13) through. ScanChar asks this only outside
// quotes, comments and instructions.
bool IsIllegalControl(char16_t c) {
    return c <= 8 || c == 11 || c == 12 || (c >= 14 && c <= 31);
}

bool EndsWith(const std::string& text, const char* tail) {
    const std::string t(tail);
    return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

// An entity name runs to the next ';' however far away, so "a & b; c" gives "a & c": the name " b"
// is unknown and becomes a lone '&'.
template <typename String> String DecodeEntities(const String& text) {
    typedef typename String::value_type Char;
    String out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != Char('&')) {
            out += text[i++];
            continue;
        }
        const size_t end = text.find(Char(';'), i + 1);
        if (end == String::npos) {
            out.append(text, i, String::npos);
            break;
        }
        const String name = text.substr(i + 1, end - i - 1);
        // Compares character by character because the text may be wide while the words are narrow.
        // The final length test rejects longer names such as "ltx".
        auto is = [&name](const char* word) {
            size_t k = 0;
            for (; word[k]; ++k) {
                if (k >= name.size() || name[k] != Char(word[k])) return false;
            }
            return k == name.size();
        };
        Char c = Char('&');
        if (is("lt"))
            c = Char('<');
        else if (is("amp"))
            c = Char('&');
        else if (is("gt"))
            c = Char('>');
        else if (is("quot"))
            c = Char('"');
        else if (is("apos"))
            c = Char('\'');
        else if (is("nbsp"))
            c = Char(' ');
        else if (is("cr"))
            c = Char('\n');
        out += c;
        i = end + 1;
    }
    return out;
}

} // namespace

std::string DecodeXmlEntities(const std::string& text) {
    return DecodeEntities(text);
}

std::wstring DecodeXmlEntitiesWide(const std::wstring& text) {
    return DecodeEntities(text);
}

// Line feeds and repeated spaces are encoded because the reader folds unquoted white space in text
// into one space. Three spaces become one space and two "&nbsp;".
std::string EncodeXmlEntities(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool afterSpace = false;
    for (char c : text) {
        if (c == ' ') {
            out += afterSpace ? "&nbsp;" : " ";
            afterSpace = true;
            continue;
        }
        afterSpace = false;
        switch (c) {
        case '\n':
            out += "&cr;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// The order list holds pointers into the other element's map, so each entry is looked up again by
// name in the copied map. Without the self-assignment test, clearing the list would lose the
// order.
XMLElement& XMLElement::operator=(const XMLElement& other) {
    if (this == &other) return *this;
    mType = other.mType;
    mSection = other.mSection;
    mName = other.mName;
    mInstruction = other.mInstruction;
    mAttributes = other.mAttributes;
    mAttributeOrder.clear();
    for (const AttributeMap::value_type* entry : other.mAttributeOrder) {
        auto it = mAttributes.find(entry->first);
        if (it != mAttributes.end()) mAttributeOrder.push_back(&*it);
    }
    return *this;
}

void XMLParser::Reset() {
    EncodingParser::Reset();
    mSection.clear();
    mReachedEnd = false;
}

// Map nodes stay in place when others are inserted, so the stored pointers remain valid. A
// repeated name replaces the value and is listed again, both entries pointing to the same node.
bool XMLParser::AddAttribute(const std::string& value, XMLElement* element, const std::string& name) {
    auto [it, isNew] = element->mAttributes.insert_or_assign(name, value);
    if (name != "/") element->mAttributeOrder.push_back(&*it);
    return isNew;
}

// What NextElement has read of one element so far, between its characters.
struct XMLParser::ElementScan {
    explicit ElementScan(XMLElement* element) : mElement(element) {
        element->mName.clear();
        element->mInstruction.clear();
        element->mAttributeOrder.clear();
        element->mAttributes.clear();
    }
    XMLElement* mElement;
    // Unquoted white space was seen after the name began; it takes effect only when another
    // character follows.
    bool mPendingSpace = false;
    bool mInQuote = false;
    int mQuoteLine = 0; // where the open quote began
    // Tells a finished empty value ("") from one that has not started yet.
    bool mHadClosingQuote = false;
    bool mInAttributes = false;
    bool mInValue = false;
    std::string mAttributeName;
    std::string mAttributeValue;
    // Set by CloseTag alone, to find the attribute whose value may end in the '/' of a
    // self-closing tag.
    std::string mLastAttributeName;
};

bool XMLParser::NextElement(XMLElement* element) {
    for (;;) {
        element->mType = XMLElement::kNone;
        // Taken before the item is read: a start tag carries its parent's path, an end tag a path
        // that still includes its own element.
        element->mSection = mSection;
        ElementScan scan(element);
        ScanStep step = ScanStep::kNext;
        while (step == ScanStep::kNext) {
            char16_t c = 0;
            if (!GetChar(&c)) {
                if (HasFailed()) return false; // a decoding error, already reported
                // White space leaves the type at kNone, so blank lines after the last tag still
                // count as a normal end.
                if (element->mType == XMLElement::kNone) {
                    mReachedEnd = true;
                    return false;
                }
                // A quote left open swallowed the rest of the file: where it opened is the fault.
                if (scan.mInQuote)
                    SetErrorAtLine("Unexpected End of File", scan.mQuoteLine);
                else
                    SetError("Unexpected End of File");
                return false;
            }
            step = ScanChar(scan, c);
        }
        if (step == ScanStep::kFailed) return false;

        // CloseTag has already stored a start tag's last attribute. What remains is a '/' standing
        // apart, as in <a b="1" />, which enters the map but not the reading order.
        if (!scan.mAttributeName.empty()) CompleteAttribute(scan);
        element->mName = DecodeXmlEntities(element->mName);
        if (element->mType == XMLElement::kComment && !mReturnComments) continue;
        return true;
    }
}

void XMLParser::CompleteAttribute(ElementScan& scan) {
    AddAttribute(DecodeXmlEntities(scan.mAttributeValue), scan.mElement,
                 DecodeXmlEntities(scan.mAttributeName));
    scan.mAttributeName.clear();
    scan.mAttributeValue.clear();
    scan.mLastAttributeName.clear();
    scan.mInValue = false;
}

XMLParser::ScanStep XMLParser::ScanChar(ElementScan& scan, char16_t c) {
    XMLElement* element = scan.mElement;
    std::string& name = element->mName;
    std::string& instruction = element->mInstruction;
    int& type = element->mType;
    const char narrow = CharToCodePage(c);

    // Comments and instructions come first, so quotes, '<' and control characters inside them have
    // no special meaning.
    if (type == XMLElement::kComment) {
        instruction += narrow;
        if (c == '>' && instruction.size() >= 3 && EndsWith(instruction, "-->")) {
            instruction.resize(instruction.size() - 3);
            return ScanStep::kDone;
        }
        return ScanStep::kNext;
    }
    if (type == XMLElement::kInstruction) {
        // The first white space goes to the instruction text, which is then no longer empty and
        // takes everything after it. <?xml version="1.0"?> gives the name "xml" and a text that
        // begins with a space.
        std::string& target = (instruction.empty() && !IsSpace(c)) ? name : instruction;
        target += narrow;
        if (c == '>' && EndsWith(target, "?>")) {
            target.resize(target.size() - 2);
            return ScanStep::kDone;
        }
        return ScanStep::kNext;
    }

    const bool inTag = type == XMLElement::kStart || type == XMLElement::kEnd;
    // Quotes count in text as well: a '<' or '>' between two quotes is plain text there.
    if (c == '"') {
        scan.mInQuote = !scan.mInQuote;
        if (scan.mInQuote) scan.mQuoteLine = GetCurrentLineNum();
        if (!scan.mInQuote) scan.mHadClosingQuote = true;
        if (inTag) return ScanStep::kNext; // a tag drops its quotes; text keeps them
    } else if (!scan.mInQuote) {
        if (c == '<') {
            if (type == XMLElement::kText) {
                // Put back so that the next call starts its tag with it.
                PutChar(c);
                return ScanStep::kDone;
            }
            if (type == XMLElement::kNone) {
                type = XMLElement::kStart;
                return ScanStep::kNext;
            }
            SetError("Unexpected '<'");
            return ScanStep::kFailed;
        }
        if (c == '>') return CloseTag(scan) ? ScanStep::kDone : ScanStep::kFailed;
        // Only directly after '<'. A later '/' joins the name or an attribute and is judged by
        // CloseTag.
        if (type == XMLElement::kStart && name.empty() && (c == '/' || c == '?')) {
            type = c == '/' ? XMLElement::kEnd : XMLElement::kInstruction;
            return ScanStep::kNext;
        }
        // Nothing is stored yet, so leading and trailing white space vanishes, runs shrink to one
        // space, and blank space between tags yields no text item.
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
            if (!name.empty()) scan.mPendingSpace = true;
            if (type == XMLElement::kStart && name == "!--") type = XMLElement::kComment;
            return ScanStep::kNext;
        }
        if (IsIllegalControl(c)) {
            SetError("Illegal Character");
            return ScanStep::kFailed;
        }
    }

    // Any other character, and every character inside quotes.
    AddElementChar(scan, c, narrow);
    return ScanStep::kNext;
}

bool XMLParser::CloseTag(ElementScan& scan) {
    XMLElement* element = scan.mElement;
    std::string& name = element->mName;
    if (element->mType == XMLElement::kStart) {
        bool selfClosing = false;
        if (scan.mAttributeName == "/") {
            selfClosing = true;
        } else {
            if (!scan.mAttributeName.empty()) {
                // Saved first because CompleteAttribute clears both names; decoded because the
                // map's keys are.
                const std::string completed = DecodeXmlEntities(scan.mAttributeName);
                CompleteAttribute(scan);
                scan.mLastAttributeName = completed;
            }
            if (!scan.mLastAttributeName.empty()) {
                auto it = element->mAttributes.find(scan.mLastAttributeName);
                if (it != element->mAttributes.end() && !it->second.empty() && it->second.back() == '/') {
                    it->second = DecodeXmlEntities(it->second.substr(0, it->second.size() - 1));
                    selfClosing = true;
                }
            } else if (!name.empty() && name.back() == '/') {
                name.pop_back();
                selfClosing = true;
            }
        }
        if (selfClosing) {
            // The next call returns the matching end tag.
            const std::string endTag = "</" + name + ">";
            // Put back from last to first, so '<' is read first. The name is still undecoded here,
            // as it is in mSection, so the two match when the end tag is read.
            for (size_t k = endTag.size(); k-- > 0;) {
                PutChar(static_cast<unsigned char>(endTag[k]));
            }
        }
        mSection += mSection.empty() ? name : "/" + name;
        return true;
    }
    if (element->mType == XMLElement::kEnd) {
        const size_t slash = mSection.rfind('/');
        const std::string open = slash == std::string::npos ? mSection : mSection.substr(slash + 1);
        // Tested before the names, since an empty end tag name would otherwise equal the empty
        // path.
        if (mSection.empty()) {
            SetError("Unexpected End");
            return false;
        }
        if (open != name) {
            SetError("End '" + name + "' Doesn't Match Start '" + open + "'");
            return false;
        }
        // With "a/b" open, the end tag of b leaves "a".
        mSection.resize(slash == std::string::npos ? 0 : slash);
        return true;
    }
    // Reached by an unquoted '>' in text or before any item; text has to write it as "&gt;".
    SetError("Unexpected '>'");
    return false;
}

void XMLParser::AddElementChar(ElementScan& scan, char16_t c, char narrow) {
    XMLElement* element = scan.mElement;
    std::string& name = element->mName;
    int& type = element->mType;
    if (type == XMLElement::kNone) type = XMLElement::kText;
    if (type != XMLElement::kStart) {
        if (scan.mPendingSpace) {
            name += ' ';
            scan.mPendingSpace = false;
        }
        name += narrow;
        return;
    }
    if (scan.mPendingSpace) {
        // The first space ends the element name. Later ones end an attribute once its value has
        // begun or its quotes have closed, or when a name is followed by something other than '='.
        // So b = "1" stays one attribute, while in b c="1" the b is stored with an empty value.
        if (!scan.mInAttributes) {
            scan.mInAttributes = true;
        } else if ((scan.mInValue && (!scan.mAttributeValue.empty() || scan.mHadClosingQuote)) ||
                   (!scan.mInValue && c != '=')) {
            CompleteAttribute(scan);
        }
        scan.mPendingSpace = false;
    }
    if (!scan.mInAttributes) {
        name += narrow;
    } else if (c == '=' && !scan.mInQuote) {
        scan.mInValue = true;
        scan.mHadClosingQuote = false;
    } else if (scan.mInValue) {
        scan.mAttributeValue += narrow;
    } else {
        scan.mAttributeName += narrow;
    }
}
