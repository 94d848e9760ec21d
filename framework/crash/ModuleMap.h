#pragma once

// The modules of a (crashed) process, from the text of its /proc/<pid>/maps, and what their
// ELF files say about an address in them: the section it falls in (the report's "logical
// address": ELF section number, offset in that section) and the function symbol that holds
// it. Used in the crash-report process, never in a signal handler.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ModuleMap {
public:
    struct Section {
        int mIndex = 0; // ELF section number (0 is the null section)
        std::string mName;
        uint64_t mAddress = 0; // link-time address
        uint64_t mSize = 0;
    };

    struct Location {
        std::string mPath;         // file of the module; empty when no module holds the address
        uint64_t mLinkAddress = 0; // the address as the linker placed it
        int mSection = 0;          // 0 when no section holds it
        uint64_t mOffset = 0;      // in the section; the absolute address when there is no module
    };

    // Parses the lines of a maps listing; lines it cannot read are skipped.
    explicit ModuleMap(const std::string& mapsText);
    ~ModuleMap();

    Location Locate(uint64_t address);
    // The function symbol holding the address, demangled, and the distance from its start.
    // lookupBias is subtracted for the search only: 1 for return addresses, whose call may
    // be the last instruction of its function.
    bool FindSymbol(uint64_t address, std::string* name, uint64_t* displacement, uint64_t lookupBias = 0);

    // The allocated sections of an ELF file, in section-number order; empty when the file
    // cannot be read as 64-bit ELF.
    static std::vector<Section> ReadSections(const std::string& path);

private:
    struct Mapping {
        uint64_t mStart = 0, mEnd = 0, mFileOffset = 0;
        std::string mPath;
    };
    struct ElfInfo;

    const Mapping* FindMapping(uint64_t address) const;
    ElfInfo* GetElf(const std::string& path);
    bool ToLinkAddress(const Mapping& mapping, uint64_t address, uint64_t* link);

    std::vector<Mapping> mMappings;
    std::map<std::string, std::unique_ptr<ElfInfo>> mElfs; // read on first use, by path
};
