#pragma once

// The resource pack file format, shared by the reader (PakInterface) and the pack writer
// (tools/pak). Every byte of a pack is XORed with kPakScrambleByte; after descrambling:
// magic (u32), version (u32), the directory entries, then the entries' data back to back
// in directory order. Integers are little-endian.
//
// Directory entry: flags (u8; kPakEndFlag set ends the directory and has no further
// fields), name length (u8), name (with '\\' between components), size (u32), file time
// (FILETIME: low u32, high u32).

#include "platform/win32/FileFind.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

constexpr uint8_t kPakScrambleByte = 0xD7;
constexpr uint32_t kPakMagic = 0xBAC04AC0u;
constexpr uint32_t kPakVersion = 0;
constexpr uint8_t kPakEndFlag = 0x80;
constexpr size_t kPakHeaderSize = 8;
constexpr size_t kPakMaxNameLength = 255;

// One directory entry as stored, with its data offset from the start of the file.
struct PakDirectoryEntry {
    std::string name;
    FILETIME fileTime;
    uint32_t offset = 0;
    uint32_t size = 0;
};

// One file to be packed: its name as stored ('\\' between components), size and time.
struct PakWriteEntry {
    std::string name;
    uint64_t size = 0;
    FILETIME fileTime;
};

// The scrambled header and directory for files whose data follows in the same order.
// False, with a reason in error, when a name is empty or longer than kPakMaxNameLength, or
// when the data would not fit the format's 32-bit offsets.
bool BuildPakDirectory(const std::vector<PakWriteEntry>& entries, std::string& bytes, std::string& error);

// XORs bytes with kPakScrambleByte in place; scrambling twice gives the bytes back.
void ScramblePakBytes(char* bytes, size_t size);

// A whole pack in memory: the directory of BuildPakDirectory, then each data block
// scrambled. (name, data) pairs; every file gets the given time.
bool BuildPak(const std::vector<std::pair<std::string, std::string>>& files, const FILETIME& fileTime,
              std::string& bytes, std::string& error);

// Reads the directory of a whole pack file held in memory (still scrambled). Checks
// everything before answering: a wrong magic or version, a directory that runs past the
// end of the file, an entry whose data does not lie inside the file, or offsets that do
// not fit 32 bits (or an entry larger than an int position can address) give false with a
// short reason in error and no entries. Entries come in directory order, duplicates kept.
bool ParsePakDirectory(const uint8_t* data, size_t size, std::vector<PakDirectoryEntry>& entries,
                       std::string& error);
