#include "engine/Fonts.h"

#include "base/CriticalSection.h"
#include "base/Utilities.h"
#include "base/XMLParser.h"
#include "engine/LoadingStep.h"
#include "graphics/Color.h"
#include "graphics/FontData.h"
#include "graphics/ImageFont.h"
#include "graphics/SysFont.h"

#include <algorithm>
#include <memory>
#include <vector>

std::map<std::string, Font*> gFonts;

namespace {

CriticalSection gFontsLock; // guards gFonts and gRetiredFonts against the loading thread
// Fonts whose names were given again, kept until ReleaseAll because a lookup may have
// handed them out.
std::vector<std::unique_ptr<Font>> gRetiredFonts;

} // namespace

Font* FindFont(const std::string& name) {
    ScopedLock lock(gFontsLock);
    const auto found = gFonts.find(name);
    return found == gFonts.end() ? nullptr : found->second;
}

Fonts::Fonts(bool firstPass) : mFirstPass(firstPass) {
    LoadFile("fonts.xml");
}

Fonts::~Fonts() = default;

void Fonts::StartElement(const std::string& name) {
    if (name != "font" && name != "alias") return;
    if (mFirstPass) {
        ++mCount;
        return;
    }
    if (name == "alias")
        ReadAlias();
    else
        ReadFont();
}

float Fonts::GetAttributeFloatDefault(const std::string& name, float defaultValue) const {
    return HasAttribute(name) ? GetAttributeFloat(name) : defaultValue;
}

// The fonts are deleted outside the lock: a system font's destructor takes the device lock.
void Fonts::ReleaseAll() {
    std::map<std::string, Font*> fonts;
    std::vector<std::unique_ptr<Font>> retired;
    {
        ScopedLock lock(gFontsLock);
        fonts.swap(gFonts);
        retired.swap(gRetiredFonts);
    }
    for (auto& [name, font] : fonts)
        delete font;
}

std::vector<std::string> Fonts::ImageFontFiles() {
    XMLParser xml;
    xml.OpenFile("properties/fonts.xml");
    std::vector<std::string> descriptors, files;
    if (xml.HasFailed()) return files;
    XMLElement element;
    while (xml.NextElement(&element)) {
        if (element.mType != XMLElement::kStart || element.mName != "font") continue;
        const std::string& path = element.mAttributes["path"];
        // As ReadFont names the descriptor.
        const std::string descriptor = "fonts/" + path;
        if (path.empty() ||
            std::find(descriptors.begin(), descriptors.end(), descriptor) != descriptors.end())
            continue;
        descriptors.push_back(descriptor);
        for (const std::string& file : FontData::ImageFiles(descriptor))
            if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    }
    return files;
}

// An alias of a font not read so far (misspelt, or placed before its font) has nothing to
// copy: it is skipped and leaves its name as it was. Its step still counts, so the loading
// bar still reaches its end.
void Fonts::ReadAlias() {
    // Only this thread changes the table, and no entry it finds is deleted before ReleaseAll,
    // so the copy is made outside the lock.
    if (Font* font = FindFont(GetAttribute("font"))) Store(GetAttribute("name"), font->Duplicate());
    StepLoadingProgress();
}

void Fonts::ReadFont() {
    Font* font = nullptr;
    const std::string& path = GetAttribute("path");
    if (!path.empty()) {
        const bool batched = GetAttributeBoolDefault("batch", true);
        const float scale = GetAttributeFloatDefault("scale", 1.0f);
        std::unique_ptr<ImageFont>& made =
            mImageFonts[FormatString("%d %a ", batched ? 1 : 0, static_cast<double>(scale)) + path];
        if (!made) made = std::make_unique<ImageFont>("fonts/" + path, batched, scale);
        font = made->Duplicate();
    } else {
        auto* sysFont = new SysFont(GetAttribute("face"), GetAttributeInt("size"), GetBoolAttribute("bold"),
                                    GetBoolAttribute("italics"), GetBoolAttribute("underline"));
        sysFont->mDropShadow = GetBoolAttribute("shadow");
        font = sysFont;
    }
    if (HasAttribute("line-spacing-offset"))
        font->mLineSpacingOffset = GetAttributeInt("line-spacing-offset");
    font->mColor = Color(GetAttributeIntDefault("red", 255), GetAttributeIntDefault("green", 255),
                         GetAttributeIntDefault("blue", 255), GetAttributeIntDefault("alpha", 255));
    // The default copy is made here, from the font as complete as the named entry will be.
    const std::string& name = GetAttribute("name");
    Font* fallback = name.empty() || FindFont("") ? nullptr : font->Duplicate();
    Store(name, font);
    if (fallback) Store("", fallback);
    StepLoadingProgress();
}

void Fonts::Store(const std::string& name, Font* font) {
    ScopedLock lock(gFontsLock);
    Font*& entry = gFonts[name];
    if (entry && entry != font) gRetiredFonts.emplace_back(entry);
    entry = font;
}
