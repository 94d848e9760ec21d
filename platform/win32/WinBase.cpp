/*
 * Answers Win32 kernel-style calls with POSIX and the C++ library. Thread and mutex handles are
 * pointers to heap objects made by CreateThread and CreateMutexA; AsObject checks their kind,
 * WaitForSingleObject polls them and CloseHandle ends their use. Module handles are the addresses
 * of records in one map, which registration, loading, lookup and freeing share under ModuleMutex.
 * The last error, thread id and priority are kept per thread, while the command line and the
 * replaceable time source belong to the whole process.
 */
#include "platform/win32/WinBase.h"

#include "platform/win32/WinFolders.h"
#include "platform/win32/WinInternal.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

thread_local DWORD tLastError = 0;

// The calling thread's id, asked of the kernel once: the message loop wants it several times
// per look for messages, and each ask is a system call. 0 until asked; a child made by fork
// asks again, its forking thread having another id there.
thread_local DWORD tThreadId = 0;

// When set, these take over timeGetTime, GetTickCount and Sleep only. QueryPerformanceCounter and
// the timeout in WaitForSingleObject stay on the real clock.
std::function<DWORD()> gFakeNow;
std::function<void(DWORD)> gFakeSleep;

// Counts in 64 bits and then keeps the low 32, so the result wraps about every 49.7 days:
// 4294967.300 s is 4294967300 ms, which comes out as 4.
DWORD RealMilliseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms);
}

// Every kernel object handle starts with its kind, so a wrong handle is refused, not misused.
enum class HandleKind : uint32_t { Thread = 0x54485244, Mutex = 0x4D555458, PseudoThread = 0x50544852 };

// The virtual destructor lets CloseHandle delete a thread or mutex object through this base
// pointer.
struct KernelObject {
    HandleKind mKind;
    explicit KernelObject(HandleKind kind) : mKind(kind) {}
    virtual ~KernelObject() = default;
};

// Freed by exactly one side. If the handle is closed first, the thread deletes the object as it
// ends; if the thread ends first, CloseHandle joins and deletes. mDone and mClosed are set and
// read under mMutex, so both sides agree on who came first.
struct ThreadObject : KernelObject {
    ThreadObject() : KernelObject(HandleKind::Thread) {}
    std::thread mThread;
    std::mutex mMutex; // guards the three below
    bool mDone = false;
    bool mClosed = false; // the handle was closed while the thread ran: it frees the object
    bool mJoined = false;
};

// mOwned says that this handle holds the file lock. It is a flag, not a count: waiting again on an
// owned handle succeeds at once, and one ReleaseMutex gives the lock up.
struct MutexObject : KernelObject {
    MutexObject() : KernelObject(HandleKind::Mutex) {}
    int mFd = -1;
    std::string mPath;
    bool mOwned = false;
};

KernelObject gCurrentThreadPseudo(HandleKind::PseudoThread);

// Null and objects of an unknown kind answer nullptr. The kind is read from the object itself, so
// the handle must not have been closed before.
KernelObject* AsObject(HANDLE handle) {
    if (!handle) return nullptr;
    auto* object = static_cast<KernelObject*>(handle);
    switch (object->mKind) {
    case HandleKind::Thread:
    case HandleKind::Mutex:
    case HandleKind::PseudoThread:
        return object;
    }
    return nullptr;
}

thread_local int tThreadPriority = THREAD_PRIORITY_NORMAL;

struct ModuleRecord {
    std::string mName; // lower case
    const BuiltinProc* mProcs = nullptr;
    int mCount = 0;
    void* mShared = nullptr; // dlopen handle for modules that are files
    int mRefs = 0;
};

// Guards the map in Modules() and the records in it. It is not recursive, so code holding it must
// not call the module functions below.
std::mutex& ModuleMutex() {
    static std::mutex m;
    return m;
}
// Keyed by lower-case name. Records are held by pointer, so their addresses, which serve as the
// HMODULE values, stay put while other entries come and go.
std::map<std::string, std::unique_ptr<ModuleRecord>>& Modules() {
    static std::map<std::string, std::unique_ptr<ModuleRecord>> m;
    return m;
}

std::string LowerCase(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::mutex& CommandLineMutex() {
    static std::mutex m;
    return m;
}
// Both are guarded by CommandLineMutex.
std::string gCommandLine;
bool gCommandLineSet = false;

// Empty when the link cannot be read. readlink writes no terminator, so the string is built from
// the returned length.
std::string ExecutablePath() {
    std::vector<char> buffer(4096);
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return std::string();
    return std::string(buffer.data(), static_cast<size_t>(n));
}

} // namespace

DWORD GetLastError() {
    return tLastError;
}
void SetLastError(DWORD error) {
    tLastError = error;
}

DWORD timeGetTime() {
    return gFakeNow ? gFakeNow() : RealMilliseconds();
}
DWORD GetTickCount() {
    return gFakeNow ? gFakeNow() : RealMilliseconds();
}
UINT timeBeginPeriod(UINT) {
    return TIMERR_NOERROR;
}
UINT timeEndPeriod(UINT) {
    return TIMERR_NOERROR;
}

void Sleep(DWORD milliseconds) {
    // A fake sleep replaces the real one altogether, so not even a zero sleep yields the
    // processor.
    if (gFakeSleep) {
        gFakeSleep(milliseconds);
        return;
    }
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Counts nanoseconds, which is why QueryPerformanceFrequency answers 1000000000: a difference of
// 2500000 ticks is 2.5 ms.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) return FALSE;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    count->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return FALSE;
    frequency->QuadPart = 1000000000LL;
    return TRUE;
}

void SetTimeSourceForTesting(std::function<DWORD()> now, std::function<void(DWORD)> sleep) {
    gFakeNow = std::move(now);
    gFakeSleep = std::move(sleep);
}

// Allocates the mutex that DeleteCriticalSection frees, so the two calls must be paired. Until
// this has run, Enter and Leave do nothing and TryEnter answers FALSE.
void InitializeCriticalSection(CRITICAL_SECTION* section) {
    if (section) section->mImpl = new std::recursive_mutex();
}

void DeleteCriticalSection(CRITICAL_SECTION* section) {
    if (!section) return;
    delete static_cast<std::recursive_mutex*>(section->mImpl);
    section->mImpl = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* section) {
    if (section && section->mImpl) static_cast<std::recursive_mutex*>(section->mImpl)->lock();
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
    if (!section || !section->mImpl) return FALSE;
    return static_cast<std::recursive_mutex*>(section->mImpl)->try_lock() ? TRUE : FALSE;
}

// Must be called by the thread that entered, once for each successful Enter or TryEnter, before
// another thread can get in.
void LeaveCriticalSection(CRITICAL_SECTION* section) {
    if (section && section->mImpl) static_cast<std::recursive_mutex*>(section->mImpl)->unlock();
}

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD, DWORD* threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* object = new ThreadObject();
    std::atomic<DWORD> id{0};
    std::atomic<bool> started{false};
    object->mThread = std::thread([object, start, parameter, &id, &started] {
        id = GetCurrentThreadId();
        started = true; // the creator's locals are not touched after this
        start(parameter);
        bool closed;
        {
            std::lock_guard<std::mutex> lock(object->mMutex);
            object->mDone = true;
            closed = object->mClosed;
        }
        if (closed) delete object;
    });
    // The new thread writes to id and started, which live on this stack, so returning earlier
    // would leave it with dangling references. It stores id before started, so the id is ready
    // once the loop ends.
    while (!started)
        std::this_thread::yield();
    if (threadId) *threadId = id;
    return object;
}

// The 1 only says that the thread was started. It is not a handle and must not be given to
// WaitForSingleObject or CloseHandle, which would treat it as an object's address.
uintptr_t _beginthread(void (*start)(void*), unsigned, void* argument) {
    if (!start) return static_cast<uintptr_t>(-1);
    std::thread([start, argument] { start(argument); }).detach();
    return 1;
}

DWORD GetCurrentThreadId() {
    if (tThreadId == 0) {
        // Being static, this registers the handler once for the whole process. In a child made by
        // fork it runs on the forking thread and clears that thread's copied id.
        static const bool sForgetInChild = pthread_atfork(nullptr, nullptr, [] { tThreadId = 0; }) == 0;
        (void)sForgetInChild;
        tThreadId = static_cast<DWORD>(gettid());
    }
    return tThreadId;
}
// One shared object stands for whichever thread is asking, so its meaning changes with the caller.
// CloseHandle refuses it and WaitForSingleObject answers WAIT_FAILED for it.
HANDLE GetCurrentThread() {
    return &gCurrentThreadPseudo;
}

// A priority is stored only through the pseudo handle, for the calling thread. Other valid handles
// answer TRUE with nothing stored, and GetThreadPriority reports them as normal.
BOOL SetThreadPriority(HANDLE thread, int priority) {
    if (thread == GetCurrentThread()) tThreadPriority = priority;
    return AsObject(thread) ? TRUE : FALSE;
}

int GetThreadPriority(HANDLE thread) {
    return thread == GetCurrentThread() ? tThreadPriority : THREAD_PRIORITY_NORMAL;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    KernelObject* object = AsObject(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // Taken from the real clock, so the timeout still runs out when a test has installed a clock
    // that stands still.
    DWORD start = RealMilliseconds();
    for (;;) {
        if (object->mKind == HandleKind::Thread) {
            auto* thread = static_cast<ThreadObject*>(object);
            std::unique_lock<std::mutex> lock(thread->mMutex);
            if (thread->mDone) {
                // A std::thread may be joined only once. Setting mJoined under the lock makes
                // later waits return at once and tells CloseHandle not to join again.
                if (!thread->mJoined) {
                    thread->mJoined = true;
                    lock.unlock();
                    thread->mThread.join();
                }
                return WAIT_OBJECT_0;
            }
        } else if (object->mKind == HandleKind::Mutex) {
            auto* mutex = static_cast<MutexObject*>(object);
            if (mutex->mOwned || flock(mutex->mFd, LOCK_EX | LOCK_NB) == 0) {
                mutex->mOwned = true;
                return WAIT_OBJECT_0;
            }
        } else {
            return WAIT_FAILED;
        }
        // The object is tried before the time is checked, so a wait of 0 is a single poll. The
        // unsigned subtraction survives the clock's wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms.
        if (milliseconds != INFINITE && RealMilliseconds() - start >= milliseconds) return WAIT_TIMEOUT;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

BOOL CloseHandle(HANDLE handle) {
    KernelObject* object = AsObject(handle);
    if (!object || object->mKind == HandleKind::PseudoThread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (object->mKind == HandleKind::Thread) {
        // Closing a thread's handle does not end the thread: it runs on, detached, and frees
        // the object when it ends.
        auto* thread = static_cast<ThreadObject*>(object);
        std::unique_lock<std::mutex> lock(thread->mMutex);
        if (!thread->mDone) {
            // Done with mMutex held: the ending thread needs that lock to read mClosed, so it
            // cannot delete the object before detach has finished.
            thread->mClosed = true;
            thread->mThread.detach();
            return TRUE;
        }
        bool joined = thread->mJoined;
        thread->mJoined = true;
        lock.unlock();
        // The thread may have set mDone and still be on its way out, so it is joined before the
        // object goes. Destroying a std::thread that is still joinable would end the process.
        if (!joined) thread->mThread.join();
    } else if (object->mKind == HandleKind::Mutex) {
        auto* mutex = static_cast<MutexObject*>(object);
        if (mutex->mFd >= 0) close(mutex->mFd); // releases the lock
    }
    delete object;
    return TRUE;
}

HANDLE CreateMutexA(void*, BOOL initialOwner, LPCSTR name) {
    auto* mutex = new MutexObject();
    // Null and empty names share one lock file. Separators become underscores so that the name
    // stays a single file in the folder: "Local\Game" gives "Local_Game.lock".
    std::string file = name && *name ? name : "unnamed";
    for (char& c : file)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    std::string folder = RuntimeFolder();
    mutex->mPath = folder + "/" + file + ".lock";
    // O_CLOEXEC keeps the descriptor out of programs started by exec; an inherited one would hold
    // the lock after this process had ended.
    mutex->mFd = open(mutex->mPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (mutex->mFd < 0) {
        std::fprintf(stderr,
                     "The lock %s cannot be made (%s); a second copy of the game will not be noticed.\n",
                     mutex->mPath.c_str(), std::strerror(errno));
        delete mutex;
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // flock ties the lock to this particular open of the file, so a second handle to the same name
    // is refused even within one process. LOCK_NB makes that an immediate answer, not a wait.
    if (flock(mutex->mFd, LOCK_EX | LOCK_NB) == 0) {
        // The file lock stands for ownership, so a mutex made without an owner is only
        // seen as existing by others while someone owns it (the single-instance mutex is
        // always made owned).
        mutex->mOwned = initialOwner != FALSE;
        if (!initialOwner) flock(mutex->mFd, LOCK_UN);
        SetLastError(ERROR_SUCCESS);
    } else {
        // The handle is still returned, unowned, and WaitForSingleObject can take the lock with it
        // later.
        SetLastError(ERROR_ALREADY_EXISTS);
    }
    return mutex;
}

// Gives up the lock but leaves the file open, so the same handle can be waited on again. A handle
// that does not own the lock answers FALSE.
BOOL ReleaseMutex(HANDLE handle) {
    KernelObject* object = AsObject(handle);
    if (!object || object->mKind != HandleKind::Mutex) return FALSE;
    auto* mutex = static_cast<MutexObject*>(object);
    if (!mutex->mOwned) return FALSE;
    mutex->mOwned = false;
    flock(mutex->mFd, LOCK_UN);
    return TRUE;
}

void RegisterBuiltinModule(const char* name, const BuiltinProc* procs, int count) {
    if (!name) return;
    std::lock_guard<std::mutex> lock(ModuleMutex());
    std::string key = LowerCase(name);
    std::unique_ptr<ModuleRecord>& record = Modules()[key];
    // Registering a name again swaps the table but keeps the record and its count, so handles
    // already given out remain valid and see the new table.
    if (!record) record = std::make_unique<ModuleRecord>();
    record->mName = key;
    record->mProcs = procs;
    record->mCount = count;
}

HMODULE LoadLibraryA(LPCSTR name) {
    static std::once_flag sSystemModules;
    // Runs before ModuleMutex is taken, because RegisterBuiltinModule locks that same mutex and
    // would deadlock under it.
    std::call_once(sSystemModules, win32::RegisterSystemModules);
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string key = LowerCase(name);
    std::lock_guard<std::mutex> lock(ModuleMutex());
    auto found = Modules().find(key);
    if (found != Modules().end() && (found->second->mProcs || found->second->mShared)) {
        found->second->mRefs++;
        return reinterpret_cast<HMODULE>(found->second.get());
    }
    // A library that is a file: only a plain file name, looked for in the program's folder,
    // so a name can never reach outside it.
    if (key.find('/') != std::string::npos || key.find('\\') != std::string::npos || key == ".." ||
        key == ".") {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    std::string exe = ExecutablePath();
    // Keeps the last slash: "/opt/game/bin" gives "/opt/game/".
    std::string folder = exe.substr(0, exe.rfind('/') + 1);
    // The file is opened under the name as given, since Linux file names are case-sensitive; only
    // the map's key is lower case.
    void* shared = dlopen((folder + name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!shared) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    auto record = std::make_unique<ModuleRecord>();
    record->mName = key;
    record->mShared = shared;
    record->mRefs = 1;
    HMODULE handle = reinterpret_cast<HMODULE>(record.get());
    Modules()[key] = std::move(record);
    return handle;
}

// The handle is only compared with the records' addresses until one matches, so an unknown one
// answers FALSE without being followed.
BOOL FreeLibrary(HMODULE module) {
    if (!module) return FALSE;
    std::lock_guard<std::mutex> lock(ModuleMutex());
    for (auto it = Modules().begin(); it != Modules().end(); ++it) {
        if (reinterpret_cast<HMODULE>(it->second.get()) != module) continue;
        ModuleRecord* record = it->second.get();
        if (record->mRefs > 0) record->mRefs--;
        // A file's module is unloaded and its record erased with the last reference, which ends
        // its handle. A built-in record stays at count 0, ready to be loaded again.
        if (record->mShared && record->mRefs == 0) {
            dlclose(record->mShared);
            Modules().erase(it);
        }
        return TRUE;
    }
    return FALSE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (!module || !name) return nullptr;
    std::lock_guard<std::mutex> lock(ModuleMutex());
    for (auto& [key, record] : Modules()) {
        if (reinterpret_cast<HMODULE>(record.get()) != module) continue;
        // Names are matched with their case. The built-in table is tried first, then the shared
        // object if the record has one.
        for (int i = 0; i < record->mCount; ++i)
            if (std::strcmp(record->mProcs[i].mName, name) == 0) return record->mProcs[i].mProc;
        if (record->mShared) return reinterpret_cast<FARPROC>(dlsym(record->mShared, name));
        return nullptr;
    }
    return nullptr;
}

HMODULE GetModuleHandleA(LPCSTR name) {
    static int sExecutableModule;
    if (!name) return reinterpret_cast<HMODULE>(&sExecutableModule);
    std::lock_guard<std::mutex> lock(ModuleMutex());
    auto found = Modules().find(LowerCase(name));
    // A built-in module that is registered but not loaded at the moment has a count of 0 and is
    // reported as absent.
    if (found == Modules().end() || found->second->mRefs == 0) return nullptr;
    return reinterpret_cast<HMODULE>(found->second.get());
}

DWORD GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size) {
    std::string path = ExecutablePath();
    if (!buffer || size == 0) return 0;
    DWORD n = static_cast<DWORD>(path.size());
    // The terminator needs room too, so a path exactly as long as the buffer is cut. "/a/bc" with
    // size 4 leaves "/a/" and returns 4.
    if (n >= size) {
        std::memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, path.c_str(), n + 1);
    return n;
}

// The first entry is quoted whatever it holds; later ones only when empty or holding a space or
// tab. The arguments /g, a b, an empty one and -x become "/g" "a b" "" -x.
std::string BuildCommandLine(int argc, const char* const* argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        if (i == 0) {
            line += "\"" + arg + "\"";
            continue;
        }
        line += ' ';
        if (arg.empty() || arg.find(' ') != std::string::npos || arg.find('\t') != std::string::npos)
            line += "\"" + arg + "\"";
        else
            line += arg;
    }
    return line;
}

void SetCommandLineFromArgs(int argc, const char* const* argv) {
    std::lock_guard<std::mutex> lock(CommandLineMutex());
    gCommandLine = BuildCommandLine(argc, argv);
    gCommandLineSet = true;
}

LPCSTR GetCommandLineA() {
    std::lock_guard<std::mutex> lock(CommandLineMutex());
    if (!gCommandLineSet) {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        size_t start = 0;
        // Each argument ends in a zero byte, and two in a row mean an empty argument, which is
        // kept so that later ones do not move up.
        while (start < all.size()) {
            size_t end = all.find('\0', start);
            if (end == std::string::npos) end = all.size();
            args.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        // The first argument is whatever the starter passed, perhaps a bare or relative name, so
        // the full path takes its place.
        if (!args.empty()) args[0] = ExecutablePath();
        std::vector<const char*> pointers;
        for (const auto& a : args)
            pointers.push_back(a.c_str());
        gCommandLine = BuildCommandLine(static_cast<int>(pointers.size()), pointers.data());
        gCommandLineSet = true;
    }
    // Points into gCommandLine, so it holds only until SetCommandLineFromArgs replaces the string.
    return gCommandLine.c_str();
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    std::vector<char> path(8192);
    if (!getcwd(path.data(), path.size())) return 0;
    DWORD n = static_cast<DWORD>(std::strlen(path.data()));
    // Too small a buffer gets the size needed with the terminator, a success the length without
    // it: for "/home", size 5 returns 6 and size 6 returns 5.
    if (!buffer || size <= n) return n + 1;
    std::memcpy(buffer, path.data(), n + 1);
    return n;
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
    if (!path) return FALSE;
    std::string p = path;
    for (char& c : p)
        if (c == '\\') c = '/';
    return chdir(p.c_str()) == 0 ? TRUE : FALSE;
}

void ExitProcess(UINT exitCode) {
    // _Exit runs no destructors or atexit handlers and need not flush stdio, so buffered output is
    // written out first.
    std::fflush(nullptr);
    std::_Exit(static_cast<int>(exitCode));
}

void OutputDebugStringA(LPCSTR text) {
    // Looked up once, at the first call; changing the environment afterwards has no effect.
    static const bool sEnabled = std::getenv("BRINDLEWICK_DEBUG_OUTPUT") != nullptr;
    if (sEnabled && text) std::fputs(text, stderr);
}

void GetLocalTime(SYSTEMTIME* time) {
    if (!time) return;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1. The weekday
    // needs no shift: both count from Sunday as 0.
    time->wYear = static_cast<WORD>(local.tm_year + 1900);
    time->wMonth = static_cast<WORD>(local.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time->wDay = static_cast<WORD>(local.tm_mday);
    time->wHour = static_cast<WORD>(local.tm_hour);
    time->wMinute = static_cast<WORD>(local.tm_min);
    time->wSecond = static_cast<WORD>(local.tm_sec);
    time->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}

// The answer is fixed, whatever system is running, and dwOSVersionInfoSize is not checked.
BOOL GetVersionExA(OSVERSIONINFOA* info) {
    if (!info) return FALSE;
    info->dwMajorVersion = 6;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 0;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    info->szCSDVersion[0] = 0;
    return TRUE;
}
