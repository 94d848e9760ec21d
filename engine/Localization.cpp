/*
 * Fills the text table from XML elements and answers lookups from it, both under one lock. An "id"
 * gives one entry and a "pair" two; any other element's name becomes the key for the text that
 * follows it.
 */
#include "engine/Localization.h"

#include "base/CriticalSection.h"

#include <utility>

std::map<std::string, std::string> gLocalizedTexts;

namespace {

CriticalSection gLocalizedTextsLock; // guards the table against the loading thread

void StoreText(const std::string& key, std::string text) {
    ScopedLock lock(gLocalizedTextsLock);
    gLocalizedTexts[key] = std::move(text);
}

} // namespace

void Localization::StartElement(const std::string& name) {
    if (name == "id") {
        StoreText(GetAttribute("tag"), ConvertLineBreaks(GetAttribute("value")));
    } else if (name == "pair") {
        const std::string& tag = GetAttribute("tag");
        StoreText(tag + "_title", ConvertLineBreaks(GetAttribute("title")));
        StoreText(tag + "_text", ConvertLineBreaks(GetAttribute("text")));
    } else {
        mCurrentKey = name;
    }
}

void Localization::Text(const std::string& text) {
    StoreText(mCurrentKey, ConvertLineBreaks(text));
    // Cleared so that later text cannot overwrite this entry.
    mCurrentKey.clear();
}

// Returns a copy made under the lock, so it outlives later changes to the table. An unknown key
// gives an empty text and adds no entry.
std::string GetLocalizedString(const std::string& key) {
    ScopedLock lock(gLocalizedTextsLock);
    const auto found = gLocalizedTexts.find(key);
    return found == gLocalizedTexts.end() ? std::string() : found->second;
}

void ClearLocalizedTexts() {
    ScopedLock lock(gLocalizedTextsLock);
    gLocalizedTexts.clear();
}

std::string ConvertLineBreaks(const std::string& text) {
    return ReplaceAll(text, "[br]", "\n");
}

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
    // An empty pattern would match at the same place forever.
    if (from.empty()) return text;
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t found = text.find(from); found != std::string::npos; found = text.find(from, start)) {
        result.append(text, start, found - start);
        result += to;
        // Continues behind the match, so inserted text is not searched: in "a[br]b" the match at 1
        // moves start to 5.
        start = found + from.size();
    }
    result.append(text, start, std::string::npos);
    return result;
}
