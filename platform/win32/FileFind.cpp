/*
 * Converts file times and runs directory searches over POSIX calls. FindFirstFileA does the whole
 * search at once: it splits the pattern, reads the folder, and stores the sorted matches in a heap
 * object whose address is the handle. FindNextFileA then hands out the stored entries, so later
 * changes on disk do not affect a search under way. A handle that was returned must be given to
 * FindClose once, which frees the object.
 */
#include "platform/win32/FileFind.h"

#include "platform/win32/LooseFile.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifference = 11644473600LL;

// The result of one search; next is the index of the entry to hand out on the following call.
struct FindSearch {
    std::vector<WIN32_FIND_DATAA> matches;
    size_t next = 0;
};

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// '*' matches any run, '?' any one character; iterative, so no pattern can make it slow.
bool WildcardMatch(const char* pattern, const char* name) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            // Remembers the star and where its run began, first letting it match nothing.
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && AsciiLower(*pattern) == AsciiLower(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            // On a mismatch the latest star takes one more character and matching restarts after
            // it. With "*ab" and "aab", 'b' fails on the second 'a', so the star takes the first
            // 'a' and "ab" then fits.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the pattern may hold nothing but stars.
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

} // namespace

FILETIME UnixTimeToFileTime(int64_t seconds, int64_t nanoseconds) {
    // Shifts to the 1601 epoch and counts in 100 ns units; Unix time 0 becomes 116444736000000000.
    int64_t ticks = (seconds + kEpochDifference) * 10000000LL + nanoseconds / 100;
    // FILETIME is read back as unsigned, so a time before 1601 is held at 0 instead of turning
    // into a huge one.
    if (ticks < 0) ticks = 0;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
    return time;
}

int64_t FileTimeToUnixTime(const FILETIME& time) {
    uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // The division drops the part below a second.
    return static_cast<int64_t>(ticks / 10000000ULL) - kEpochDifference;
}

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* findData) {
    if (!pattern || !findData) return INVALID_HANDLE_VALUE;
    std::string text = pattern;
    size_t cut = text.find_last_of("/\\");
    // The separator stays with the folder, so that "/x" searches the root and not the current
    // directory.
    std::string folder = cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
    std::string namePattern = cut == std::string::npos ? text : text.substr(cut + 1);
    if (namePattern.empty()) return INVALID_HANDLE_VALUE;
    // The matcher would demand a real dot for "*.*" and miss names such as "readme".
    if (namePattern == "*.*") namePattern = "*";

    std::string resolved = folder.empty() ? std::string() : LooseFile::Resolve(folder);
    if (!resolved.empty() && resolved.back() != '/') resolved += '/';
    DIR* dir = opendir(resolved.empty() ? "." : resolved.c_str());
    if (!dir) return INVALID_HANDLE_VALUE;

    auto* search = new FindSearch;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        // A name must fit cFileName with its terminating zero, so 259 bytes is the longest
        // reported.
        if (std::strlen(name) >= MAX_PATH || !WildcardMatch(namePattern.c_str(), name)) continue;
        struct stat st;
        // stat follows links, so a link whose target is gone is left out, as is an entry deleted
        // since it was read.
        if (stat((resolved + name).c_str(), &st) != 0) continue;
        WIN32_FIND_DATAA data;
        data.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
        data.ftCreationTime = UnixTimeToFileTime(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
        data.ftLastAccessTime = UnixTimeToFileTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
        data.ftLastWriteTime = UnixTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
        std::memcpy(data.cFileName, name, std::strlen(name) + 1);
        search->matches.push_back(data);
    }
    closedir(dir);
    // readdir gives no fixed order; sorting makes the results repeatable.
    std::sort(search->matches.begin(), search->matches.end(),
              [](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
                  return std::strcmp(a.cFileName, b.cFileName) < 0;
              });
    if (search->matches.empty()) {
        delete search;
        return INVALID_HANDLE_VALUE;
    }
    *findData = search->matches[0];
    // Entry 0 has just been handed out.
    search->next = 1;
    return search;
}

BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* findData) {
    if (!search || search == INVALID_HANDLE_VALUE || !findData) return 0;
    auto* s = static_cast<FindSearch*>(search);
    // At the end findData is left as it was.
    if (s->next >= s->matches.size()) return 0;
    *findData = s->matches[s->next++];
    return 1;
}

BOOL FindClose(HANDLE search) {
    if (!search || search == INVALID_HANDLE_VALUE) return 0;
    delete static_cast<FindSearch*>(search);
    return 1;
}
