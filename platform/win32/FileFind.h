#pragma once

// File times and the directory search of the Win32 stand-in, over POSIX directory reading.
// Patterns and folders are written the system's way: either separator, any letter case.

#include "platform/win32/WinTypes.h"

#include <cstdint>

#ifndef INVALID_HANDLE_VALUE
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
#endif
#ifndef MAX_PATH
#define MAX_PATH 260
#endif
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010

// 100-nanosecond intervals since 1 January 1601 (UTC).
struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    char cFileName[MAX_PATH] = {};
};

// Converts between Unix time (seconds and nanoseconds) and FILETIME.
FILETIME UnixTimeToFileTime(int64_t seconds, int64_t nanoseconds);
int64_t FileTimeToUnixTime(const FILETIME& time);

// Matches the names of one folder against a pattern whose last component may hold '*' and
// '?' ("*.*" matches every name); names are compared ignoring ASCII letter case. The
// folder itself is resolved like a loose file (LooseFile::Resolve). "." and ".." are not
// reported. The matches come in byte order of their names. A pattern that matches nothing
// answers INVALID_HANDLE_VALUE.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* findData);
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* findData);
BOOL FindClose(HANDLE search);
