/*
 * Stores a list of named, typed values as a text file and reads it back. Format and Parse are the
 * two halves of the file format and must change together; Save writes Format's text to a temporary
 * file and renames it into place, while Load reads a file and passes it to Parse. A missing file
 * loads as an empty list with success, but an unreadable or damaged one gives an empty list, false
 * and a report. The mutex guards the reporting state and the set of swept paths, not the files or
 * the value lists.
 */
#include "platform/win32/RegistryStore.h"

#include "platform/DiskSync.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Parse compares the first line with this exactly, so changing it makes existing files read as
// damaged.
constexpr const char* kHeader = "BWREG 1";

// Leaves printable ASCII with no quote, line feed or bare backslash, which keeps a value on one
// line. Names also escape spaces, because ParseLine splits at them: "My Key" becomes My\x20Key.
void AppendEscaped(std::string& out, const BYTE* data, size_t size, bool escapeSpace) {
    static const char* kHex = "0123456789abcdef";
    for (size_t i = 0; i < size; ++i) {
        BYTE b = data[i];
        bool plain = b >= 0x20 && b <= 0x7E && b != '\\' && b != '"' && !(escapeSpace && b == ' ');
        if (plain) {
            out += static_cast<char>(b);
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reverses AppendEscaped. A bare quote is refused because the writer escapes every quote; on
// failure out may hold part of the text.
bool Unescape(const std::string& text, std::vector<BYTE>* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') return false;
        if (c != '\\') {
            out->push_back(static_cast<BYTE>(c));
            continue;
        }
        // An escape takes four characters, so three more must follow the backslash.
        if (i + 3 >= text.size() || text[i + 1] != 'x') return false;
        int hi = HexDigit(text[i + 2]), lo = HexDigit(text[i + 3]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(static_cast<BYTE>(hi * 16 + lo));
        // Skips three characters here and the fourth in the loop step.
        i += 3;
    }
    return true;
}

bool ParseUnsigned(const std::string& text, uint64_t limit, uint64_t* out) {
    // Ten digits give at most 9999999999, so the sum cannot overflow before it is compared with
    // the limit.
    if (text.empty() || text.size() > 10) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > limit) return false;
    *out = value;
    return true;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A line is a kind, a name and data, split at the first two spaces. On failure value may be partly
// filled, so the caller must discard it.
bool ParseLine(const std::string& line, RegistryStore::Value* value) {
    size_t first = line.find(' ');
    if (first == std::string::npos) return false;
    // An empty name leaves two spaces in a row and is read back as empty.
    size_t second = line.find(' ', first + 1);
    if (second == std::string::npos) return false;
    std::string kind = line.substr(0, first);
    std::string name = line.substr(first + 1, second - first - 1);
    // The data is the rest of the line, so spaces inside a string need no escape.
    std::string data = line.substr(second + 1);
    std::vector<BYTE> nameBytes;
    if (!Unescape(name, &nameBytes)) return false;
    value->mName.assign(nameBytes.begin(), nameBytes.end());
    if (kind == "dword") {
        uint64_t number;
        if (!ParseUnsigned(data, 0xFFFFFFFFull, &number)) return false;
        value->mType = 4;
        // Stored low byte first, as Format reads it: 258 becomes 02 01 00 00.
        value->mData.resize(4);
        for (int i = 0; i < 4; ++i)
            value->mData[static_cast<size_t>(i)] = static_cast<BYTE>(number >> (8 * i));
        return true;
    }
    if (kind == "sz") {
        // The size test stops a single quote from counting as both the opening and the closing
        // one.
        if (data.size() < 2 || data.front() != '"' || data.back() != '"') return false;
        if (!Unescape(data.substr(1, data.size() - 2), &value->mData)) return false;
        value->mType = 1;
        // The file leaves out the terminating zero, so it is put back here.
        value->mData.push_back(0);
        return true;
    }
    if (kind.compare(0, 4, "hex:") == 0) {
        uint64_t type;
        if (!ParseUnsigned(kind.substr(4), 0xFFFFFFFFull, &type)) return false;
        value->mType = static_cast<DWORD>(type);
        value->mData.clear();
        // A dash stands for no data, so an empty field can be treated as an error.
        if (data == "-") return true;
        if (data.empty() || data.size() % 2 != 0) return false;
        for (size_t i = 0; i < data.size(); i += 2) {
            int hi = HexDigit(data[i]), lo = HexDigit(data[i + 1]);
            if (hi < 0 || lo < 0) return false;
            value->mData.push_back(static_cast<BYTE>(hi * 16 + lo));
        }
        return true;
    }
    return false;
}

// True when the single zero byte is the last one. Other data of type 1 would lose or gain bytes in
// the quoted form, so Format writes it as hex.
bool IsPlainString(const RegistryStore::Value& value) {
    if (value.mType != 1 || value.mData.empty() || value.mData.back() != 0) return false;
    for (size_t i = 0; i + 1 < value.mData.size(); ++i)
        if (value.mData[i] == 0) return false;
    return true;
}

std::mutex gReportMutex;
std::set<std::string> gReported;   // paths whose damage was reported
bool gSaveFailureReported = false; // under gReportMutex
std::vector<std::string> gPending; // said while no hook was set, for the next one
RegistryStore::ReportHook gReportHook = nullptr;
std::set<std::string> gSwept; // key files whose stale temporaries were removed

// Under gReportMutex.
void Report(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    // The hook runs with gReportMutex held, so it must not call SetReportHook or anything here
    // that reports or sweeps, which would lock the mutex again.
    if (gReportHook)
        gReportHook(text);
    else
        gPending.push_back(text);
}

void ReportOnce(const std::string& path, const char* what) {
    std::lock_guard<std::mutex> lock(gReportMutex);
    // insert tells whether the path is new, so a file that is loaded repeatedly is reported once
    // per run.
    if (!gReported.insert(path).second) return;
    Report("Settings file " + path + " " + what + "; it reads as empty and is written anew.");
}

void ReportSaveFailure(const std::string& folder, int error) {
    std::lock_guard<std::mutex> lock(gReportMutex);
    // The flag covers all folders: after the first failed save, later ones still return false but
    // say nothing.
    if (gSaveFailureReported) return;
    gSaveFailureReported = true;
    Report("Settings cannot be saved in " + folder + " (" + std::strerror(error) +
           "); the game goes on without saving them.");
}

// The process id in a name ending ".tmp.<pid>" after the key file's name; 0 for none.
pid_t TemporaryOwner(const std::string& name, const std::string& base) {
    const std::string prefix = base + ".tmp.";
    // One to nine digits are accepted, which keeps the number within a 32-bit pid_t. With base
    // "a", "a.tmp.1234" gives 1234 and "a.tmp." gives 0.
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size() ||
        name.size() > prefix.size() + 9)
        return 0;
    pid_t pid = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped; a call
        // interrupted by a signal is simply repeated.
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::string RegistryStore::Format(const std::vector<Value>& values) {
    static const char* kHex = "0123456789abcdef";
    std::string out = kHeader;
    out += '\n';
    for (const Value& value : values) {
        std::string name;
        AppendEscaped(name, reinterpret_cast<const BYTE*>(value.mName.data()), value.mName.size(), true);
        // Type 4 data of another length goes to the hex form below, which keeps its bytes exactly.
        if (value.mType == 4 && value.mData.size() == 4) {
            uint32_t number = 0;
            for (int i = 0; i < 4; ++i)
                number |= static_cast<uint32_t>(value.mData[static_cast<size_t>(i)]) << (8 * i);
            out += "dword " + name + " " + std::to_string(number) + "\n";
        } else if (IsPlainString(value)) {
            out += "sz " + name + " \"";
            // The last byte is the terminating zero, which ParseLine adds again.
            AppendEscaped(out, value.mData.data(), value.mData.size() - 1, false);
            out += "\"\n";
        } else {
            // The type number travels with the kind, as in "hex:3", so types without a form of
            // their own survive a round trip.
            out += "hex:" + std::to_string(value.mType) + " " + name + " ";
            if (value.mData.empty()) out += "-";
            for (BYTE b : value.mData) {
                out += kHex[b >> 4];
                out += kHex[b & 15];
            }
            out += "\n";
        }
    }
    return out;
}

bool RegistryStore::Parse(const std::string& text, std::vector<Value>* values) {
    values->clear();
    // A file of zero length counts as having no values, not as damaged, although it lacks the
    // header.
    if (text.empty()) return true;
    size_t start = 0;
    bool header = true;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without its line feed was cut short.
        if (end == std::string::npos) {
            values->clear();
            return false;
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (header) {
            // The list is still empty here, so there is nothing to clear.
            if (line != kHeader) return false;
            header = false;
            continue;
        }
        Value value;
        if (!ParseLine(line, &value)) {
            values->clear();
            return false;
        }
        // Names that differ only in case are one value: the later line replaces the earlier one,
        // spelling included, and keeps its place in the list.
        if (Value* existing = Find(*values, value.mName))
            *existing = value;
        else
            values->push_back(value);
    }
    return true;
}

bool RegistryStore::Load(const std::string& path, std::vector<Value>* values) {
    values->clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        if (errno == ENOENT || errno == ENOTDIR) return true; // no such file, nor a folder for it
        ReportOnce(path, "cannot be read");
        return false;
    }
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        text.append(buffer, n);
        // The limit of 16 MiB is tested after each block, so memory use stays bounded even for an
        // endless source.
        if (text.size() > (16u << 20)) break; // no key of ours is this large
    }
    // Leaving the loop early looks like a normal end of file, so the size is tested again to
    // reject the text that was cut off.
    bool readError = std::ferror(file) != 0 || text.size() > (16u << 20);
    std::fclose(file);
    if (readError || !Parse(text, values)) {
        values->clear();
        ReportOnce(path, "is damaged");
        return false;
    }
    return true;
}

bool RegistryStore::Save(const std::string& path, const std::vector<Value>& values) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    // Creates each parent in turn: "/a/b" makes "/a", then "/a/b". Results are ignored because
    // existing folders fail too; a folder that is really missing shows up when the file is opened.
    for (size_t i = 1; i <= folder.size(); ++i)
        if (i == folder.size() || folder[i] == '/') mkdir(folder.substr(0, i).c_str(), 0700);

    // The temporary sits beside the target so that the rename stays within one file system. The
    // process id keeps two processes apart, but saves of one path within a process share the name
    // and must not overlap.
    std::string temp = path + ".tmp." + std::to_string(getpid());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        ReportSaveFailure(folder, errno);
        return false;
    }
    // The sync comes before the rename, or the new name could reach the disk ahead of its
    // contents.
    bool ok = WriteAll(fd, Format(values)) && DiskSync::File(fd);
    // Kept now because close and unlink below may change errno; it has meaning only when ok is
    // false.
    int error = errno;
    // close can report a write error that came late. An earlier error is kept, being the first
    // cause.
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // The rename replaces the old file in one step: a reader, a crash or a power loss sees
    // either the old settings or the new ones, never a mixture.
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        // The target has not been replaced on this path, so the previous settings remain.
        unlink(temp.c_str());
        ReportSaveFailure(folder, error);
    }
    return ok;
}

void RegistryStore::RemoveStaleTemporaries(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(gReportMutex);
        // Each path is swept once per run, and the lock is dropped before the slower folder work.
        if (!gSwept.insert(path).second) return;
    }
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    // Names are gathered first and removed after closedir, so the folder does not change while it
    // is being read.
    std::vector<std::string> stale;
    while (dirent* entry = readdir(dir)) {
        const pid_t owner = TemporaryOwner(entry->d_name, base);
        // A process of that number that still runs may be saving right now (another copy
        // of the game); a file of our own number was left by an earlier process.
        if (owner > 0 && (owner == getpid() || (kill(owner, 0) != 0 && errno == ESRCH)))
            stale.push_back(folder + "/" + entry->d_name);
    }
    closedir(dir);
    for (const std::string& file : stale)
        unlink(file.c_str());
}

void RegistryStore::SetReportHook(ReportHook hook) {
    std::lock_guard<std::mutex> lock(gReportMutex);
    // Passing null removes the hook, and later reports are queued again for the next one.
    gReportHook = hook;
    if (!hook) return;
    // Queued texts are delivered oldest first under the same lock, so a report from another thread
    // cannot slip in between.
    for (const std::string& text : gPending)
        hook(text);
    gPending.clear();
}

// Returns the first match ignoring case, or null. The pointer leads into the vector and is lost
// when the vector grows or is cleared.
RegistryStore::Value* RegistryStore::Find(std::vector<Value>& values, const std::string& name) {
    for (Value& value : values)
        if (EqualNoCase(value.mName, name)) return &value;
    return nullptr;
}
