// The pack writer and reader for content authors and the build:
//   pak create OUT.pak FOLDER    packs every file below FOLDER (names relative to it)
//   pak list PACK                one line per entry: name, a tab, size in bytes
//   pak extract PACK FOLDER      writes the entries back below FOLDER
// Exit status: 0 done, 1 failed (with a message on standard error), 2 wrong usage.

#include "base/PakFormat.h"
#include "base/Utilities.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns the exit status itself, so a caller can report and leave in one statement: return
// Fail(...).
int Fail(const std::string& message) {
    std::fprintf(stderr, "pak: %s\n", message.c_str());
    return 1;
}

int Usage() {
    std::fprintf(stderr, "usage: pak create OUT.pak FOLDER\n"
                         "       pak list PACK\n"
                         "       pak extract PACK FOLDER\n");
    return 2;
}

// Folds A to Z alone, so the result doesn't depend on the locale and the bytes of non-ASCII
// letters pass unchanged.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Replaces what bytes held. After a read error it returns false with the part read so far still in
// bytes, so callers must go by the result.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    bytes.clear();
    char buffer[65536];
    size_t n;
    // fread gives 0 both at the end of the file and on an error; ferror tells them apart, and must
    // be asked before fclose ends the stream.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    bool ok = !std::ferror(file);
    std::fclose(file);
    if (!ok) error = path + ": read error";
    return ok;
}

struct SourceFile {
    std::string name; // '\\' between components
    fs::path path;
};

// The directory stands at the front of the pack and holds the sizes, so Create stats every file
// first, builds the directory, and only then reads and appends the contents. sources and entries
// run in parallel: index i means the same file in both, and the contents must follow in that
// order.
int Create(const std::string& outPath, const std::string& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return Fail(folder + ": not a folder");
    const fs::path out = fs::absolute(outPath, ec);

    std::vector<SourceFile> sources;
    // The error_code forms end the loop on a failed step instead of throwing; the test after the
    // loop turns that into a failure, so a folder read only in part is never packed.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        if (fs::equivalent(it->path(), out, ec)) continue; // never pack the pack being written
        // With the folder "data", the file data/images/a.png gets the name images\a.png.
        std::string name = it->path().lexically_relative(folder).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        sources.push_back(SourceFile{name, it->path()});
    }
    if (ec) return Fail(folder + ": " + ec.message());
    // A folder's iteration order is unspecified; sorting gives the same order for the same names.
    // The comparison is by bytes, so capitals come first: of "A.txt" and "a.txt" the latter is
    // last and hides the former.
    std::sort(sources.begin(), sources.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });

    // Lookups ignore letter case, so of names that differ only in case the last one is served.
    std::map<std::string, std::string> byKey;
    for (const SourceFile& source : sources) {
        auto [it, isNew] = byKey.emplace(Lower(source.name), source.name);
        if (!isNew) {
            std::fprintf(stderr, "pak: warning: '%s' hides '%s' (names differ only in letter case)\n",
                         source.name.c_str(), it->second.c_str());
            // Keeps the latest name, so with three spellings each warning names the one just
            // before it. Hidden files are still packed.
            it->second = source.name;
        }
    }

    std::vector<PakWriteEntry> entries;
    for (const SourceFile& source : sources) {
        struct stat st;
        if (stat(source.path.c_str(), &st) != 0)
            return Fail(source.path.string() + ": " + std::strerror(errno));
        entries.push_back(PakWriteEntry{source.name, static_cast<uint64_t>(st.st_size),
                                        UnixTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec)});
    }
    std::string bytes, error;
    if (!BuildPakDirectory(entries, bytes, error)) return Fail(error);

    // Written beside the target and renamed over it, so a failed run leaves no half pack.
    std::string temp = out.string() + ".XXXXXX";
    // mkstemp overwrites the six X's in place, so from here on temp holds the real file name that
    // the cleanup and the rename need.
    int fd = mkstemp(temp.data());
    if (fd < 0) return Fail(out.string() + ": " + std::strerror(errno));
    FILE* file = fdopen(fd, "wb");
    // For failures while the stream is open: it closes the stream and removes the temporary file.
    // After the fclose below it must not be used, as it would close the stream twice; the failed
    // rename therefore removes the file itself.
    auto abandon = [&](const std::string& message) {
        std::fclose(file);
        unlink(temp.c_str());
        return Fail(message);
    };
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return abandon(temp + ": write error");
    for (size_t i = 0; i < sources.size(); ++i) {
        std::string data;
        if (!ReadWholeFile(sources[i].path.string(), data, error)) return abandon(error);
        // The directory with the old size is already written; a file that grew or shrank since the
        // stat would shift the contents of all entries after it.
        if (data.size() != entries[i].size)
            return abandon(sources[i].path.string() + ": changed while packing");
        ScramblePakBytes(data.data(), data.size());
        if (std::fwrite(data.data(), 1, data.size(), file) != data.size())
            return abandon(temp + ": write error");
    }
    // fflush hands the buffered bytes to the system and fsync sends them to the disk. Both come
    // before the rename, so the target's name isn't given to contents not yet written out.
    if (std::fflush(file) != 0 || fsync(fileno(file)) != 0) return abandon(temp + ": write error");
    std::fclose(file);
    // mkstemp creates the file readable by its owner alone; the finished pack should be readable
    // by others too.
    chmod(temp.c_str(), 0644);
    if (std::rename(temp.c_str(), out.c_str()) != 0) {
        unlink(temp.c_str());
        return Fail(out.string() + ": " + std::strerror(errno));
    }
    return 0;
}

// Leaves the contents in bytes still scrambled. Extract uses the entries' offsets as positions in
// bytes, so the two belong together.
bool LoadPack(const std::string& path, std::string& bytes, std::vector<PakDirectoryEntry>& entries,
              std::string& error) {
    if (!ReadWholeFile(path, bytes, error)) return false;
    if (!ParsePakDirectory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), entries, error)) {
        error = path + ": damaged pack: " + error;
        return false;
    }
    return true;
}

int List(const std::string& packPath) {
    std::string bytes, error;
    std::vector<PakDirectoryEntry> entries;
    if (!LoadPack(packPath, bytes, entries, error)) return Fail(error);
    for (const PakDirectoryEntry& entry : entries)
        std::printf("%s\t%u\n", entry.name.c_str(), entry.size);
    return 0;
}

// The path below the target folder for a stored name; false for a name that could leave
// the folder (absolute, with a drive, with a ".." component) or names nothing.
bool SafeRelativePath(const std::string& name, fs::path& relative) {
    // A zero byte would end the name early once it is passed on as a C string, so the file opened
    // would not be the one whose name was checked.
    if (name.find('\0') != std::string::npos || !StaysBelowFolder(name)) return false;
    relative.clear();
    size_t start = 0;
    // Empty and "." components are dropped: images\.\a.png gives images/a.png. The last component
    // ends at name.size(), which sets start one past it and ends the loop. A name such as "."
    // leaves relative empty and is refused.
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        const std::string component = name.substr(start, end - start);
        if (!component.empty() && component != ".") relative /= component;
        start = end + 1;
    }
    return !relative.empty();
}

int Extract(const std::string& packPath, const std::string& folder) {
    std::string bytes, error;
    std::vector<PakDirectoryEntry> entries;
    if (!LoadPack(packPath, bytes, entries, error)) return Fail(error);
    std::vector<fs::path> targets;
    // All names are checked before the first file is written, so one refused entry leaves the
    // target folder untouched. A later write error, however, leaves the files already extracted in
    // place.
    for (const PakDirectoryEntry& entry : entries) {
        fs::path relative;
        if (!SafeRelativePath(entry.name, relative)) {
            return Fail(packPath + ": refusing entry '" + entry.name + "': it would be written outside " +
                        folder);
        }
        targets.push_back(fs::path(folder) / relative);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const PakDirectoryEntry& entry = entries[i];
        const fs::path& target = targets[i];
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec) return Fail(target.parent_path().string() + ": " + ec.message());
        std::string data = bytes.substr(entry.offset, entry.size);
        // The same call that scrambled the contents in Create restores them here; it works on a
        // copy, so the loaded pack stays as it was.
        ScramblePakBytes(data.data(), data.size());
        FILE* file = std::fopen(target.c_str(), "wb");
        if (!file) return Fail(target.string() + ": " + std::strerror(errno));
        bool ok = std::fwrite(data.data(), 1, data.size(), file) == data.size();
        // fclose stands first so that it runs even after a failed write; its own result counts,
        // since buffered bytes may reach the file only then.
        ok = std::fclose(file) == 0 && ok;
        if (!ok) return Fail(target.string() + ": write error");
        // The file time counts ticks of 100 nanoseconds, so the remainder by 10,000,000 is the
        // part of a second: 2,500,000 ticks times 100 are 250,000,000 ns, a quarter of a second.
        const uint64_t ticks =
            (static_cast<uint64_t>(entry.fileTime.dwHighDateTime) << 32) | entry.fileTime.dwLowDateTime;
        const struct timespec time = {FileTimeToUnixTime(entry.fileTime),
                                      static_cast<long>(ticks % 10000000u) * 100};
        const struct timespec times[2] = {time, time};
        // Done after fclose, as writing to the file would set its modification time anew.
        utimensat(AT_FDCWD, target.c_str(), times, 0);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    // The argument counts must match exactly; a known command with too few or too many falls
    // through to the usage text.
    if (command == "create" && argc == 4) return Create(argv[2], argv[3]);
    if (command == "list" && argc == 3) return List(argv[2]);
    if (command == "extract" && argc == 4) return Extract(argv[2], argv[3]);
    return Usage();
}
