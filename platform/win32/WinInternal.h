#pragma once

// Shared workings of the Win32 stand-in's own files; nothing outside platform/win32 uses it.

#include "platform/win32/WinUser.h"

#include <vector>

namespace win32 {

// Starts SDL's video (and event) subsystem once, on the calling thread; false when there is
// no usable video driver. SDL's own signal handlers stay off: SIGTERM and SIGINT end the
// session through WM_ENDSESSION instead.
bool EnsureSdlVideo();
bool SdlVideoRunning();
// True when no message box may be shown: no display, a headless SDL driver, or
// BRINDLEWICK_NO_MESSAGE_BOX set.
bool Headless();

// Installs the SIGTERM and SIGINT handlers once; the pump turns a signal into
// WM_ENDSESSION for every top-level window.
void InstallSessionEndHandlers();
bool TakeSessionEndRequest();

// Registered messages: the receiving side of broadcasts from other processes.
void PollBroadcasts(std::vector<MSG>* out);
// The sockets PollBroadcasts reads.
void BroadcastSockets(std::vector<int>* out);
void SendBroadcastToOtherProcesses(UINT message, WPARAM wParam, LPARAM lParam);
bool IsRegisteredMessage(UINT message);

// The tick of the last keyboard or mouse input (GetLastInputInfo).
void RecordInput(DWORD tick);

// The window the pointer of synthetic input (SyntheticInput.h) is in, or null: SDL keeps no
// mouse focus for events it did not make itself, so WindowFromPoint asks this as well.
void SetSyntheticPointerWindow(HWND window);
HWND SyntheticPointerWindow();

// The built-in system libraries ("user32.dll", "version.dll", "shell32.dll",
// "shfolder.dll"), registered before the first LoadLibraryA looks for a module.
void RegisterSystemModules();
void RegisterVersionModule();

// Applies the cursor last set with SetCursor (after SDL video starts, or a window appears).
void ApplyCurrentCursor();

// GDI bitmaps for the cursor code and DeleteObject. DeleteBitmap frees a live bitmap (false
// for any other object); ReadColorBitmap gives a 32-bit bitmap's pixels with the top row
// first; IsMaskBitmap answers whether the handle is a live 1-bit bitmap of that size.
bool DeleteBitmap(void* object);
bool ReadColorBitmap(HBITMAP bitmap, int* width, int* height, std::vector<std::uint32_t>* pixels);
bool IsMaskBitmap(HBITMAP bitmap, int width, int height);

} // namespace win32
