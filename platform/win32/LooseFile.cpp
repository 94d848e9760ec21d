/*
 * Finds and opens files whose names may use backslashes or the wrong letter case. Resolve first
 * tries the path with its separators changed, and if that is missing rebuilds it one component at
 * a time, searching each folder for a name that differs only in case. Open passes the result to
 * fopen and then turns folders away. Nothing is cached, so each call sees the disk as it is.
 */
#include "platform/win32/LooseFile.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <vector>

namespace {

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Exists(const std::string& path) {
    struct stat st;
    // lstat looks at the entry itself, so a link counts as existing even when its target is gone.
    return lstat(path.c_str(), &st) == 0;
}

// The entry of folder whose name equals component ignoring case; empty when none.
std::string FindIgnoringCase(const std::string& folder, const std::string& component) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return std::string();
    std::string best;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // Keeping the smallest name makes the choice independent of directory order: of "Readme"
        // and "README", "README" wins.
        if (LooseFile::EqualsIgnoreCase(name, component) && (best.empty() || name < best)) best = name;
    }
    closedir(dir);
    return best;
}

} // namespace

namespace LooseFile {

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

std::string Resolve(const std::string& name) {
    std::string path = name;
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    if (path.empty() || Exists(path)) return path;

    std::vector<std::string> components;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        // Empty pieces are dropped, so "a//b" gives "a" and "b"; the leading and trailing slashes
        // are put back separately below.
        if (end > start) components.push_back(path.substr(start, end - start));
        start = end + 1;
    }

    std::string resolved = path[0] == '/' ? "/" : "";
    bool matching = true;
    for (size_t i = 0; i < components.size(); ++i) {
        const std::string& component = components[i];
        std::string part = component;
        // An exact name is preferred over a case-insensitive one, and the folder is read just when
        // there is none. Dot components are kept as they are.
        if (matching && component != "." && component != ".." && !Exists(resolved + component)) {
            std::string found = FindIgnoringCase(resolved, component);
            if (found.empty()) {
                // Nothing below a missing folder can match either.
                matching = false;
            } else {
                part = found;
            }
        }
        // Later lookups use the spelling found on disk, since resolved is the folder they search.
        resolved += part;
        if (i + 1 < components.size()) resolved += '/';
    }
    if (path.back() == '/' && !components.empty()) resolved += '/';
    return resolved;
}

FILE* Open(const std::string& name, const char* mode) {
    if (name.empty() || !mode) return nullptr;
    FILE* file = std::fopen(Resolve(name).c_str(), mode);
    struct stat st;
    if (file && fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
        // Linux opens a folder for reading; Windows does not, and readers would misread it.
        std::fclose(file);
        // Set after fclose, which may itself change errno.
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

} // namespace LooseFile
