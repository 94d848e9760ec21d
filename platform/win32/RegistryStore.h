#pragma once

// The file format behind the registry stand-in: one key's values, in a text file that a
// person can read. The first line is "BWREG 1"; each further line is one value:
//   dword <name> <decimal>          a REG_DWORD of exactly 4 bytes
//   sz <name> "<text>"              a REG_SZ ending in its one terminating zero
//   hex:<type> <name> <hex bytes>   anything else ("-" for no bytes)
// Names and texts escape '\\', '"', spaces (in names) and bytes outside 0x20..0x7E as \xHH.

#include "platform/win32/WinTypes.h"

#include <string>
#include <vector>

class RegistryStore {
public:
    struct Value {
        std::string mName;
        DWORD mType = 0;
        std::vector<BYTE> mData;
    };

    // The whole text of a key's file.
    static std::string Format(const std::vector<Value>& values);
    // False for anything malformed; values is then empty. An empty text is a valid empty key.
    static bool Parse(const std::string& text, std::vector<Value>* values);

    // Reads a key file. A missing file is an empty key (true); an unreadable or damaged one
    // is reported once and reads as empty (false).
    static bool Load(const std::string& path, std::vector<Value>* values);
    // Writes a temporary file next to it, flushes it to the disk and renames it over the
    // old one; the folder is created when missing. The first failure of the process is
    // reported (the game goes on, without saving).
    static bool Save(const std::string& path, const std::vector<Value>& values);
    // Removes the temporary files of the key file that a process killed while saving left
    // behind (those of processes no longer running); once per path and process.
    static void RemoveStaleTemporaries(const std::string& path);

    // Reports go to standard error, and to the hook once one is set: the debug log, which
    // opens later than the first settings are read and written, gets the reports made while
    // no hook was set when it installs its hook. Null removes it. The hook runs on the
    // reporting thread.
    using ReportHook = void (*)(const std::string& text);
    static void SetReportHook(ReportHook hook);

    // Case-insensitive, as Windows compares value names; null when missing.
    static Value* Find(std::vector<Value>& values, const std::string& name);
};
