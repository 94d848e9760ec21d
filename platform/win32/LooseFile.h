#pragma once

// Loose files named the system's way. The data and the code write paths with '\\' or '/'
// and in any letter case; on Linux both separators are accepted and, when the exact name
// does not exist, each path component is matched ignoring ASCII letter case. Every loose
// open of the program goes through here.

#include <cstdio>
#include <string>

namespace LooseFile {

// The path on disk for name: '\\' becomes '/'; when that path does not exist, each
// component is looked up in its folder ignoring letter case (the first match in byte order
// wins). Components from the first one that has no match on are kept as written, so a file
// about to be created keeps the letter case it was given inside its existing folders.
std::string Resolve(const std::string& name);

// fopen of the resolved name; a folder is never opened (null, as on Windows).
FILE* Open(const std::string& name, const char* mode);

// ASCII letter-case comparison, independent of the C locale.
bool EqualsIgnoreCase(const std::string& a, const std::string& b);

} // namespace LooseFile
