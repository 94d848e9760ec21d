/*
 * Turns an XML file into calls on a derived reader. ParseElements pulls one item at a time into
 * mElement and calls the handler for its type, and the attribute getters read that same item, so
 * they are meaningful only for the current element. A handler stops the reading with mAbort and
 * reports a problem with mErrorText; errors are put together and shown once, after the loop.
 */
#include "engine/Parser.h"

#include "base/Utilities.h"
#include "framework/KivoAppBase.h"

int StrToInt(const std::string& text) {
    // 0 is the answer whenever ParseInteger stores nothing.
    int value = 0;
    ParseInteger(text, &value);
    return value;
}

float StrToFloat(const std::string& text) {
    double value = 0.0;
    ParseDouble(text, &value);
    return static_cast<float>(value);
}

void Parser::LoadFile(const std::string& fileName) {
    // Adds the folder, so "a.xml" is read from "properties/a.xml"; ParseFile takes its path
    // unchanged.
    ParseFile("properties/" + fileName);
}

void Parser::ParseFile(const std::string& path) {
    XMLParser xml;
    xml.OpenFile(path);
    ParseElements(&xml);
}

void Parser::ParseElements(XMLParser* xml) {
    if (xml->HasFailed()) return; // not found: optional data files are simply absent
    // A stop requested in an earlier file must not end this one after its first item.
    mAbort = false;
    while (xml->NextElement(&mElement)) {
        switch (mElement.mType) {
        case XMLElement::kStart:
            StartElement(mElement.mName);
            break;
        case XMLElement::kEnd:
            EndElement(mElement.mName);
            break;
        case XMLElement::kText:
            // For a text item mName holds the text itself.
            Text(mElement.mName);
            break;
        default:
            break;
        }
        // Only mAbort ends the loop early; a handler that sets just mErrorText still receives the
        // remaining items.
        if (mAbort) break;
    }
    // A deliberate stop or an earlier error is not reported as a truncated file.
    if (mRequireComplete && !mAbort && mErrorText.empty() && xml->EndedInsideElement())
        mErrorText = "Unexpected End of File";
    if (!xml->HasFailed() && mErrorText.empty()) return;

    std::string message = mErrorText.empty() ? xml->GetErrorText() : mErrorText;
    if (xml->GetCurrentLineNum() > 0) message += FormatString(" on Line %d", xml->GetCurrentLineNum());
    if (!xml->GetFileName().empty()) message += FormatString(" in File '%s'", xml->GetFileName().c_str());
    // Reported once: a reader that goes on to another file must not repeat it there.
    mErrorText.clear();
    mReportedError = message;
    if (gKivoApp)
        gKivoApp->ShowFatalError(message);
    else
        DebugPrint("%s\r\n", message.c_str());
}

// Gives a reference into mElement, or to a shared empty string for an absent attribute. The next
// item read refills mElement, so a caller that keeps the value must copy it.
const std::string& Parser::GetAttribute(const std::string& name) const {
    static const std::string kEmpty;
    const auto found = mElement.mAttributes.find(name);
    return found == mElement.mAttributes.end() ? kEmpty : found->second;
}

bool Parser::HasAttribute(const std::string& name) const {
    return mElement.mAttributes.count(name) != 0;
}

int Parser::GetAttributeInt(const std::string& name) const {
    return StrToInt(GetAttribute(name));
}

// The default stands in only for an absent attribute; one that is present but empty still goes
// through StrToInt.
int Parser::GetAttributeIntDefault(const std::string& name, int defaultValue) const {
    return HasAttribute(name) ? StrToInt(GetAttribute(name)) : defaultValue;
}

bool Parser::GetBoolAttribute(const std::string& name) const {
    const std::string& value = GetAttribute(name);
    // The match is exact: "True" and "yes" count as false.
    return value == "true" || value == "1";
}

// A present attribute overrides the default even when its text is not recognised, so "True" gives
// false with a default of true.
bool Parser::GetAttributeBoolDefault(const std::string& name, bool defaultValue) const {
    return HasAttribute(name) ? GetBoolAttribute(name) : defaultValue;
}

double Parser::GetAttributeDouble(const std::string& name) const {
    double value = 0.0;
    ParseDouble(GetAttribute(name), &value);
    return value;
}

float Parser::GetAttributeFloat(const std::string& name) const {
    return static_cast<float>(GetAttributeDouble(name));
}
