#pragma once

// The readers under test read files, so each fuzz input is written to a scratch file that
// lives as long as this object (libFuzzer may end the process without running exit hooks).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

class FuzzFile {
public:
    FuzzFile(const uint8_t* data, size_t size) {
        const char* tmp = std::getenv("TMPDIR");
        mPath = std::string(tmp && *tmp ? tmp : "/tmp") + "/brindlewick-fuzz-" + std::to_string(getpid());
        FILE* file = std::fopen(mPath.c_str(), "wb");
        if (!file) return;
        bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
        mOk = std::fclose(file) == 0 && ok;
    }
    ~FuzzFile() { unlink(mPath.c_str()); }
    FuzzFile(const FuzzFile&) = delete;
    FuzzFile& operator=(const FuzzFile&) = delete;

    bool Ok() const { return mOk; }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
    bool mOk = false;
};
