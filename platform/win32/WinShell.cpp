/*
 * Hands web addresses, mail addresses and existing local files to the desktop's xdg-open.
 * ShellExecuteA lets a request through only if IsOpenableAddress accepts it, and both rely on
 * LocalFile to recognise a file by its absolute path. The opener runs as a separate process, so
 * success means that it was started, not that anything was opened.
 */
#include "platform/win32/WinShell.h"

#include <cctype>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// The prefix must be given in lower case, since only the text is folded.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// An empty result means no such file. Backslashes are turned first, so "\home\a.txt" is looked up
// as "/home/a.txt"; relative paths and folders are refused.
std::string LocalFile(const std::string& file) {
    std::string path = file;
    for (char& c : path)
        if (c == '\\') c = '/';
    struct stat st;
    if (path.empty() || path[0] != '/' || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::string();
    return path;
}

} // namespace

bool IsOpenableAddress(LPCSTR file) {
    if (!file) return false;
    std::string text = file;
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    if (StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://")) return text.size() > 8;
    if (StartsWithNoCase(text, "mailto:")) return text.size() > 7;
    return !LocalFile(text).empty();
}

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, int) {
    if (verb && std::strcmp(verb, "open") != 0) return reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC);
    if (!IsOpenableAddress(file)) return reinterpret_cast<HINSTANCE>(SE_ERR_FNF);
    std::string target = file;
    std::string local = LocalFile(target);
    if (!local.empty()) target = "file://" + local;
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(target.c_str()), nullptr};
    pid_t opener;
    // posix_spawnp returns an error number rather than -1, so any value but 0 is a failure.
    if (posix_spawnp(&opener, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        return reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC);
    // Reaped on the side, so the game never waits for the browser and leaves no zombie.
    std::thread([opener] {
        int status;
        waitpid(opener, &status, 0);
    }).detach();
    return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(42));
}
