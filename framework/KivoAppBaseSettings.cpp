// Settings in the registry, the command line and the screen-saver message filter.

#include "framework/KivoAppBase.h"
#include "framework/crash/CrashReporter.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WinReg.h"
#include "platform/win32/WinUser.h"

#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// Keeps the program's settings under HKEY_CURRENT_USER, turns the command line into start options
// and decides which window messages end a screen saver. The typed registry methods go through
// RegistryWrite and RegistryRead, which return false while mRegistryKey is empty. ReadFromRegistry
// and WriteToRegistry move the application's fields through them, so value names and scaling must
// match in both. Switches are handled in the order typed, and mScreenSaverMode, set by one of
// them, changes how later ones are read and whether settings are saved. The message filter keeps
// its state in gFilter and closes by posting WM_CLOSE.
bool EqualsNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Opens the key, creating it when missing; null when neither works.
HKEY OpenSettingsKey(const std::string& keyPath) {
    HKEY key = nullptr;
    // The create call runs only when the open fails. It makes missing parent keys too, so a value
    // name with several subkeys needs no preparation. The caller must close the returned handle.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS &&
        RegCreateKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// A value name may start with subkeys of the game's key: "Folder\\Name".
void SplitValueName(const std::string& gameKey, const std::string& valueName, std::string* keyPath,
                    std::string* name) {
    *keyPath = gameKey;
    *name = valueName;
    // The last backslash divides key and name: A\B\C is the value C in the subkey A\B of the
    // game's key.
    const size_t slash = valueName.rfind('\\');
    if (slash != std::string::npos) {
        *keyPath += "\\" + valueName.substr(0, slash);
        *name = valueName.substr(slash + 1);
    }
}

} // namespace

// Rounds instead of cutting off: 0.29 * 100.0 comes out just under 29 in binary floating point,
// and a plain cast would store 28. ReadFromRegistry divides the stored 29 by 100.0, so repeated
// saving does not lower the volume.
int KivoAppBase::VolumeToSetting(double volume) {
    return static_cast<int>(std::lround(volume * 100.0));
}

bool KivoAppBase::RegistryWrite(const std::string& valueName, DWORD type, const BYTE* data, DWORD size) {
    if (mRegistryKey.empty()) return false;
    std::string keyPath;
    std::string name;
    SplitValueName(mRegistryRoot + mRegistryKey, valueName, &keyPath, &name);
    HKEY key = OpenSettingsKey(keyPath);
    if (!key) return false;
    RegSetValueExA(key, name.c_str(), 0, type, data, size);
    RegCloseKey(key);
    return true;
}

bool KivoAppBase::RegistryWriteString(const std::string& valueName, const std::string& value) {
    // REG_SZ data includes the terminating null, hence the extra byte: "abc" is written as 4
    // bytes.
    return RegistryWrite(valueName, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>(value.size() + 1));
}

bool KivoAppBase::RegistryWriteInteger(const std::string& valueName, int value) {
    // The cast keeps the bit pattern, so negative numbers survive: -1 is stored as 0xFFFFFFFF and
    // RegistryReadInteger turns it back into -1. PreferredX needs this for a window left of the
    // main monitor.
    DWORD data = static_cast<DWORD>(value);
    return RegistryWrite(valueName, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
}

bool KivoAppBase::RegistryWriteBoolean(const std::string& valueName, bool value) {
    return RegistryWriteInteger(valueName, value ? 1 : 0);
}

// size goes in as the capacity of the buffer and comes out as the byte count of the value. A value
// too big for the buffer fails like a missing one. Unlike writing, reading does not create a
// missing key.
bool KivoAppBase::RegistryRead(const std::string& valueName, DWORD* type, BYTE* buffer, DWORD* size) {
    if (mRegistryKey.empty()) return false;
    std::string keyPath;
    std::string name;
    SplitValueName(mRegistryRoot + mRegistryKey, valueName, &keyPath, &name);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    LONG result = RegQueryValueExA(key, name.c_str(), nullptr, type, buffer, size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// The target is left alone on failure, so a caller can put its default there first.
bool KivoAppBase::RegistryReadInteger(const std::string& valueName, int* value) {
    DWORD type = 0, data = 0, size = sizeof(data);
    // Exactly 4 bytes, whatever the type: anything else reads as missing.
    if (!RegistryRead(valueName, &type, reinterpret_cast<BYTE*>(&data), &size) || size != 4) return false;
    *value = static_cast<int>(data);
    return true;
}

bool KivoAppBase::RegistryReadBoolean(const std::string& valueName, bool* value) {
    int data = 0;
    if (!RegistryReadInteger(valueName, &data)) return false;
    *value = data != 0;
    return true;
}

// A field changes only when its value is found, so defaults set earlier stay in force on a first
// start. Volumes come back as fractions: 85 becomes 0.85.
void KivoAppBase::ReadFromRegistry() {
    mRegistryRead = true;
    int value = 0;
    if (RegistryReadInteger("DataVersion", &value)) mDataVersion = value;
    if (RegistryReadInteger("MusicVolume", &value)) mMusicVolume = value / 100.0;
    if (RegistryReadInteger("SfxVolume", &value)) mSfxVolume = value / 100.0;
    if (RegistryReadInteger("Muted", &value)) mMuteCount = value;
    if (RegistryReadInteger("MouseSpeed", &value)) mGameMouseSpeed = value;
    // Stored the other way round from mWindowed: 0 is windowed, 1 is full screen. WriteToRegistry
    // has to use the same sense.
    if (RegistryReadInteger("ScreenMode", &value)) mWindowed = value == 0;
    if (RegistryReadInteger("StretchFullscreen", &value)) mStretchFullscreen = value == 1;
    if (RegistryReadInteger("PreferredX", &value)) mPreferredX = value;
    if (RegistryReadInteger("PreferredY", &value)) mPreferredY = value;
    if (RegistryReadInteger("CustomCursors", &value)) EnableCustomCursors(value != 0);
    // Has to be read before the write at the end sets the value to 1, or each start would seem to
    // follow a broken run.
    if (RegistryReadInteger("InProgress", &value)) mLastRunEndedCleanly = value == 0;
    if (RegistryReadInteger("WaitForVSync", &value)) mWaitForVSync = value != 0;
    // Cleared again at a clean end: still set at the next start means this run never ended.
    if (!mScreenSaverMode) RegistryWriteInteger("InProgress", 1);
}

// A screen saver saves nothing, so its run leaves the stored settings as they were.
void KivoAppBase::WriteToRegistry() {
    if (mScreenSaverMode) return;
    RegistryWriteInteger("DataVersion", mDataVersion);
    RegistryWriteInteger("MusicVolume", VolumeToSetting(mMusicVolume));
    RegistryWriteInteger("SfxVolume", VolumeToSetting(mSfxVolume));
    // Mutes counted in mAutoMuteCount are not remembered. With counts of 2 and 1 the difference is
    // 1 and the setting is 1; with 1 and 1 it is 0.
    RegistryWriteInteger("Muted", mMuteCount - mAutoMuteCount > 0 ? 1 : 0);
    RegistryWriteInteger("MouseSpeed", mGameMouseSpeed);
    RegistryWriteInteger("ScreenMode", mWindowed ? 0 : 1);
    RegistryWriteBoolean("StretchFullscreen", mStretchFullscreen);
    RegistryWriteInteger("PreferredX", mPreferredX);
    RegistryWriteInteger("PreferredY", mPreferredY);
    RegistryWriteBoolean("CustomCursors", mCustomCursors);
    RegistryWriteInteger("InProgress", 0);
    RegistryWriteBoolean("WaitForVSync", mWaitForVSync);
}

// The caller must close the handle, which is null when no key name is set or the key cannot be
// opened. Screen-saver mode asks for read access only and does not create the key.
HKEY KivoAppBase::HoldSettingsKey() {
    if (mRegistryKey.empty()) return nullptr;
    const std::string path = mRegistryRoot + mRegistryKey;
    if (!mScreenSaverMode) return OpenSettingsKey(path);
    HKEY key = nullptr;
    return RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS ? key : nullptr;
}

// Keeps the game's key open across the series of writes, each of which opens and closes a handle
// of its own. They do not use the held one, so a null handle only skips the final close.
void KivoAppBase::FlushSettings() {
    HKEY held = HoldSettingsKey();
    WriteToRegistry();
    if (held) RegCloseKey(held);
}

void KivoAppBase::ParseCommandLine() {
    mCommandLineParsed = true;
    std::string line = GetCommandLineA();
    size_t start = 0;
    // A quoted program path may contain spaces, so the search for the separating space starts
    // after the closing quote.
    if (!line.empty() && line[0] == '"') {
        size_t close = line.find('"', 1);
        if (close == std::string::npos) return;
        start = close + 1;
    }
    size_t space = line.find(' ', start);
    if (space != std::string::npos) SplitCommandLine(line.substr(space + 1));
}

// Text collects in name until a separator switches to value; a space outside quotes, a closing
// quote or the end of the text finishes the switch. So -changedir="My Games" gives the name
// -changedir and the value My Games. A switch is handled before the next one is read, so
// -screensaver already affects what follows it.
void KivoAppBase::SplitCommandLine(const std::string& text) {
    std::string name, value;
    bool inQuotes = false, inValue = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        bool tokenEnded = false;
        if (c == '"') {
            inQuotes = !inQuotes;
            if (!inQuotes) tokenEnded = true;
        } else if (c == '=' || c == ':') {
            inValue = true;
        } else if (c == ' ') {
            if (mScreenSaverMode && EqualsNoCase(name, "/p"))
                inValue = true; // "/p 1234"
            else if (!inQuotes)
                tokenEnded = true;
            else
                (inValue ? value : name) += c;
        } else {
            (inValue ? value : name) += c;
        }
        // The last character finishes a switch even with no space after it. An empty name, as
        // between two spaces, is skipped.
        if ((tokenEnded || i + 1 == text.size()) && !name.empty()) {
            HandleCommandLineParam(name, value);
            name.clear();
            value.clear();
            inValue = false;
        }
    }
}

// The first switches are matched exactly, those of the screen-saver host without regard to case.
// -screensaver has to come before the host's: in normal mode "/s" is an unknown parameter and ends
// the process.
void KivoAppBase::HandleCommandLineParam(const std::string& name, const std::string& value) {
    if (name == "-crash") {
        // A real access violation inside the program, so the crash reporter runs and
        // reports it as it would a real fault; Init makes it once the data folder is set.
        mCrashRequested = true;
        return;
    }
    if (name == "-screensaver") {
        mScreenSaverMode = true;
        return;
    }
    if (!mScreenSaverMode) {
        if (name == "-changedir") {
            mStartFolder = value;
            return;
        }
        // The switch as it was typed: the command line is the desktop's UTF-8, the
        // message box text 8-bit.
        ShowFatalError("Invalid command line parameter: " + ExternalToAnsi(name));
        ExitProcess(1); // a failed start is not reported as success
    }
    if (EqualsNoCase(name, "/p")) {
        // The handle arrives as a decimal number. Text that is no number gives 0, which leaves
        // mPreviewParent null and the filter out of preview mode.
        mPreviewParent = reinterpret_cast<HWND>(static_cast<intptr_t>(std::atoi(value.c_str())));
    } else if (EqualsNoCase(name, "/c")) {
        MessageBoxA(nullptr, "This screen saver has no options that you can set.", "No Options",
                    MB_ICONINFORMATION);
        Shutdown();
    }
    // Other switches of the screen-saver host ("/s") need nothing.
}

namespace {

struct ScreenSaverFilterState {
    // While set, the filter lets everything through: during the password check, and from the
    // posted close until the next reset.
    bool mClosing = false;
    bool mCreated = false;
    // Last known cursor position. mMoves counts changes of it, not WM_MOUSEMOVE messages, which
    // Windows also sends without any movement.
    POINT mCursor{0, 0};
    int mMoves = 0;
    using VerifyProc = BOOL(WINAPI*)(HWND);
    // Null when there is no password to check; CloseCheck then goes straight to the close.
    VerifyProc mVerifier = nullptr;
};

ScreenSaverFilterState gFilter;

// False: not filtered (the window procedure goes on with the message).
bool CloseCheck(HWND window, UINT message) {
    KivoAppBase* app = gKivoApp;
    if (!app || window != app->mMainWindow) return false;
    // Keys and mouse buttons still count during this second, as they are not in the list below.
    if (GetTickCount() - KivoAppBase::sLastMonitorPowerTick < 1000) {
        switch (message) {
        case WM_ACTIVATE:
        case WM_ACTIVATEAPP:
        case WM_NCACTIVATE:
        case WM_CLOSE:
        case WM_MOUSEMOVE:
            return false; // the monitor waking up is not the user
        default:
            break;
        }
    }
    if (gFilter.mVerifier && app->mInitialized) {
        // The check can take as long as the user does, and messages reach the window meanwhile.
        // The flag keeps them from starting a second check.
        gFilter.mClosing = true;
        BOOL confirmed = gFilter.mVerifier(app->mMainWindow);
        gFilter.mClosing = false;
        app->ResetTiming();
        if (!confirmed) {
            // Counting starts anew from the present position; with the old count the very next
            // move would ask for the password again.
            GetCursorPos(&gFilter.mCursor);
            gFilter.mMoves = 0;
            return false;
        }
        SystemParametersInfoA(SPI_SCREENSAVERRUNNING, 0, nullptr, 0);
        gFilter.mVerifier = nullptr;
    }
    // Set before posting, so that the WM_CLOSE passes the filter instead of coming back here.
    gFilter.mClosing = true;
    PostMessageA(window, WM_CLOSE, 0, 0);
    return false;
}

} // namespace

void ResetScreenSaverFilter() {
    gFilter = ScreenSaverFilterState();
}

// True means the message is dealt with and *result is the answer. Some paths, such as keys in a
// preview, return true without setting it and rely on the 0 that WindowProc put there.
bool ScreenSaverFilterMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (gFilter.mClosing) return false;
    KivoAppBase* app = gKivoApp;
    const bool preview = app && app->mPreviewParent != nullptr;
    switch (message) {
    case WM_CREATE:
        // Only the first window counts; a later one must not load the verifier again.
        if (gFilter.mCreated) return false;
        gFilter.mCreated = true;
        GetCursorPos(&gFilter.mCursor);
        {
            OSVERSIONINFOA version{};
            version.dwOSVersionInfoSize = sizeof(version);
            // Only the old Windows family verified screen-saver passwords itself.
            if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
                HKEY key = nullptr;
                // Stays 0 when the key or the value is missing, which means no password.
                DWORD usePassword = 0, size = sizeof(usePassword);
                if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key) ==
                    ERROR_SUCCESS) {
                    RegQueryValueExA(key, "ScreenSaveUsePassword", nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(&usePassword), &size);
                    RegCloseKey(key);
                }
                if (usePassword) {
                    // The library stays loaded because mVerifier points into its code.
                    if (HMODULE cpl = LoadLibraryA("PASSWORD.CPL")) {
                        gFilter.mVerifier = reinterpret_cast<ScreenSaverFilterState::VerifyProc>(
                            GetProcAddress(cpl, "VerifyScreenSavePwd"));
                        SystemParametersInfoA(SPI_SCREENSAVERRUNNING, 1, nullptr, 0);
                    }
                }
            }
        }
        return false;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        // In all three messages a nonzero low word means activation; only losing it is a reason to
        // close.
        if (LOWORD(wParam) != 0) return false;
        return CloseCheck(window, message);
    case WM_CLOSE:
        return CloseCheck(window, message);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (preview) return true;
        return CloseCheck(window, message);
    case WM_MOUSEMOVE: {
        if (preview) return true;
        LONG x = LOWORD(lParam), y = HIWORD(lParam);
        // Three changes of position are swallowed; the fourth goes to CloseCheck.
        if (x != gFilter.mCursor.x || y != gFilter.mCursor.y) {
            ++gFilter.mMoves;
            gFilter.mCursor = POINT{x, y};
        }
        // A few small moves are a table being bumped, not someone at the computer.
        if (gFilter.mMoves >= 4) return CloseCheck(window, message);
        *result = 0;
        return true;
    }
    case WM_SYSCOMMAND:
        // Windows uses the low four bits itself, so they are masked off: 0xF063 is compared as
        // 0xF060, which is SC_CLOSE.
        switch (wParam & 0xFFF0) {
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
        case SC_SCREENSAVE:
            *result = 0;
            return true;
        case SC_CLOSE:
            if (preview) return CloseCheck(window, message);
            *result = 0;
            return true;
        // SC_MONITORPOWER passes here and reaches WindowProc, which records the tick that
        // CloseCheck looks at.
        default:
            return false;
        }
    default:
        return false;
    }
}
