#pragma once

// The virtual file layer: every data file of the program is read through it, from a
// memory-mapped resource pack when the pack holds the name, else from a loose file.
//
// Threads: packs are added at start-up, before other threads read files; afterwards
// lookups and reads change no shared state, so loader threads read concurrently. A handle
// belongs to one thread at a time.

#include "platform/win32/FileFind.h"

#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <string>
#include <vector>

// One mapped pack file. Owned by the PakInterface; unmapped in its destructor.
struct PackRecord {
    int mFile = -1;
    const uint8_t* mView = nullptr; // the whole file, still scrambled
    size_t mSize = 0;
};

// One named file inside a pack. Lives as long as the PakInterface that holds it.
struct PackEntry {
    PackRecord* mPack = nullptr;
    std::string mName; // as stored in the directory, in its letter case
    FILETIME mFileTime;
    uint32_t mStartPos = 0; // offset of the data in the pack's view
    uint32_t mSize = 0;
};

// What an open returns; deleted by the close. A null entry means a loose file.
struct PakFileHandle {
    PackEntry* mEntry = nullptr;
    int mPos = 0;
    FILE* mFile = nullptr;
};

// What PakInterface::FindFirstFile returns (as a HANDLE); deleted by PakInterface::FindClose.
struct PakFindRecord {
    HANDLE mWin32Handle = INVALID_HANDLE_VALUE; // the system search, once the packs are done
    std::string mLastKey;                       // key of the last pack entry returned
    std::string mPattern;                       // normalised
};

class PakInterfaceBase {
public:
    virtual ~PakInterfaceBase() = default;
};

class PakInterface : public PakInterfaceBase {
public:
    // Publishes itself: the process-wide pointer, and the published cell when it is empty.
    PakInterface();
    ~PakInterface() override;
    PakInterface(const PakInterface&) = delete;
    PakInterface& operator=(const PakInterface&) = delete;

    virtual PakFileHandle* FOpenWide(const wchar_t* name, const wchar_t* mode);
    virtual PakFileHandle* FOpen(const char* name, const char* mode);
    virtual int FClose(PakFileHandle* handle);
    virtual int FSeek(PakFileHandle* handle, long offset, int origin);
    virtual int FTell(PakFileHandle* handle);
    virtual int FRead(void* buffer, int elementSize, int count, PakFileHandle* handle);
    virtual int FGetC(PakFileHandle* handle);
    virtual int UnGetC(int c, PakFileHandle* handle);
    virtual wchar_t* FGetSWide(wchar_t* buffer, int length, PakFileHandle* handle);
    virtual char* FGetS(char* buffer, int length, PakFileHandle* handle);
    virtual int FEof(PakFileHandle* handle);
    virtual HANDLE FindFirstFile(const char* pattern, WIN32_FIND_DATAA* findData);
    virtual bool FindNextFile(HANDLE findRecord, WIN32_FIND_DATAA* findData);
    virtual bool FindClose(HANDLE findRecord);

    // Maps a pack and adds its entries (a name already present is replaced: the last one
    // wins). A missing file, a wrong magic or version, or a damaged directory (one that runs
    // past the end of the file, an entry whose data does not lie inside it, overflowing
    // offsets) answers false and adds no directory entries.
    bool AddPakFile(const std::string& fileName);

    // Entries by key (the stored name in upper case), for tools and tests.
    const std::map<std::string, PackEntry>& GetEntries() const { return mPakCollectionMap; }

private:
    bool FindNextPakFile(PakFindRecord* record, WIN32_FIND_DATAA* findData);

    std::list<PackRecord> mPakRecordList;
    std::map<std::string, PackEntry> mPakCollectionMap;
};

// The interface most recently constructed (null when none is alive).
extern PakInterface* gPakInterface;

// The key a name is looked up under: separators folded to '\\', ".." components resolved,
// upper case. A name that starts with the current directory (a drive-letter path, or an
// absolute Linux path) loses that prefix. No length limit.
std::string NormalizePakPath(const std::string& name);
// The same, with the current directory given (for tests and tools).
std::string NormalizePakPath(const std::string& name, const std::string& currentDir);

// Each character through ASCII toupper, independent of the C locale.
std::string UpperCaseString(const std::string& text);

// The pack-aware file functions. With no published PakInterface they work on loose files.
// Every function accepts a null handle and then does nothing (answering -1, 0 or null).
namespace PakFile {
PakInterface* GetInterface();
PakFileHandle* Open(const std::string& name);     // mode "rb"
PakFileHandle* OpenText(const std::string& name); // mode "r"
int Close(PakFileHandle* handle);
int Seek(PakFileHandle* handle, long offset, int origin);
int Tell(PakFileHandle* handle);
int Read(void* buffer, int elementSize, int count, PakFileHandle* handle);
int GetC(PakFileHandle* handle);
int UnGetC(int c, PakFileHandle* handle);
char* GetS(char* buffer, int length, PakFileHandle* handle);
int Eof(PakFileHandle* handle);
// The whole file into *bytes; false (and *bytes empty) when it cannot be opened, sized or
// read in full, as a pipe cannot be sized.
bool ReadWholeFile(const std::string& name, std::vector<uint8_t>* bytes);
} // namespace PakFile
