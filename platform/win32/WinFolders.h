#pragma once

// Shell folders of the stand-in, mapped to the XDG folders of the user:
// common application data -> $XDG_DATA_HOME (default ~/.local/share), the desktop ->
// $XDG_DESKTOP_DIR (default ~/Desktop, created when missing), settings -> $XDG_CONFIG_HOME
// (default ~/.config), locks and sockets -> $XDG_RUNTIME_DIR.

#include "platform/win32/WinTypes.h"

#include <string>

#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_PERSONAL 0x0005
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0

// Fills path (MAX_PATH characters or more) without a trailing separator; S_OK or a failure.
HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);

// The same folders as strings, without a trailing separator.
std::string DataHomeFolder();
std::string ConfigHomeFolder();
std::string DesktopFolder();
// $XDG_RUNTIME_DIR when it is set and usable, else a private folder below the data home,
// else one of the user's own below the system's temporary folder ($TMPDIR or /tmp), made
// 0700 and refused when someone else owns it or may enter it. When none works, that is said
// once on standard error and the data home's folder is answered.
std::string RuntimeFolder();
