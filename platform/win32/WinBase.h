#pragma once

// Kernel services of the stand-in: time, sleeping, threads, critical sections, named
// mutexes, modules loaded at run time, the process's own path and command line, errors
// and debugger output. Backed by POSIX.

#include "platform/win32/WinTypes.h"

#include <functional>
#include <string>

// Errors (GetLastError).
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_MORE_DATA 234L
#define ERROR_ALREADY_EXISTS 183L

DWORD GetLastError();
void SetLastError(DWORD error);

// Time: milliseconds of a monotonic clock, 32 bits, wrapping as on Windows.
DWORD timeGetTime();
DWORD GetTickCount();
UINT timeBeginPeriod(UINT period);
UINT timeEndPeriod(UINT period);
#define TIMERR_NOERROR 0
void Sleep(DWORD milliseconds);
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Tests replace the clock and the sleep: a fake clock that Sleep advances makes timing
// deterministic. Passing empty functions restores the real ones. Not thread-safe: install
// before threads that read the clock start.
void SetTimeSourceForTesting(std::function<DWORD()> now, std::function<void(DWORD)> sleep);

// Critical sections: recursive, like Win32's.
struct CRITICAL_SECTION {
    void* mImpl = nullptr;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);

// Threads.
typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID parameter);
HANDLE CreateThread(void* security, size_t stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, DWORD* threadId);
// The run-time library's thread start: the thread's handle is not kept.
uintptr_t _beginthread(void (*start)(void*), unsigned stackSize, void* argument);
DWORD GetCurrentThreadId();
HANDLE GetCurrentThread();
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
// Priorities are recorded, not applied: an unprivileged Linux process cannot raise them.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0u
#define WAIT_TIMEOUT 258u
#define WAIT_FAILED 0xFFFFFFFFu
// Threads (until they end) and mutexes (until acquired) can be waited for.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL CloseHandle(HANDLE handle);

// Named mutexes are system-wide: an exclusive lock on a file named after the mutex in
// $XDG_RUNTIME_DIR (else the data folder). A name another process holds answers a handle
// with GetLastError() == ERROR_ALREADY_EXISTS, as Win32 does for an existing mutex. The
// lock is released when the handle is closed or the process ends, however it ends.
HANDLE CreateMutexA(void* security, BOOL initialOwner, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);

// Modules loaded at run time. The stand-ins of system libraries ("version.dll",
// "user32.dll", "shell32.dll", ...) are built in and registered by name; any other name is
// looked for as a shared object in the program's folder.
typedef void (*FARPROC)();
HMODULE LoadLibraryA(LPCSTR name);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
HMODULE GetModuleHandleA(LPCSTR name);
// Makes a built-in module available to LoadLibraryA. The table lives as long as the process.
struct BuiltinProc {
    const char* mName;
    FARPROC mProc;
};
void RegisterBuiltinModule(const char* name, const BuiltinProc* procs, int count);

// The executable's full path, its folder and the command line.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// The command line as Windows passes it: the program's path in quotes, then the arguments
// separated by spaces, those holding a space in quotes. Built from /proc/self/cmdline
// unless SetCommandLineFromArgs gave the arguments.
LPCSTR GetCommandLineA();
void SetCommandLineFromArgs(int argc, const char* const* argv);
std::string BuildCommandLine(int argc, const char* const* argv);

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);

[[noreturn]] void ExitProcess(UINT exitCode);

// Debugger output: standard error when BRINDLEWICK_DEBUG_OUTPUT is set, else nowhere.
void OutputDebugStringA(LPCSTR text);

// Local time.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
void GetLocalTime(SYSTEMTIME* time);

// Operating system version, as the screen-saver code asks it.
#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
BOOL GetVersionExA(OSVERSIONINFOA* info);

#define MAX_PATH 260
