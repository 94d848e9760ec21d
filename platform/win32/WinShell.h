#pragma once

// Opening documents and web pages. Only "open" of an http:, https: or mailto: address, or
// of an existing local file, is done: by running xdg-open with the address as its one
// argument (no shell ever sees it). Results above 32 mean success, as on Windows.

#include "platform/win32/WinTypes.h"

#define SE_ERR_FNF 2
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31

HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show);

// Whether ShellExecuteA would open the address (for tests and callers that check first).
bool IsOpenableAddress(LPCSTR file);
