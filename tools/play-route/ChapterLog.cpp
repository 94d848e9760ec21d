/*
 * Pulls the selected slot's universe out of the profiles file's text and keeps a log that ties
 * such universes to chapter names. Append writes one escaped line per entry; Read parses the whole
 * log back into mEntries, which Find then searches for the same slot and identical universe text.
 * Escaping on the way out and unescaping on the way in must mirror each other, because the tab and
 * the line end are the log's only separators. Find sees only what the last Read loaded, not what
 * Append has added since.
 */
#include "tools/play-route/ChapterLog.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// Returns false for a backslash at the end of the text or before a character that Escaped never
// puts there; out then holds the part decoded so far.
bool Unescaped(const std::string& text, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            *out += text[i];
            continue;
        }
        if (++i == text.size()) return false;
        switch (text[i]) {
        case '\\':
            *out += '\\';
            break;
        case 't':
            *out += '\t';
            break;
        case 'n':
            *out += '\n';
            break;
        case 'r':
            *out += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace

// Sets slot and universe to "nothing saved" first and fills them only once every check has passed,
// so no failure leaves half a result.
bool ChapterLog::SavedUniverse(const std::string& profiles, int* slot, std::string* universe) {
    *slot = -1;
    universe->clear();
    // The file's fixed shape (ProfileXmlWriter): the start tag "<profiles selected=..."
    // first, then one "<profile ...>" element a slot; every value is escaped, so no '<' of a
    // value can be taken for a tag.
    const std::string kSelected = "<profiles selected=\"";
    if (profiles.rfind(kSelected, 0) != 0) return false;
    const char* number = profiles.c_str() + kSelected.size();
    char* end = nullptr;
    const long selected = std::strtol(number, &end, 10);
    // The number must be followed directly by its closing quote; a negative one means that no slot
    // is selected.
    if (end == number || *end != '"' || selected < 0 || selected > 99) return false;
    size_t at = 0;
    // Slots count from 0, so a selection of 2 takes the third "<profile ". The space after the
    // name keeps "<profiles " from matching, and stepping one past each match makes the next
    // search find the next element.
    for (long i = 0; i <= selected; ++i) {
        at = profiles.find("<profile ", at);
        if (at == std::string::npos) return false;
        ++at;
    }
    const size_t close = profiles.find("</profile>", at);
    const size_t from = profiles.find("<universe ", at);
    // A universe that starts after this profile's end tag belongs to a later slot and must not be
    // taken for this one.
    if (close == std::string::npos || from == std::string::npos || from > close) return false;
    const size_t to = profiles.find("</universe>", from);
    if (to == std::string::npos || to > close) return false;
    *slot = static_cast<int>(selected);
    *universe = profiles.substr(from, to + std::string("</universe>").size() - from);
    return true;
}

bool ChapterLog::ReadSavedUniverse(const std::string& path, int* slot, std::string* universe) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Catches a file that can't be opened. An empty file gets past this and is refused by
    // SavedUniverse for want of the start tag.
    if (!in) {
        *slot = -1;
        universe->clear();
        return false;
    }
    return SavedUniverse(text.str(), slot, universe);
}

bool ChapterLog::Append(const std::string& path, const Entry& entry) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << Escaped(entry.mChapter) << '\t' << entry.mSlot << '\t' << Escaped(entry.mUniverse) << '\n';
    // Flushed before the state is tested, so that a failed write of buffered bytes shows in the
    // result.
    out.flush();
    return static_cast<bool>(out);
}

// Drops the entries of an earlier Read. A bad line stops the reading with its number, counted from
// 1, in the error; the entries before it stay in mEntries.
bool ChapterLog::Read(const std::string& path, std::string* error) {
    mEntries.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read the chapter log " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const size_t first = line.find('\t');
        const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        Entry entry;
        char* end = nullptr;
        const std::string slot =
            second == std::string::npos ? "" : line.substr(first + 1, second - first - 1);
        entry.mSlot = static_cast<int>(std::strtol(slot.c_str(), &end, 10));
        // The missing second tab is tested first, since second + 1 would otherwise wrap to 0 and
        // take the whole line as the universe. An empty slot needs its own test because strtol
        // stops at the end of the text there too.
        if (second == std::string::npos || slot.empty() || *end != '\0' ||
            !Unescaped(line.substr(0, first), &entry.mChapter) ||
            !Unescaped(line.substr(second + 1), &entry.mUniverse)) {
            *error = path + ":" + std::to_string(number) + ": not a line of a chapter log";
            return false;
        }
        mEntries.push_back(std::move(entry));
    }
    if (mEntries.empty()) {
        *error = "the chapter log " + path + " holds no chapter";
        return false;
    }
    return true;
}

const ChapterLog::Entry* ChapterLog::Find(int slot, const std::string& universe) const {
    // Entries with slot -1 were logged when nothing was saved, so they never match, not even a
    // search for -1.
    for (const Entry& entry : mEntries)
        if (entry.mSlot >= 0 && entry.mSlot == slot && entry.mUniverse == universe) return &entry;
    return nullptr;
}
