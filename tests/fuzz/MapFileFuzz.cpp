// The linker map reader over arbitrary text, in both listings (a section table places the
// GNU one's addresses), then the rewriting of a report: the input itself, and a pair just
// past each symbol it read, on stack lines of the module and of another one.
#include "base/Utilities.h"
#include "framework/crash/MapFile.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<ModuleMap::Section> sections = {{1, ".text", 0x1000, 0x100000},
                                                      {2, ".data", 0x200000, 0x1000}};
    MapFile map;
    map.Parse(text, sections);
    for (const auto& [key, entry] : map.GetLines())
        if (entry.mFile < 0 || static_cast<size_t>(entry.mFile) >= map.GetFiles().size()) __builtin_trap();

    std::string report = text;
    int pairs = 0;
    for (const auto& [key, name] : map.GetSymbols()) {
        if (++pairs > 64) break;
        report += FormatString("\r\n%04X:%08X brindlewick", key.first, key.second + 1);
        report += FormatString("\r\nModule: other\r\nLogical Address: %04X:%08X", key.first, key.second);
    }
    map.AddMapFileLines(report);
    map.AddMapFileLines(report, "brindlewick");
    return 0;
}
