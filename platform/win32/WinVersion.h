#pragma once

// Version information of files. Only the running program carries any: its product version
// is the build's project version (BW_PRODUCT_VERSION). Also reachable as the entries of
// "version.dll" through LoadLibraryA and GetProcAddress.

#include "platform/win32/WinTypes.h"

DWORD GetFileVersionInfoSizeA(LPCSTR path, DWORD* handle);
BOOL GetFileVersionInfoA(LPCSTR path, DWORD handle, DWORD size, LPVOID data);
// Answers "\\StringFileInfo\\040904B0\\ProductVersion" (and the same under 040904E4) and
// "\\StringFileInfo\\040904B0\\FileVersion"; the text stays inside data.
BOOL VerQueryValueA(LPCVOID data, LPCSTR subBlock, LPVOID* buffer, UINT* length);

typedef DWORD(WINAPI* GetFileVersionInfoSizeAProc)(LPCSTR, DWORD*);
typedef BOOL(WINAPI* GetFileVersionInfoAProc)(LPCSTR, DWORD, DWORD, LPVOID);
typedef BOOL(WINAPI* VerQueryValueAProc)(LPCVOID, LPCSTR, LPVOID*, UINT*);
