#include "engine/Localization.h"

std::map<std::string, std::string> gLocalizedTexts;

void Localization::StartElement(const std::string& name) {
    if (name == "id") {
        gLocalizedTexts[GetAttribute("tag")] = ConvertLineBreaks(GetAttribute("value"));
    } else if (name == "pair") {
        const std::string& tag = GetAttribute("tag");
        gLocalizedTexts[tag + "_title"] = ConvertLineBreaks(GetAttribute("title"));
        gLocalizedTexts[tag + "_text"] = ConvertLineBreaks(GetAttribute("text"));
    } else {
        mCurrentKey = name;
    }
}

void Localization::Text(const std::string& text) {
    gLocalizedTexts[mCurrentKey] = ConvertLineBreaks(text);
    mCurrentKey.clear();
}

std::string GetLocalizedString(const std::string& key) {
    return gLocalizedTexts[key];
}

std::string ConvertLineBreaks(const std::string& text) {
    return ReplaceAll(text, "[br]", "\n");
}

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t found = text.find(from); found != std::string::npos; found = text.find(from, start)) {
        result.append(text, start, found - start);
        result += to;
        start = found + from.size();
    }
    result.append(text, start, std::string::npos);
    return result;
}
