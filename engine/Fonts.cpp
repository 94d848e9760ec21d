#include "engine/Fonts.h"

#include "graphics/Color.h"
#include "graphics/ImageFont.h"
#include "graphics/SysFont.h"

std::map<std::string, Font*> gFonts;

Fonts::LoadingStep Fonts::sLoadingStep = nullptr;

Fonts::Fonts(bool firstPass) : mFirstPass(firstPass) {
    LoadFile("fonts.xml");
}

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

void Fonts::ReleaseAll() {
    for (auto& [name, font] : gFonts)
        delete font;
    gFonts.clear();
}

void Fonts::SetLoadingStep(LoadingStep step) {
    sLoadingStep = step;
}

// An alias of a font not read so far (misspelt, or placed before its font) has nothing to
// copy: it is skipped and leaves its name as it was. Its step still counts, so the loading
// bar still reaches its end.
void Fonts::ReadAlias() {
    const auto found = gFonts.find(GetAttribute("font"));
    if (found != gFonts.end() && found->second) Store(GetAttribute("name"), found->second->Duplicate());
    Step();
}

void Fonts::ReadFont() {
    Font* font = nullptr;
    const std::string& path = GetAttribute("path");
    if (!path.empty()) {
        font = new ImageFont("fonts/" + path, GetAttributeBoolDefault("batch", true),
                             GetAttributeFloatDefault("scale", 1.0f));
    } else {
        auto* sysFont = new SysFont(GetAttribute("face"), GetAttributeInt("size"), GetBoolAttribute("bold"),
                                    GetBoolAttribute("italics"), GetBoolAttribute("underline"));
        sysFont->mDropShadow = GetBoolAttribute("shadow");
        font = sysFont;
    }
    Store(GetAttribute("name"), font);
    if (HasAttribute("line-spacing-offset"))
        font->mLineSpacingOffset = GetAttributeInt("line-spacing-offset");
    font->mColor = Color(GetAttributeIntDefault("red", 255), GetAttributeIntDefault("green", 255),
                         GetAttributeIntDefault("blue", 255), GetAttributeIntDefault("alpha", 255));
    const auto fallback = gFonts.find("");
    if (fallback == gFonts.end() || !fallback->second) gFonts[""] = font->Duplicate();
    Step();
}

void Fonts::Step() {
    if (sLoadingStep) sLoadingStep();
}

void Fonts::Store(const std::string& name, Font* font) {
    Font*& entry = gFonts[name];
    if (entry != font) delete entry;
    entry = font;
}
