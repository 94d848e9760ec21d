#pragma once

// The chapter starts of a play-through as the saves hold them: for each chapter, the slot the
// profiles file selects and that slot's universe as the file holds it (Universe::ToXml's text),
// read when the chapter starts. Chapters start right after a scene's construction, which
// saves the profile, so each save a route makes is one chapter start's. A run killed at any
// moment leaves the last of those saves, and the chapter logged with it is where a resumed
// run goes on.
//
// After the chapters, the save the game made as the route ended, under the name kEnd (no
// chapter's name, which is a plain name). One line a chapter: its name, the slot (-1 when nothing was saved
// yet) and the universe, separated by tabs, with tabs, line ends and backslashes escaped.

#include <string>
#include <vector>

class ChapterLog {
public:
    static constexpr const char* kEnd = "(end)";

    struct Entry {
        std::string mChapter;
        int mSlot = -1;
        std::string mUniverse;
    };

    // The selected slot's first universe in a profiles file's text; false (slot -1) when the
    // text selects no slot or holds no universe for it.
    static bool SavedUniverse(const std::string& profiles, int* slot, std::string* universe);
    // The same for the file; false also when it cannot be read.
    static bool ReadSavedUniverse(const std::string& path, int* slot, std::string* universe);

    static bool Append(const std::string& path, const Entry& entry);
    // False with what was wrong.
    bool Read(const std::string& path, std::string* error);

    // The first chapter logged with that save, or null.
    const Entry* Find(int slot, const std::string& universe) const;

    std::vector<Entry> mEntries;
};
