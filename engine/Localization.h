#pragma once

// The handling of the game's localized-text files: fills the process-wide table of texts by
// key. The game's reader derives from this class, names and loads its files (LoadFile) and
// passes its element starts and texts on to the handlers here. Three forms give a text:
//   <id tag="key" value="text"/>
//   <pair tag="key" title="..." text="..."/>   (the keys key_title and key_text)
//   <key>text</key>                            (any other element names the key of the next text)
// Every stored text has its "[br]" turned into line breaks; a later entry of a key replaces
// the earlier one.
//
// Filled on the loading thread after the engine's own tables, while the main thread may
// already look texts up (the start-up screens' labels): every entry is written, and every
// lookup made, under the table's lock; the global itself is for single-threaded tests only.
// Entries live until the program ends.

#include "engine/Parser.h"

#include <map>
#include <string>

extern std::map<std::string, std::string> gLocalizedTexts;

class Localization : public Parser {
public:
    Localization() = default;

    void StartElement(const std::string& name) override;
    void Text(const std::string& text) override;

    // The name of the last element that was neither "id" nor "pair"; the next text item is
    // stored under it, and it is cleared then.
    std::string mCurrentKey;
};

// The text under the key, or the empty text for a key never declared. A lookup never enters
// the key, so it never writes to the table the loading thread may be filling; any thread may
// call it.
std::string GetLocalizedString(const std::string& key);

// Empties the table, under its lock, for a reading of the texts again.
void ClearLocalizedTexts();

// Every "[br]" replaced by a newline.
std::string ConvertLineBreaks(const std::string& text);

// Every occurrence of from replaced by to, in one pass from left to right: the search goes on
// after each inserted to, so a to that holds from (or makes one with the text around it) is
// never searched again and the call always ends. An empty from leaves the text as it is.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to);
