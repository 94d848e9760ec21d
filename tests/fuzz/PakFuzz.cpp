// The pack reader over arbitrary files: adding the pack, then reading every entry it took
// in every way the file functions offer.
#include "base/PakFormat.h"
#include "base/PakInterface.h"
#include "tests/fuzz/FuzzFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The search goes on into the current folder once the pack is done: an empty one, made for
// each input, keeps every run cheap wherever the fuzzer was started.
class EmptyFolder {
public:
    explicit EmptyFolder(const std::string& path) : mPath(path) {
        char old[4096];
        mOld = getcwd(old, sizeof old) ? old : "/";
        mOk = mkdir(mPath.c_str(), 0700) == 0 && chdir(mPath.c_str()) == 0;
    }
    ~EmptyFolder() {
        if (chdir(mOld.c_str()) == 0) rmdir(mPath.c_str());
    }
    bool Ok() const { return mOk; }

private:
    std::string mPath, mOld;
    bool mOk = false;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<PakDirectoryEntry> directory;
    std::string error;
    const bool parsed = ParsePakDirectory(data, size, directory, error);
    FuzzFile input(data, size);
    EmptyFolder folder(input.Path() + "-cwd");
    if (!input.Ok() || !folder.Ok()) return 0;

    PakInterface pak;
    if (pak.AddPakFile(input.Path()) != parsed) __builtin_trap();
    for (const auto& [key, entry] : pak.GetEntries()) {
        // Stored names need not be in normal form, so the handle is made directly.
        PakFileHandle* h = new PakFileHandle{const_cast<PackEntry*>(&entry), 0, nullptr};
        char buffer[64];
        while (PakFile::GetS(buffer, sizeof buffer, h)) {
        }
        PakFile::Seek(h, -3, SEEK_END);
        while (PakFile::GetC(h) != EOF) {
            PakFile::UnGetC('x', h);
            PakFile::Seek(h, 2, SEEK_CUR);
        }
        PakFile::Seek(h, 0, SEEK_SET);
        while (PakFile::Read(buffer, 3, 5, h) > 0) {
        }
        if (!PakFile::Eof(h)) __builtin_trap();
        PakFile::Close(h);
    }
    WIN32_FIND_DATAA found;
    HANDLE search = pak.FindFirstFile("*", &found);
    if (search != INVALID_HANDLE_VALUE) {
        int n = 0;
        while (n++ < 1000 && pak.FindNextFile(search, &found)) {
        }
        pak.FindClose(search);
    }
    return 0;
}
