/*
 * Writes linker listings as text, parses them with MapFile and checks the symbols, files and line
 * numbers found, then how AddMapFileLines() replaces segment:offset pairs in a report. The parser
 * goes by column and line length, so the helpers build lines with exact widths. Listings with
 * segment:offset pairs stand on their own; the GNU kind holds plain addresses and needs the
 * module's sections to place them. Lookups take the nearest entry at or below the offset within
 * the same segment.
 */
#include "framework/crash/MapFile.h"

#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

// A symbol line of the segment:offset listing: segment:offset at 1, the name at 21.
std::string SymbolLine(const std::string& pair, const std::string& name,
                       const std::string& rest = " 00401000 f main.obj") {
    // A pair such as "0001:00000010" makes 14 characters with its leading blank; padding to 21
    // puts the name at index 21 and leaves index 20 blank, as the parser demands.
    std::string line = " " + pair;
    line.resize(21, ' ');
    return line + name + rest;
}

// One 20-character line-number entry: line number in 6 columns, segment:offset.
std::string LineEntry(int number, const std::string& pair) {
    // The number may have six digits at most, because the count of blanks is unsigned and would
    // wrap. For 12 the entry is four blanks, "12", a blank and the 13 characters of the pair: 20
    // in all.
    std::string n = std::to_string(number);
    return std::string(6 - n.size(), ' ') + n + " " + pair;
}

// Each rejected line breaks a single rule, so a rule that gets lost shows up as one extra symbol.
// Names are stored as written, still mangled; demangling happens when a report is filled in.
TEST(MapFile, SymbolLinesNeedTheirShape) {
    MapFile map;
    std::string text;
    text += SymbolLine("0001:00000010", "_first") + "\n";
    text += SymbolLine("0001:00000040", "_second", " x") + "\n"; // 23 characters and more: read
    text += std::string(" 0001:00000050       ab") + "\n";       // 23 characters, no blank after the name
    text += std::string(" 0001:00000060       a ").substr(0, 22) + "\n"; // 22 characters: too short
    text += std::string(" 0001:0000007G       _badhex x") + "\n";
    text += std::string(" 0001:00000080      X_notblank x") + "\n";   // character 20 is not a blank
    text += SymbolLine("0002:00000000", "?f@K@ns@@QAEHH@Z") + "\r\n"; // written on Windows
    map.Parse(text);

    std::map<MapFile::Key, std::string> expected = {
        {{1, 0x10}, "_first"}, {{1, 0x40}, "_second"}, {{2, 0}, "?f@K@ns@@QAEHH@Z"}};
    EXPECT_EQ(map.GetSymbols(), expected);
}

TEST(MapFile, LineNumbersComeOnlyFromEightyCharacterLines) {
    std::string four = LineEntry(12, "0001:00000010") + LineEntry(13, "0001:0000001a") +
                       LineEntry(14, "0001:00000020") + LineEntry(15, "0001:00000030");
    // Guards the test itself: if the helper's width changed, the lines below would be skipped for
    // their length and the failure would point to the wrong place.
    ASSERT_EQ(four.size(), 80u);
    std::string text;
    text += four + "\n"; // before any "Line numbers" header: no file to give it
    text += "Line numbers for .\\Release\\main.obj(c:\\src\\main.cpp) segment .text\n";
    text += four + "\n";
    // The last offset lacks a digit, which makes the line one character short. The whole line is
    // dropped, including its three well-formed entries.
    text += LineEntry(20, "0001:00000100") + LineEntry(21, "0001:00000110") + LineEntry(22, "0001:00000120") +
            LineEntry(23, "0001:0000013") + "\n"; // 79 characters
    text += LineEntry(30, "0001:00000200") + LineEntry(31, "0001:00000210") + LineEntry(32, "0001:00000220") +
            LineEntry(33, "0001:00000230") + " \n";            // 81 characters
    text += "Line numbers for other.obj(c:\\src\\other.cpp\n"; // no ')': to the end of the line
    text += LineEntry(40, "0002:00000000") + LineEntry(41, "0002:00000008") + LineEntry(42, "0002:00000010") +
            LineEntry(43, "0002:00000018") + "\r\n"; // 80 characters once the carriage return is gone
    MapFile map;
    map.Parse(text);

    ASSERT_EQ(map.GetFiles(), (std::vector<std::string>{"c:\\src\\main.cpp", "c:\\src\\other.cpp"}));
    std::map<MapFile::Key, std::pair<int, int>> lines;
    // Reduces each entry to file index and line number. The index is the position in GetFiles(),
    // so 0 stands for main.cpp and 1 for other.cpp.
    for (const auto& [key, entry] : map.GetLines())
        lines[key] = {entry.mFile, entry.mLine};
    std::map<MapFile::Key, std::pair<int, int>> expected = {
        {{1, 0x10}, {0, 12}}, {{1, 0x1a}, {0, 13}}, {{1, 0x20}, {0, 14}}, {{1, 0x30}, {0, 15}},
        {{2, 0x00}, {1, 40}}, {{2, 0x08}, {1, 41}}, {{2, 0x10}, {1, 42}}, {{2, 0x18}, {1, 43}}};
    EXPECT_EQ(lines, expected);
}

TEST(MapFile, ReportPairsBecomeSymbolsAndLines) {
    std::string text =
        SymbolLine("0001:00000100", "_ZN2ns1K1fEi") + "\n" + SymbolLine("0001:00000200", "_plain") + "\n";
    text += "Line numbers for a.obj(a.cpp) segment .text\n";
    // The last entry, at 0x118, has nothing after it, so it also serves every higher offset in the
    // segment, however far away.
    text += LineEntry(7, "0001:00000100") + LineEntry(8, "0001:00000108") + LineEntry(9, "0001:00000110") +
            LineEntry(10, "0001:00000118") + "\n";
    MapFile map;
    map.Parse(text);

    struct Case {
        std::string report, expected;
    } cases[] = {
        {"Logical Address: 0001:00000100\r\n", "Logical Address: ns::K::f(int)\r\n    a.cpp line 7 +0x0\r\n"},
        {"at 0001:0000010A end", "at ns::K::f(int)+0xA\r\n    a.cpp line 8 +0x2 end"},
        {"x 0001:00000200 y 0001:00000204",
         "x _plain\r\n    a.cpp line 10 +0xE8 y _plain+0x4\r\n    a.cpp line 10 +0xEC"},
        {"below 0001:000000FF", "below 0001:000000FF"}, // under the first symbol: left as it is
        {"other 0002:00000100", "other 0002:00000100"}, // no symbol in that segment
        {"hex 0001:0000010G", "hex 0001:0000010G"},
        // A pair cut off by the end of the text is no pair; nothing past the end is read.
        {"end 0001:00000", "end 0001:00000"},
        {"0001:", "0001:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map.AddMapFileLines(c.report), c.expected) << c.report;
}

TEST(MapFile, GnuListingIsPlacedBySections) {
    std::string text = ".text           0x0000000000001050      0x125\n"
                       " .text.startup  0x0000000000001050       0x1d /tmp/main.o\n"
                       "                0x0000000000001050                main\n"
                       " .text          0x0000000000001160       0x15 /tmp/main.o\n"
                       "                0x0000000000001160                ns::K::f(int)\n"
                       " .text._ZN2ns1gEv\n"
                       "                0x0000000000001170       0x10 /tmp/g.o\n"
                       "                0x0000000000004010                _edata = .\n"
                       "                0x0000000000004020                gTable\n"
                       // 80 characters, as a line-number line has: outside a "Line numbers" block it is none.
                       "                0x0000000000001180                CrashReporter::SimulateCrash()\n";
    // Each section gives its number, name, start address and size. An address becomes a key by
    // subtracting the start: 0x1160 - 0x1040 = 0x120 in section 14, and 0x4020 - 0x4000 = 0x20 in
    // section 24.
    std::vector<ModuleMap::Section> sections = {{14, ".text", 0x1040, 0x200}, {24, ".data", 0x4000, 0x40}};
    MapFile map;
    map.Parse(text, sections);
    // Section lines and the assignment to _edata are no symbols, though they carry addresses too.
    std::map<MapFile::Key, std::string> expected = {{{14, 0x10}, "main"},
                                                    {{14, 0x120}, "ns::K::f(int)"},
                                                    {{14, 0x140}, "CrashReporter::SimulateCrash()"},
                                                    {{24, 0x20}, "gTable"}};
    EXPECT_EQ(map.GetSymbols(), expected);
    // Segments in a report are hexadecimal, so 000E is section 14; 0x124 lies 4 bytes into the
    // function at 0x120.
    EXPECT_EQ(map.AddMapFileLines("000E:00000124"), "ns::K::f(int)+0x4");

    // Without sections the addresses cannot be turned into segment and offset, so no symbol is
    // kept.
    MapFile withoutSections;
    withoutSections.Parse(text);
    EXPECT_TRUE(withoutSections.GetSymbols().empty());
}

TEST(MapFile, LoadTakesTheFirstMapFileOfTheFolder) {
    std::string folder = MakeTestFolder("mapfile-load");
    MapFile none;
    EXPECT_FALSE(none.Load(folder));
    WriteTestFile(folder + "/b.map", SymbolLine("0001:00000000", "_fromB") + "\n");
    // Written after b.map yet expected to win, so the choice follows the name and not the order of
    // creation. The upper-case extension has to count as well, while a.txt is passed over.
    WriteTestFile(folder + "/a.MAP", SymbolLine("0001:00000000", "_fromA") + "\n");
    WriteTestFile(folder + "/a.txt", SymbolLine("0001:00000000", "_fromTxt") + "\n");
    MapFile map;
    ASSERT_TRUE(map.Load(folder));
    EXPECT_EQ(map.AddMapFileLines("0001:00000000"), "_fromA");
}

} // namespace

namespace {

// The same segment number can occur in several modules, so a pair is replaced only if it belongs
// to the named one. The pair under "Logical Address" is judged by the "Module:" line above it, a
// stack line by the module name at its end. Otherwise 0010:00000008 of libc.so.6 would be shown as
// _programFunction+0x8.
TEST(MapFile, WithAModuleOnlyItsPairsAreTaken) {
    MapFile map;
    map.Parse(SymbolLine("0010:00000000", "_programFunction") + "\n");
    const std::string report = "Module: brindlewick\r\nLogical Address: 0010:00000004\r\n\r\n"
                               "7FFC00000010 7F0000001000 0010:00000008 libc.so.6\r\n"
                               "7FFC00000020 55D000001000 0010:0000000C brindlewick\r\n";
    EXPECT_EQ(map.AddMapFileLines(report, "brindlewick"),
              "Module: brindlewick\r\nLogical Address: _programFunction+0x4\r\n\r\n"
              "7FFC00000010 7F0000001000 0010:00000008 libc.so.6\r\n"
              "7FFC00000020 55D000001000 _programFunction+0xC brindlewick\r\n");
    // Here the header names another module, so the text must come back unchanged.
    EXPECT_EQ(map.AddMapFileLines("Module: libc.so.6\r\nLogical Address: 0010:00000004\r\n", "brindlewick"),
              "Module: libc.so.6\r\nLogical Address: 0010:00000004\r\n");
}

} // namespace
