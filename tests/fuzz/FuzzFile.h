#pragma once

// The readers under test read files, so each fuzz input is written to one scratch file per
// process (removed at exit) and read back from there.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

inline const std::string& FuzzFilePath() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/brindlewick-fuzz-" + std::to_string(getpid());
        std::atexit([] { unlink(FuzzFilePath().c_str()); });
        return p;
    }();
    return path;
}

inline bool WriteFuzzFile(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(FuzzFilePath().c_str(), "wb");
    if (!file) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}
