/*
 * Serves opens, reads, seeks and wildcard searches from memory-mapped packs, with loose files as
 * the fallback. AddPakFile maps a pack and fills one map from upper-case keys to entries; FOpen
 * turns the asked name into such a key and returns a handle that either points at a map entry or
 * wraps a FILE*. Calls on a handle branch on that entry pointer: pack reads take bytes from the
 * mapping, XOR them with kPakScrambleByte and advance mPos. The PakFile functions forward to the
 * published interface. Pack handles point into the map, so they must not be read after the
 * interface is destroyed.
 */
#include "base/PakInterface.h"

#include "base/PakFormat.h"
#include "platform/win32/LooseFile.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

PakInterface* gPakInterface = nullptr;

namespace {

// The published interface that every PakFile function reaches. On Windows a named
// per-process shared-memory cell; here the program is one module, so one process-wide cell.
std::atomic<PakInterface*> gPublishedPakInterface{nullptr};

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Prefix test ignoring ASCII case, with '/' and '\\' taken as the same character.
bool StartsWithPath(const std::string& text, const std::string& prefix) {
    // An empty prefix matches nothing. The size test keeps text[i] in range and lets the caller
    // skip prefix.size() characters after a match.
    if (prefix.empty() || text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i], b = prefix[i];
        if (IsSeparator(a) && IsSeparator(b)) continue;
        if (AsciiUpper(a) != AsciiUpper(b)) return false;
    }
    return true;
}

// Empty when getcwd fails, in which case NormalizePakPath strips no prefix.
std::string CurrentDirectory() {
    std::vector<char> buffer(PATH_MAX + 1);
    if (!getcwd(buffer.data(), buffer.size())) return std::string();
    return std::string(buffer.data());
}

// Only these three modes, in either letter case, can be served from a pack, whose mapping is
// read-only. Modes such as "r+" or "w" fail the test, so FOpen takes them to the loose file.
bool IsReadMode(const char* mode) {
    std::string m = UpperCaseString(mode ? mode : "");
    return m == "R" || m == "RB" || m == "RT";
}

// A negative position counts as the end, which is tested first because the cast to unsigned would
// turn it into a huge number. The handle must have an entry.
bool PackAtEnd(const PakFileHandle* handle) {
    return handle->mPos < 0 || static_cast<uint32_t>(handle->mPos) >= handle->mEntry->mSize;
}

// Does no bounds check of its own, so it may be called only after PackAtEnd has answered false for
// the same position.
uint8_t PackByte(const PakFileHandle* handle) {
    const PackEntry* entry = handle->mEntry;
    return entry->mPack->mView[entry->mStartPos + static_cast<uint32_t>(handle->mPos)] ^ kPakScrambleByte;
}

bool Wildcard(const std::string& text) {
    return text.find('*') != std::string::npos;
}

} // namespace

std::string UpperCaseString(const std::string& text) {
    std::string result = text;
    for (char& c : result)
        c = AsciiUpper(c);
    return result;
}

std::string NormalizePakPath(const std::string& name) {
    return NormalizePakPath(name, CurrentDirectory());
}

// One pass that builds the key character by character. With the current directory "/game", the
// name "/game/data/../img//a.png" first loses "/game/"; "DATA\" is written and then removed again
// by "..", the double separator is written once, and the key is "IMG\A.PNG".
std::string NormalizePakPath(const std::string& name, const std::string& currentDir) {
    size_t start = 0;
    const bool driveLetter = name.size() >= 2 && name[1] == ':' &&
                             ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    const bool absolute = !name.empty() && name[0] == '/';
    if ((driveLetter || absolute) && !currentDir.empty()) {
        std::string prefix = currentDir;
        // The prefix must end in a separator, or the directory "/game" would also match
        // "/game2/a.txt" and cut that name in the middle of a component.
        if (!IsSeparator(prefix.back())) prefix += '\\';
        if (StartsWithPath(name, prefix)) start = prefix.size();
    }

    std::string out;
    out.reserve(name.size() - start);
    bool afterSeparator = false;
    for (size_t i = start; i < name.size(); ++i) {
        const char c = name[i];
        if (IsSeparator(c)) {
            if (!afterSeparator) out += '\\';
            afterSeparator = true;
            continue;
        }
        // Only a whole component counts, so "..A" is copied as ordinary text. A ".." at the very
        // start is copied too, as there is no separator before it and nothing to drop.
        const bool dotDot = afterSeparator && c == '.' && i + 1 < name.size() && name[i + 1] == '.' &&
                            (i + 2 == name.size() || IsSeparator(name[i + 2]));
        if (dotDot) {
            // Drop the component before the separator just written, with its separator;
            // a leading '\\' stays.
            if (out.size() > 1 && out.back() == '\\') {
                out.pop_back();
                size_t cut = out.rfind('\\');
                out.resize(cut == std::string::npos ? 0 : cut + 1);
            }
            ++i;
            afterSeparator = true; // the separators after ".." are not written again
            continue;
        }
        out += AsciiUpper(c);
        afterSeparator = false;
    }
    return out;
}

// With two interfaces alive, gPakInterface names the newer one while the published cell, and so
// the PakFile functions, stay with the older one.
PakInterface::PakInterface() {
    gPakInterface = this;
    PakInterface* expected = nullptr;
    gPublishedPakInterface.compare_exchange_strong(expected, this);
}

// Ends the life of every mapping and entry, so open pack handles lose their data here. Each of the
// two global pointers is cleared only if it still names this object, which leaves another live
// interface in place.
PakInterface::~PakInterface() {
    for (PackRecord& record : mPakRecordList) {
        if (record.mView) munmap(const_cast<uint8_t*>(record.mView), record.mSize);
        if (record.mFile >= 0) close(record.mFile);
    }
    mPakRecordList.clear();
    mPakCollectionMap.clear();
    if (gPakInterface == this) gPakInterface = nullptr;
    PakInterface* expected = this;
    gPublishedPakInterface.compare_exchange_strong(expected, nullptr);
}

// Nothing is recorded until the mapping has succeeded; up to then each failure closes the
// descriptor itself. Once the record is in the list, the destructor owns both the descriptor and
// the view.
bool PakInterface::AddPakFile(const std::string& fileName) {
    int fd = open(LooseFile::Resolve(fileName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // An empty file is refused here because mmap does not accept a length of zero, and anything
    // but a regular file has no dependable size to map.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        close(fd);
        return false;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) {
        close(fd);
        return false;
    }
    mPakRecordList.push_back(PackRecord{fd, static_cast<const uint8_t*>(view), size});
    // Entries keep this pointer, which stays valid as more packs are added because a std::list
    // does not move its elements. A vector would break the earlier entries when it grows.
    PackRecord* record = &mPakRecordList.back();

    // The pack file itself, so that opening its own name reads its bytes descrambled.
    PackEntry& self = mPakCollectionMap[NormalizePakPath(fileName)];
    // The size is capped at INT_MAX because a handle's position is an int.
    self = PackEntry{record, fileName, FILETIME{}, 0, static_cast<uint32_t>(std::min<size_t>(size, INT_MAX))};

    std::vector<PakDirectoryEntry> directory;
    std::string error;
    // When the directory is refused, the mapping and the pack's own entry stay until the
    // destructor; only the listed names are missing.
    if (!ParsePakDirectory(record->mView, record->mSize, directory, error)) return false;
    for (PakDirectoryEntry& item : directory) {
        // The key must be made before item.name is moved from in the next statement. Only the
        // letter case is folded, not the separators, so a lookup finds the entry only if its name
        // already uses '\'.
        const std::string key = UpperCaseString(item.name);
        mPakCollectionMap[key] =
            PackEntry{record, std::move(item.name), item.fileTime, item.offset, item.size};
    }
    return true;
}

PakFileHandle* PakInterface::FOpenWide(const wchar_t*, const wchar_t*) {
    return nullptr;
}

// A pack entry wins over a loose file of the same name. The handle points at the map's own node,
// and a std::map leaves nodes where they are when later packs are added.
PakFileHandle* PakInterface::FOpen(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    if (IsReadMode(mode)) {
        auto it = mPakCollectionMap.find(NormalizePakPath(name));
        if (it != mPakCollectionMap.end()) return new PakFileHandle{&it->second, 0, nullptr};
    }
    FILE* file = LooseFile::Open(name, mode);
    if (!file) return nullptr;
    return new PakFileHandle{nullptr, 0, file};
}

// A pack handle owns no more than its own memory, since the mapping belongs to the interface. The
// handle is deleted in both cases and must not be used again.
int PakInterface::FClose(PakFileHandle* handle) {
    if (!handle) return -1;
    if (!handle->mEntry && handle->mFile) std::fclose(handle->mFile);
    delete handle;
    return 0;
}

// Pack positions are moved without touching any file. For a size of 100 and a position of 90, an
// offset of +20 from SEEK_CUR is not below the 10 bytes left and gives 100, while -95 reaches past
// the start and gives 0. Going out of range is therefore no error, but an unknown origin is.
int PakInterface::FSeek(PakFileHandle* handle, long offset, int origin) {
    if (!handle) return -1;
    if (!handle->mEntry) return std::fseek(handle->mFile, offset, origin);
    const int64_t size = handle->mEntry->mSize;
    int64_t base = 0;
    switch (origin) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = handle->mPos;
        break;
    case SEEK_END:
        base = size;
        break;
    default:
        return -1;
    }
    // Clamped to 0..size without ever overflowing.
    int64_t pos = base;
    if (offset > 0)
        pos = offset >= size - base ? size : base + offset;
    else if (offset < 0)
        pos = offset <= -base ? 0 : base + offset;
    handle->mPos = static_cast<int>(pos);
    return 0;
}

int PakInterface::FTell(PakFileHandle* handle) {
    if (!handle) return -1;
    if (!handle->mEntry) return static_cast<int>(std::ftell(handle->mFile));
    return handle->mPos;
}

// Copies raw descrambled bytes, '\r' included, unlike FGetC and FGetS. The result counts whole
// elements, as with fread.
int PakInterface::FRead(void* buffer, int elementSize, int count, PakFileHandle* handle) {
    if (!handle || !buffer) return 0;
    if (!handle->mEntry) {
        if (elementSize <= 0 || count <= 0) return 0;
        return static_cast<int>(
            std::fread(buffer, static_cast<size_t>(elementSize), static_cast<size_t>(count), handle->mFile));
    }
    if (elementSize <= 0 || count <= 0 || PackAtEnd(handle)) return 0;
    // Multiplied in 64 bits, since the product of two large ints would overflow an int. With
    // elements of 4 bytes, a count of 10 and 10 bytes left, n is 10: all 10 bytes are copied and
    // the position moves by 10, but the answer is 2.
    const uint64_t wanted = static_cast<uint64_t>(elementSize) * static_cast<uint64_t>(count);
    const uint64_t left = handle->mEntry->mSize - static_cast<uint32_t>(handle->mPos);
    const size_t n = static_cast<size_t>(std::min(wanted, left));
    const uint8_t* source = handle->mEntry->mPack->mView + handle->mEntry->mStartPos + handle->mPos;
    auto* target = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < n; ++i)
        target[i] = source[i] ^ kPakScrambleByte;
    handle->mPos += static_cast<int>(n);
    return static_cast<int>(n / static_cast<size_t>(elementSize));
}

// Pack data is treated as text here whatever mode it was opened with: each '\r' is skipped, so
// "\r\n" arrives as a single '\n'. If only '\r' bytes remain, they are used up and the answer is
// EOF.
int PakInterface::FGetC(PakFileHandle* handle) {
    if (!handle) return EOF;
    if (!handle->mEntry) return std::fgetc(handle->mFile);
    while (!PackAtEnd(handle)) {
        uint8_t c = PackByte(handle);
        ++handle->mPos;
        if (c != '\r') return c;
    }
    return EOF;
}

int PakInterface::UnGetC(int c, PakFileHandle* handle) {
    if (!handle) return EOF;
    if (!handle->mEntry) return std::ungetc(c, handle->mFile);
    // As ungetc: pushing back EOF changes nothing, so a reader at the end stays there.
    if (c == EOF) return EOF;
    // Steps back one byte without storing c, so the next read gives the byte from the pack,
    // whatever character was pushed back. At the start of the file nothing moves, although c is
    // still returned.
    if (handle->mPos > 0) --handle->mPos;
    return c;
}

wchar_t* PakInterface::FGetSWide(wchar_t* buffer, int, PakFileHandle*) {
    return buffer;
}

// Follows fgets for pack data: the '\n' is kept, at most length - 1 characters are stored, and a
// zero always ends them. Dropped '\r' bytes take no room in the buffer.
char* PakInterface::FGetS(char* buffer, int length, PakFileHandle* handle) {
    if (!handle || !buffer || length <= 0) return nullptr;
    if (!handle->mEntry) return std::fgets(buffer, length, handle->mFile);
    if (PackAtEnd(handle)) return nullptr;
    int stored = 0;
    while (stored < length - 1 && !PackAtEnd(handle)) {
        uint8_t c = PackByte(handle);
        ++handle->mPos;
        if (c == '\r') continue;
        buffer[stored++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[stored] = 0;
    return buffer;
}

// For a pack entry this is true as soon as the position reaches the end, whereas feof on a loose
// file turns true only after a read has run into the end.
int PakInterface::FEof(PakFileHandle* handle) {
    if (!handle) return 1;
    if (!handle->mEntry) return std::feof(handle->mFile);
    return PackAtEnd(handle) ? 1 : 0;
}

// Matches by the text before and after the first '*'. For "DATA\*.TXT" a key must start with
// "DATA\" and end in ".TXT", so "DATA\SUB\B.TXT" matches as well, because '*' also spans
// separators.
bool PakInterface::FindNextPakFile(PakFindRecord* record, WIN32_FIND_DATAA* findData) {
    const std::string& pattern = record->mPattern;
    const size_t star = pattern.find('*');
    if (star == std::string::npos) return false;
    const std::string prefix = pattern.substr(0, star);
    const std::string suffix = pattern.substr(star + 1);

    auto it = mPakCollectionMap.begin();
    // The search resumes from the last key returned rather than from a stored iterator. An empty
    // key means that nothing has been returned yet and the scan starts at the first entry.
    if (!record->mLastKey.empty()) {
        it = mPakCollectionMap.find(record->mLastKey);
        if (it == mPakCollectionMap.end()) return false;
        ++it;
    }
    for (; it != mPakCollectionMap.end(); ++it) {
        const std::string& key = it->first;
        // The length test keeps prefix and suffix from sharing characters, and keeps the
        // subtraction in the suffix comparison from going below zero.
        if (key.compare(0, prefix.size(), prefix) != 0 || key.size() < prefix.size() + suffix.size())
            continue;
        // The suffix ".*" accepts names without a dot too, as Windows searches do.
        const bool suffixMatches = suffix.empty() || suffix == ".*" ||
                                   key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0;
        if (!suffixMatches) continue;

        record->mLastKey = key;
        const PackEntry& entry = it->second;
        *findData = WIN32_FIND_DATAA();
        findData->dwFileAttributes = suffix.find('\\') != std::string::npos ? FILE_ATTRIBUTE_DIRECTORY : 0;
        size_t cut = entry.mName.rfind('\\');
        std::string shortName = cut == std::string::npos ? entry.mName : entry.mName.substr(cut + 1);
        // Leaves room for the terminating zero, which the copy below takes along with the name.
        shortName.resize(std::min<size_t>(shortName.size(), MAX_PATH - 1));
        std::memcpy(findData->cFileName, shortName.c_str(), shortName.size() + 1);
        findData->nFileSizeLow = entry.mSize;
        findData->ftCreationTime = entry.mFileTime;
        findData->ftLastAccessTime = entry.mFileTime;
        findData->ftLastWriteTime = entry.mFileTime;
        return true;
    }
    return false;
}

// Packs are searched first, and only for a pattern with '*'. If they have no match, the system
// search starts at once. The returned handle is really a PakFindRecord, so only this class's
// FindNextFile and FindClose can take it.
HANDLE PakInterface::FindFirstFile(const char* pattern, WIN32_FIND_DATAA* findData) {
    if (!pattern || !findData) return INVALID_HANDLE_VALUE;
    auto* record = new PakFindRecord;
    record->mPattern = NormalizePakPath(pattern);
    if (Wildcard(record->mPattern) && FindNextPakFile(record, findData)) return record;
    record->mWin32Handle = FindFirstFileA(record->mPattern.c_str(), findData);
    if (record->mWin32Handle == INVALID_HANDLE_VALUE) {
        delete record;
        return INVALID_HANDLE_VALUE;
    }
    return record;
}

// A valid mWin32Handle means that the packs are used up and the system search is running. Until
// then each call asks the packs, and the first one without a match starts the system search with
// the same pattern. Names found in both places are not merged.
bool PakInterface::FindNextFile(HANDLE findRecord, WIN32_FIND_DATAA* findData) {
    if (!findRecord || findRecord == INVALID_HANDLE_VALUE || !findData) return false;
    auto* record = static_cast<PakFindRecord*>(findRecord);
    if (record->mWin32Handle != INVALID_HANDLE_VALUE)
        return FindNextFileA(record->mWin32Handle, findData) != 0;
    if (FindNextPakFile(record, findData)) return true;
    record->mWin32Handle = FindFirstFileA(record->mPattern.c_str(), findData);
    return record->mWin32Handle != INVALID_HANDLE_VALUE;
}

bool PakInterface::FindClose(HANDLE findRecord) {
    if (!findRecord || findRecord == INVALID_HANDLE_VALUE) return false;
    auto* record = static_cast<PakFindRecord*>(findRecord);
    // The leading :: reaches the system's function; without it the name would mean this method.
    if (record->mWin32Handle != INVALID_HANDLE_VALUE) ::FindClose(record->mWin32Handle);
    delete record;
    return true;
}

// The pack-aware file functions: through the published interface when there is one, else
// straight to the loose file.
namespace PakFile {

// The acquire load makes sure that a thread which sees the pointer also sees the members built
// before it was published.
PakInterface* GetInterface() {
    return gPublishedPakInterface.load(std::memory_order_acquire);
}

namespace {
PakFileHandle* OpenMode(const std::string& name, const char* mode) {
    if (PakInterface* pak = GetInterface()) return pak->FOpen(name.c_str(), mode);
    FILE* file = LooseFile::Open(name, mode);
    return file ? new PakFileHandle{nullptr, 0, file} : nullptr;
}
} // namespace

PakFileHandle* Open(const std::string& name) {
    return OpenMode(name, "rb");
}

PakFileHandle* OpenText(const std::string& name) {
    return OpenMode(name, "r");
}

// Without an interface the entry pointer is only tested, not followed, because the map it pointed
// into may be gone. The same holds for the functions below: a pack handle has no mFile, so they
// answer with their failure value.
int Close(PakFileHandle* handle) {
    if (!handle) return -1;
    if (PakInterface* pak = GetInterface()) return pak->FClose(handle);
    int result = handle->mFile && !handle->mEntry ? std::fclose(handle->mFile) : 0;
    delete handle;
    return result;
}

int Seek(PakFileHandle* handle, long offset, int origin) {
    if (!handle) return -1;
    if (PakInterface* pak = GetInterface()) return pak->FSeek(handle, offset, origin);
    return handle->mFile ? std::fseek(handle->mFile, offset, origin) : -1;
}

int Tell(PakFileHandle* handle) {
    if (!handle) return -1;
    if (PakInterface* pak = GetInterface()) return pak->FTell(handle);
    return handle->mFile ? static_cast<int>(std::ftell(handle->mFile)) : -1;
}

int Read(void* buffer, int elementSize, int count, PakFileHandle* handle) {
    if (!handle) return 0;
    if (PakInterface* pak = GetInterface()) return pak->FRead(buffer, elementSize, count, handle);
    if (!handle->mFile || !buffer || elementSize <= 0 || count <= 0) return 0;
    return static_cast<int>(
        std::fread(buffer, static_cast<size_t>(elementSize), static_cast<size_t>(count), handle->mFile));
}

// Finds the size by seeking to the end and back, then insists on reading exactly that many bytes.
// The file is closed on every path once it has been opened.
bool ReadWholeFile(const std::string& name, std::vector<uint8_t>* bytes) {
    bytes->clear();
    PakFileHandle* file = Open(name);
    if (!file) return false;
    bool ok = false;
    if (Seek(file, 0, SEEK_END) == 0) {
        const int size = Tell(file);
        if (size >= 0 && Seek(file, 0, SEEK_SET) == 0) {
            bytes->resize(static_cast<size_t>(size));
            ok = size == 0 || Read(bytes->data(), 1, size, file) == size;
        }
    }
    Close(file);
    if (!ok) bytes->clear();
    return ok;
}

int GetC(PakFileHandle* handle) {
    if (!handle) return EOF;
    if (PakInterface* pak = GetInterface()) return pak->FGetC(handle);
    return handle->mFile ? std::fgetc(handle->mFile) : EOF;
}

int UnGetC(int c, PakFileHandle* handle) {
    if (!handle) return EOF;
    if (PakInterface* pak = GetInterface()) return pak->UnGetC(c, handle);
    return handle->mFile ? std::ungetc(c, handle->mFile) : EOF;
}

char* GetS(char* buffer, int length, PakFileHandle* handle) {
    if (!handle) return nullptr;
    if (PakInterface* pak = GetInterface()) return pak->FGetS(buffer, length, handle);
    if (!handle->mFile || !buffer || length <= 0) return nullptr;
    return std::fgets(buffer, length, handle->mFile);
}

int Eof(PakFileHandle* handle) {
    if (!handle) return 1;
    if (PakInterface* pak = GetInterface()) return pak->FEof(handle);
    return handle->mFile ? std::feof(handle->mFile) : 1;
}

} // namespace PakFile
