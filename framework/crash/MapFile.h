#pragma once

// A linker map file, read for the crash report: symbols and source lines keyed by
// (segment, offset), and the rewriting of every "SSSS:OOOOOOOO" pair of a report into the
// symbol (and source line) it falls in.
//
// Two listings are understood: the segment:offset listing (symbol lines " 0001:00000010
// name ...", "Line numbers for ...(file)..." blocks of 80-character lines), and the GNU ld
// listing our build writes (-Wl,-Map), whose link-time addresses are turned into
// (ELF section number, offset) with the program's section table.

#include "framework/crash/ModuleMap.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class MapFile {
public:
    using Key = std::pair<uint32_t, uint32_t>; // segment, offset

    struct LineEntry {
        int mFile = 0; // index into the source files
        int mLine = 0;
    };

    // Reads the text line by line. sections places the GNU listing's addresses; without
    // them its lines are skipped.
    void Parse(const std::string& text, const std::vector<ModuleMap::Section>& sections = {});

    // Reads the first "*.map" file of the folder; false when there is none.
    bool Load(const std::string& folder, const std::vector<ModuleMap::Section>& sections = {});

    // Replaces each segment:offset pair of the report that some symbol holds with that
    // symbol's name (+0x distance) and, when a line entry holds it too, the source line.
    // With a module name, only pairs of that module are taken: stack lines that end with it,
    // and the logical address under a "Module: " line naming it; another library's pairs
    // would otherwise get the program's names.
    std::string AddMapFileLines(const std::string& report, const std::string& module = std::string()) const;

    const std::map<Key, std::string>& GetSymbols() const { return mSymbols; }
    const std::map<Key, LineEntry>& GetLines() const { return mLines; }
    const std::vector<std::string>& GetFiles() const { return mFiles; }

    // Hexadecimal digits only (0-9, A-F, a-f), every character a digit.
    static bool ParseHex(const std::string& text, uint32_t* value);

private:
    void ParseGnuSymbolLine(const std::string& line, const std::vector<ModuleMap::Section>& sections);

    std::map<Key, std::string> mSymbols;
    std::map<Key, LineEntry> mLines;
    std::vector<std::string> mFiles;
};
