#pragma once

// Reads "fonts.xml" from "properties/" into the process-wide font table: bitmap fonts (an
// element with "path", a descriptor under "fonts/") and system fonts (face, size and style),
// each with its colour and line spacing offset, and aliases that copy a font read earlier.
// The first font of the file is also the default font, under the empty name.
//
// Start-up reads the file twice: a first pass only counts the entries for the loading bar,
// the second, on the loading thread, makes the fonts while the main thread may already look
// fonts up: every entry is written, and every lookup made, under the table's lock, and a
// font is complete before it enters the table. The global itself is for single-threaded
// tests only.
//
// Every entry is a font of its own (aliases and the default are duplicates), so the table
// owns each one once. Entries of one descriptor (with the same batching and scale) are
// duplicates of one font that this pass makes and keeps to itself, so the descriptor is read
// once. An entry given again retires the font it held rather than deleting it,
// since the main thread may be drawing with it; ReleaseAll deletes them all at shut-down.

#include "engine/Parser.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class Font;
class ImageFont;

extern std::map<std::string, Font*> gFonts; // owns every font

// The font under the name, or null for a name never declared. A lookup never enters the
// name; any thread may call it. The font stays valid until Fonts::ReleaseAll.
Font* FindFont(const std::string& name);

class Fonts : public Parser {
public:
    explicit Fonts(bool firstPass);
    ~Fonts() override;

    void StartElement(const std::string& name) override;

    float GetAttributeFloatDefault(const std::string& name, float defaultValue) const;

    // Deletes every font of the table, and those it replaced, and empties it.
    static void ReleaseAll();
    // The picture files that the image fonts of "fonts.xml" load, each once, read without
    // loading anything (for decoding them ahead). Any thread.
    static std::vector<std::string> ImageFontFiles();

    bool mFirstPass;
    int mCount = 0; // "font" and "alias" elements seen in the first pass

private:
    // Entries of one descriptor are duplicates of one font, which never enters the table.
    std::map<std::string, std::unique_ptr<ImageFont>> mImageFonts;

    void ReadAlias();
    void ReadFont();
    // Puts font under name, retiring the font held there before.
    static void Store(const std::string& name, Font* font);
};
