#include "platform/win32/WinFolders.h"

#include "platform/win32/WinBase.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Home() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/tmp";
}

std::string FromEnv(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    // XDG says relative values are to be ignored.
    if (value && value[0] == '/') {
        std::string s = value;
        while (s.size() > 1 && s.back() == '/')
            s.pop_back();
        return s;
    }
    return fallback;
}

void MakeFolders(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0700);
    }
}

bool IsPrivateFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           access(path.c_str(), W_OK) == 0;
}

// A folder in a place every user may write to: ours only when it is a real folder (no link
// someone else laid there), owned by us and closed to everyone else.
bool IsOwnClosedFolder(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 077) == 0 && access(path.c_str(), W_OK) == 0;
}

} // namespace

std::string DataHomeFolder() {
    return FromEnv("XDG_DATA_HOME", Home() + "/.local/share");
}
std::string ConfigHomeFolder() {
    return FromEnv("XDG_CONFIG_HOME", Home() + "/.config");
}
std::string DesktopFolder() {
    return FromEnv("XDG_DESKTOP_DIR", Home() + "/Desktop");
}

std::string RuntimeFolder() {
    std::string runtime = FromEnv("XDG_RUNTIME_DIR", "");
    if (!runtime.empty() && IsPrivateFolder(runtime)) return runtime;
    std::string fallback = DataHomeFolder() + "/brindlewick-runtime";
    MakeFolders(fallback);
    if (IsPrivateFolder(fallback)) return fallback;
    // A read-only or missing home still leaves the system's temporary folder, where a folder
    // of our own keeps the instance lock and the message sockets.
    std::string temporary = FromEnv("TMPDIR", "/tmp") + "/brindlewick-" + std::to_string(getuid());
    mkdir(temporary.c_str(), 0700);
    if (IsOwnClosedFolder(temporary)) return temporary;
    static std::once_flag reported;
    std::call_once(reported, [&] {
        std::fprintf(stderr,
                     "No folder for the instance lock: %s, %s and %s cannot be used; a second copy of the "
                     "game will not be noticed.\n",
                     runtime.empty() ? "$XDG_RUNTIME_DIR (not set)" : runtime.c_str(), fallback.c_str(),
                     temporary.c_str());
    });
    return fallback;
}

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path) {
    if (!path) return E_INVALIDARG;
    std::string result;
    bool create = (folder & CSIDL_FLAG_CREATE) != 0;
    switch (folder & ~CSIDL_FLAG_CREATE) {
    case CSIDL_COMMON_APPDATA:
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
        result = DataHomeFolder();
        break;
    case CSIDL_DESKTOPDIRECTORY:
        result = DesktopFolder();
        create = true;
        break;
    case CSIDL_PERSONAL:
        result = Home();
        break;
    default:
        path[0] = 0;
        return E_FAIL;
    }
    if (create) MakeFolders(result);
    if (result.size() >= MAX_PATH) {
        path[0] = 0;
        return static_cast<HRESULT>(0x8007007A); // buffer too small
    }
    std::memcpy(path, result.c_str(), result.size() + 1);
    return S_OK;
}
