#pragma once

// The virtual file layer: every data file of the program is read through it, from a
// memory-mapped resource pack when the pack holds the name, else from a loose file.

#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <string>

struct PackRecord;
struct PackEntry;

// What an open returns; deleted by the close. A null entry means a loose file.
struct PakFileHandle {
    PackEntry* mEntry = nullptr;
    int mPos = 0;
    FILE* mFile = nullptr;
};

// The pack-aware file functions. With no published PakInterface they work on loose files.
namespace PakFile {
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
} // namespace PakFile
