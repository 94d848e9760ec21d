/*
 * Turns raw segment:offset pairs of a crash report into symbol names and source lines. Load picks
 * a map file from a folder and hands its text to Parse, which fills a symbol table, a line table
 * and a list of source files; AddMapFileLines then only reads them. Both tables are ordered by
 * segment and then offset, so an address inside a function is resolved by stepping back to the
 * nearest entry at or before it. Parse adds to what is already there, and a later entry with the
 * same key replaces the earlier one.
 */
#include "framework/crash/MapFile.h"

#include "base/Utilities.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// A name that does not demangle comes back as it is. The demangler gets no buffer and so allocates
// one, which has to go back through free; free also takes the null of a failed call.
std::string Undecorate(const std::string& name) {
    int status = 0;
    char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    std::string result = status == 0 && text ? text : name;
    std::free(text);
    if (result.size() > 4095) result.resize(4095);
    return result;
}

// Decimal after optional leading blanks; false when there is no digit.
bool ParseLineNumber(const std::string& text, int* value) {
    size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos || text[i] < '0' || text[i] > '9') return false;
    // Wider than the result, so the multiplication cannot overflow before the value is capped at
    // 0x7FFFFFFF.
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = std::min(v * 10 + (text[i] - '0'), 0x7FFFFFFFLL);
    *value = static_cast<int>(v);
    return true;
}

// With entries at (1, 0x10) and (1, 0x50), the key (1, 0x48) makes upper_bound return the second,
// and one step back gives the first. The key (2, 0) steps back to (1, 0x50), which the segment
// check rejects. Entries carry no size, so the last one of a segment takes every higher offset.
template <typename T>
const typename std::map<MapFile::Key, T>::value_type* FindAtOrBelow(const std::map<MapFile::Key, T>& table,
                                                                    const MapFile::Key& key) {
    auto it = table.upper_bound(key);
    if (it == table.begin()) return nullptr;
    --it;
    return it->first.first == key.first ? &*it : nullptr;
}

} // namespace

bool MapFile::ParseHex(const std::string& text, uint32_t* value) {
    // Eight digits fill 32 bits exactly, so no digit is shifted out below. The value is written
    // only on success.
    if (text.empty() || text.size() > 8) return false;
    uint32_t v = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        v = v * 16 + static_cast<uint32_t>(digit);
    }
    *value = v;
    return true;
}

void MapFile::Parse(const std::string& text, const std::vector<ModuleMap::Section>& sections) {
    std::istringstream lines(text);
    std::string line;
    int currentFile = -1;
    while (std::getline(lines, line)) {
        // A map written on Windows keeps its carriage returns here; its lines are the same
        // lines without them.
        if (!line.empty() && line.back() == '\r') line.pop_back();

        // Fixed columns: segment at 1-4, colon at 5, offset at 6-13, a blank at 20, the name from
        // 21.
        if (line.size() > 22 && line[5] == ':') {
            uint32_t segment, offset;
            if (ParseHex(line.substr(1, 4), &segment) && ParseHex(line.substr(6, 8), &offset) &&
                line[20] == ' ') {
                // The name ends at the next blank; a line without one adds no symbol.
                size_t blank = line.find(' ', 21);
                if (blank != std::string::npos) mSymbols[{segment, offset}] = line.substr(21, blank - 21);
            }
        } else if (line.compare(0, 12, "Line numbers") == 0) {
            size_t open = line.find('(');
            if (open == std::string::npos) {
                currentFile = -1; // a block for a file we cannot name
            } else {
                // The last ')' ends the name, so parentheses within a file name survive. Without
                // one the rest of the line is taken.
                size_t close = line.rfind(')');
                size_t length =
                    close != std::string::npos && close > open ? close - open - 1 : std::string::npos;
                mFiles.push_back(line.substr(open + 1, length));
                currentFile = static_cast<int>(mFiles.size()) - 1;
            }
        } else if (line.size() == 80 && currentFile >= 0) {
            // Four cells of 20 characters: line number in 6, a separator, segment in 4, a
            // separator, offset in 8. A cell that does not parse, such as a blank one, is skipped
            // without losing the others.
            for (size_t p = 0; p < 80; p += 20) {
                int number;
                uint32_t segment, offset;
                if (ParseLineNumber(line.substr(p, 6), &number) &&
                    ParseHex(line.substr(p + 7, 4), &segment) && ParseHex(line.substr(p + 12, 8), &offset))
                    mLines[{segment, offset}] = {currentFile, number};
            }
        } else if (!sections.empty()) {
            ParseGnuSymbolLine(line, sections);
        }
    }
}

void MapFile::ParseGnuSymbolLine(const std::string& line, const std::vector<ModuleMap::Section>& sections) {
    // "                0x0000000000001160                ns::K::f(int)"
    size_t at = line.find_first_not_of(' ');
    // At least 8 blanks must come before the address, which passes over lines that begin with a
    // section name.
    if (at == std::string::npos || at < 8 || line.compare(at, 2, "0x") != 0) return;
    size_t end = line.find(' ', at);
    // "0x" and 1 to 16 digits, as many as 64 bits can hold.
    if (end == std::string::npos || end - at < 3 || end - at > 18) return;
    uint64_t address = 0;
    for (size_t i = at + 2; i < end; ++i) {
        uint32_t digit;
        if (!ParseHex(std::string(1, line[i]), &digit)) return;
        address = address * 16 + digit;
    }
    size_t nameStart = line.find_first_not_of(' ', end);
    if (nameStart == std::string::npos) return;
    // Everything to the end of the line, since a demangled name can contain blanks, as in "f(int,
    // char)".
    std::string name = line.substr(nameStart);
    // Sizes of wrapped input sections, and linker-script assignments, are no symbols.
    if (name.compare(0, 2, "0x") == 0 || name.find('=') != std::string::npos ||
        name.compare(0, 7, "PROVIDE") == 0)
        return;
    for (const ModuleMap::Section& s : sections) {
        if (s.mAddress != 0 && address >= s.mAddress && address < s.mAddress + s.mSize) {
            // With section 14 at 0x1000 and 0x500 bytes long, the address 0x1160 is stored under
            // (14, 0x160).
            uint64_t offset = address - s.mAddress;
            if (offset <= 0xFFFFFFFFu)
                mSymbols[{static_cast<uint32_t>(s.mIndex), static_cast<uint32_t>(offset)}] = name;
            return;
        }
    }
}

bool MapFile::Load(const std::string& folder, const std::vector<ModuleMap::Section>& sections) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string extension = ToLowerCase(it->path().extension().string());
        if (extension == ".map" && it->is_regular_file(ec)) found.push_back(it->path());
    }
    if (found.empty()) return false;
    // Directory order is unspecified; sorting makes the choice the same on each run when the
    // folder holds several maps.
    std::sort(found.begin(), found.end());
    std::ifstream in(found.front(), std::ios::binary);
    if (!in) return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Parse(text, sections);
    return true;
}

namespace {

std::string LineAround(const std::string& text, size_t at, size_t* start) {
    // The search starts before the position, so a line break at the position itself ends this line
    // rather than starting it.
    size_t begin = at == 0 ? 0 : text.rfind('\n', at - 1);
    begin = begin == std::string::npos ? 0 : (at == 0 ? 0 : begin + 1);
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > begin && text[end - 1] == '\r') --end;
    *start = begin;
    return text.substr(begin, end - begin);
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Whether the pair at position at lies on a line of the module.
bool BelongsTo(const std::string& text, size_t at, const std::string& module) {
    size_t start;
    std::string line = LineAround(text, at, &start);
    if (EndsWith(line, " " + module)) return true;
    // This line does not name its module, so the one above has to. start - 1 is the line break
    // between them, and start - 2 lies just before it.
    if (line.compare(0, 17, "Logical Address: ") != 0 || start < 2) return false;
    size_t previous;
    return LineAround(text, start - 2, &previous) == "Module: " + module;
}

} // namespace

std::string MapFile::AddMapFileLines(const std::string& report, const std::string& module) const {
    std::string out = report;
    size_t i = 0;
    // A pair is 13 characters; a ':' nearer the end than that starts none.
    while (i + 13 <= out.size()) {
        uint32_t segment, offset;
        if (out[i + 4] != ':' || !ParseHex(out.substr(i, 4), &segment) ||
            !ParseHex(out.substr(i + 5, 8), &offset) || (!module.empty() && !BelongsTo(out, i, module))) {
            ++i;
            continue;
        }
        // A pair that no symbol holds stays in the report as it was.
        const auto* symbol = FindAtOrBelow(mSymbols, {segment, offset});
        if (!symbol) {
            ++i;
            continue;
        }
        std::string text = Undecorate(symbol->second);
        // Cannot go below zero, because the symbol found starts at or before the offset.
        uint32_t distance = offset - symbol->first.second;
        if (distance != 0) text += FormatString("+0x%X", distance);
        if (const auto* line = FindAtOrBelow(mLines, {segment, offset})) {
            text += FormatString("\r\n    %s line %d +0x%X",
                                 mFiles[static_cast<size_t>(line->second.mFile)].c_str(), line->second.mLine,
                                 offset - line->first.second);
        }
        out.replace(i, 13, text);
        // Continues behind the inserted text, so a name that happens to look like a pair is not
        // replaced again.
        i += text.size();
    }
    return out;
}
