/*
 * Answers version queries for a single file, the running executable, from a small private block
 * that takes the place of a real version resource. A caller asks for the size, has its buffer
 * filled and then looks up a string, which it gets as a pointer into that same buffer. The three
 * functions are also registered as entries of version.dll for callers that look them up at run
 * time.
 */
#include "platform/win32/WinVersion.h"

#include "platform/win32/WinBase.h"
#include "platform/win32/WinInternal.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef BW_PRODUCT_VERSION
#define BW_PRODUCT_VERSION "1.0.0"
#endif

namespace {

constexpr char kMagic[8] = {'B', 'W', 'V', 'E', 'R', 'S', '0', '1'};

// An empty result stands for a null path or one that cannot be resolved, such as a missing file.
std::string RealPath(const char* path) {
    if (!path) return std::string();
    std::string p = path;
    for (char& c : p)
        if (c == '\\') c = '/';
    char resolved[PATH_MAX];
    if (!realpath(p.c_str(), resolved)) return std::string();
    return resolved;
}

bool IsThisProgram(LPCSTR path) {
    char self[4096];
    DWORD n = GetModuleFileNameA(nullptr, self, sizeof(self));
    if (n == 0 || n >= sizeof(self)) return false;
    std::string a = RealPath(path), b = RealPath(self);
    // Two unresolvable paths would both be empty and compare equal, hence the test for empty.
    return !a.empty() && a == b;
}

// The block: the magic, then the version text with its terminating zero.
DWORD BlockSize() {
    // For "1.0.0" this is 8 + 5 + 1 = 14 bytes.
    return static_cast<DWORD>(sizeof(kMagic) + std::strlen(BW_PRODUCT_VERSION) + 1);
}

} // namespace

DWORD GetFileVersionInfoSizeA(LPCSTR path, DWORD* handle) {
    if (handle) *handle = 0;
    if (!IsThisProgram(path)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    return BlockSize();
}

BOOL GetFileVersionInfoA(LPCSTR path, DWORD, DWORD size, LPVOID data) {
    if (!data || size < BlockSize() || !IsThisProgram(path)) return FALSE;
    auto* bytes = static_cast<char*>(data);
    std::memcpy(bytes, kMagic, sizeof(kMagic));
    std::memcpy(bytes + sizeof(kMagic), BW_PRODUCT_VERSION, std::strlen(BW_PRODUCT_VERSION) + 1);
    return TRUE;
}

BOOL VerQueryValueA(LPCVOID data, LPCSTR subBlock, LPVOID* buffer, UINT* length) {
    if (!data || !subBlock || !buffer || std::memcmp(data, kMagic, sizeof(kMagic)) != 0) return FALSE;
    const std::string block = subBlock;
    if (block != "\\StringFileInfo\\040904B0\\ProductVersion" &&
        block != "\\StringFileInfo\\040904E4\\ProductVersion" &&
        block != "\\StringFileInfo\\040904B0\\FileVersion")
        return FALSE;
    char* text = static_cast<char*>(const_cast<void*>(data)) + sizeof(kMagic);
    *buffer = text;
    // The count includes the terminating zero: 6 for "1.0.0".
    if (length) *length = static_cast<UINT>(std::strlen(text) + 1);
    return TRUE;
}

namespace win32 {

void RegisterVersionModule() {
    static const BuiltinProc kProcs[] = {
        {"GetFileVersionInfoSizeA", reinterpret_cast<FARPROC>(&GetFileVersionInfoSizeA)},
        {"GetFileVersionInfoA", reinterpret_cast<FARPROC>(&GetFileVersionInfoA)},
        {"VerQueryValueA", reinterpret_cast<FARPROC>(&VerQueryValueA)},
    };
    RegisterBuiltinModule("version.dll", kProcs, 3);
}

} // namespace win32
