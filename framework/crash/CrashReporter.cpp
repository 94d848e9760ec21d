#include "framework/crash/CrashReporter.h"

#include "base/Buffer.h"
#include "base/Utilities.h"
#include "framework/KivoAppBase.h"
#include "framework/crash/HTTPTransfer.h"
#include "framework/crash/MapFile.h"
#include "framework/crash/ModuleMap.h"
#include "platform/win32/CrashWindows.h"
#include "platform/win32/LooseFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <thread>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

extern char** environ;

namespace {

const char* const kHelperSwitch = "-crashreport";
const char* const kHeaderText = "An unexpected error has occured!";
const char* const kDetailsText =
    "Please help out by providing as much information as you can about this crash.";
const char* const kFailedText = "Failed to connect to server.";
const char* const kBoundary = "---------------------------7d3e1f30eec";
constexpr int kMaxUserText = 8191;
const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

struct ExceptionName {
    uint32_t mCode;
    const char* mText;
};

// Looked up in this order.
const ExceptionName kExceptionNames[] = {
    {0x40000005, "Segment Notification"},
    {0x80000003, "Breakpoint"},
    {0x80000004, "Single step"},
    {0x00000000, "Wait 0"},
    {0x00000080, "Abandoned Wait 0"},
    {0x000000C0, "User APC"},
    {0x00000102, "Timeout"},
    {0x00000103, "Pending"},
    {0x80000001, "Guard Page Violation"},
    {0x80000002, "Data Type Misalignment"},
    {0xC0000005, "Access Violation"},
    {0xC0000006, "In Page Error"},
    {0xC0000017, "No Memory"},
    {0xC000001D, "Illegal Instruction"},
    {0xC0000025, "Noncontinuable Exception"},
    {0xC0000026, "Invalid Disposition"},
    {0xC000008C, "Array Bounds Exceeded"},
    {0xC000008D, "Float Denormal Operand"},
    {0xC000008E, "Divide by Zero"},
    {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Operation"},
    {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"},
    {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer Divide by Zero"},
    {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Privileged Instruction"},
    {0xC00000FD, "Stack Overflow"},
    {0xC000013A, "Ctrl+C Exit"},
};

using ull = unsigned long long;

// ---------------------------------------------------------------------------------------
// Process-wide state.

std::mutex gServerLock;
std::string gServer;
// A copy the signal handler can read without a lock; written under gServerLock.
char gServerCopy[sizeof(CrashContext::mServer)] = {};
char gDataFolderCopy[sizeof(CrashContext::mDataFolder)] = {}; // likewise
std::string gDemoFilePath;

bool gHelperChecked = false;
bool gHelper = false;
bool gHelperHasContext = false;
CrashContext gHelperContext;
std::string gHelperMaps;

// The handler's own memory: nothing is allocated once a signal came.
CrashContext gContext;
struct sigaction gPrevious[NSIG];
bool gInstalled = false;
void* gAltStack = nullptr;
size_t gAltStackSize = 0;
int gProbe[2] = {-1, -1}; // a pipe: writing from an address tells whether it is readable
char gExecutable[4096] = {};
std::atomic<int> gHandlingThread{0};

// ---------------------------------------------------------------------------------------
// Report text.

std::string Hex(uint64_t value, int digits) {
    return FormatString("%0*llX", digits, static_cast<ull>(value));
}

std::string WalkStackImageHelp(const CrashContext& c, ModuleMap& modules) {
    if (c.mFrameCount <= 0) return FormatString("StackWalk failed (error %d)\r\n", c.mWalkError);
    std::string text;
    for (int i = 0; i < c.mFrameCount && i < CrashContext::kMaxFrames; ++i) {
        const CrashFrame& f = c.mFrames[i];
        if (f.mFrame == 0 || f.mPc == 0) break;
        std::string name;
        uint64_t displacement = 0;
        // A return address may lie just past its function, when the call was the last
        // instruction; the first frame is the faulting instruction itself.
        if (modules.FindSymbol(f.mPc, &name, &displacement, i == 0 ? 0 : 1)) {
            if (name.size() > 255) name.resize(255);
            text += Hex(f.mFrame, 8) + " " + Hex(f.mPc, 8) + " " + name +
                    FormatString("+%llX\r\n", static_cast<ull>(displacement));
        } else {
            ModuleMap::Location where = modules.Locate(f.mPc);
            text += Hex(f.mFrame, 8) + " " + Hex(f.mPc, 8) + " " + Hex(where.mSection, 4) + ":" +
                    Hex(where.mOffset, 8) + " " + CrashReporter::GetFileName(where.mPath) + "\r\n";
        }
        text += "Params: " + Hex(f.mParams[0], 8) + " " + Hex(f.mParams[1], 8) + " " + Hex(f.mParams[2], 8) +
                " " + Hex(f.mParams[3], 8) + "\r\n\r\n";
    }
    return text;
}

std::string WalkStackManually(const CrashContext& c, ModuleMap& modules) {
    std::string text;
    for (int i = 0; i < c.mChainCount && i < CrashContext::kMaxFrames; ++i) {
        const CrashFrame& f = c.mChain[i];
        ModuleMap::Location where = modules.Locate(f.mPc);
        text += Hex(f.mPc, 8) + "  " + Hex(f.mFrame, 8) + "  " + Hex(where.mSection, 4) + ":" +
                Hex(where.mOffset, 8) + " " + CrashReporter::GetFileName(where.mPath) + "\r\n";
    }
    return text;
}

// "Host: " takes the host and port of the setting, without a scheme or a path.
std::string HostHeaderFor(const std::string& server) {
    std::string host = server;
    size_t scheme = host.find("//");
    if (scheme != std::string::npos) host = host.substr(scheme + 2);
    size_t slash = host.find('/');
    if (slash != std::string::npos) host.resize(slash);
    return host;
}

std::string FormPart(const std::string& name, const std::string& value) {
    return std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name +
           "\"\r\n\r\n" + value + "\r\n";
}

std::string ProgramPath() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return std::string(path, length > 0 ? static_cast<size_t>(length) : 0);
}

bool WriteReportTo(const std::string& path, const std::string& report) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << report << '\n';
    out.close();
    return !out.fail();
}

// Thread body: builds the request and hands it to the transfer.
void PostReport(KivoAppBase* app, std::string server, std::string userText, std::string title,
                std::string report) {
    std::map<std::string, std::string> fields;
    app->GetCrashReportFields(fields);
    std::string demo;
    bool hasDemo = false;
    if (!CrashReporter::GetDemoFilePath().empty()) {
        Buffer buffer;
        if (app->ReadBufferFromFile(&buffer)) {
            hasDemo = true;
            if (buffer.Bytes())
                demo.assign(reinterpret_cast<const char*>(buffer.Bytes()), buffer.ByteLength());
        }
    }
    std::string request =
        CrashReporter::BuildReportRequest(fields, app->mProductName, app->mProductVersion, userText, title,
                                          report, hasDemo ? &demo : nullptr, HostHeaderFor(server));
    gHTTPTransfer.SetServer(server);
    gHTTPTransfer.SendRaw(request);
}

// ---------------------------------------------------------------------------------------
// The signal handler. Everything from here to the end of Handler is async-signal-safe: no
// allocation, no locks, no stdio; only system calls and plain memory.

uint32_t MonotonicMilliseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

// Copies size bytes (at most a pipe's worth) from an address that may not be mapped.
bool SafeRead(const void* address, void* out, size_t size) {
    if (gProbe[1] < 0 || address == nullptr) return false;
    // Straight to the kernel: a sanitizer's write() would check the bytes itself and report
    // the stack's guard zones, which are exactly what this may touch.
    ssize_t written = syscall(SYS_write, gProbe[1], address, size);
    if (written != static_cast<ssize_t>(size)) {
        if (written > 0) {
            char drain[64];
            while (read(gProbe[0], drain, sizeof drain) > 0) {
            }
        }
        return false;
    }
    return read(gProbe[0], out, size) == static_cast<ssize_t>(size);
}

struct UnwindState {
    uint64_t mFaultPc;
    bool mFound;
    int mSkipped;
};

_Unwind_Reason_Code CollectFrame(_Unwind_Context* context, void* argument) {
    auto* state = static_cast<UnwindState*>(argument);
    int beforeInstruction = 0;
    uint64_t pc = _Unwind_GetIPInfo(context, &beforeInstruction);
    if (!state->mFound) {
        // Skip the handler's own frames and the signal trampoline.
        if (pc != state->mFaultPc) return ++state->mSkipped > 32 ? _URC_END_OF_STACK : _URC_NO_REASON;
        state->mFound = true;
    }
    if (gContext.mFrameCount >= CrashContext::kMaxFrames) return _URC_END_OF_STACK;
    CrashFrame& f = gContext.mFrames[gContext.mFrameCount++];
    f.mPc = pc;
    f.mFrame = _Unwind_GetCFA(context);
    SafeRead(reinterpret_cast<const void*>(f.mFrame), f.mParams, sizeof f.mParams);
    return _URC_NO_REASON;
}

void WalkFramePointers() {
    uint64_t pc = gContext.mIp;
    uint64_t frame = gContext.mBp;
    while (gContext.mChainCount < CrashContext::kMaxFrames) {
        CrashFrame& f = gContext.mChain[gContext.mChainCount++];
        f.mPc = pc;
        f.mFrame = frame;
        uint64_t saved[2];
        if (!SafeRead(reinterpret_cast<const void*>(frame), saved, sizeof saved)) break;
        uint64_t next = saved[0];
        pc = saved[1];
        if (next % 4 != 0 || next <= frame) break;
        frame = next;
    }
}

void CaptureRegisters(const ucontext_t* uc) {
#if defined(__x86_64__)
    const greg_t* g = uc->uc_mcontext.gregs;
    gContext.mAx = g[REG_RAX];
    gContext.mBx = g[REG_RBX];
    gContext.mCx = g[REG_RCX];
    gContext.mDx = g[REG_RDX];
    gContext.mSi = g[REG_RSI];
    gContext.mDi = g[REG_RDI];
    gContext.mIp = g[REG_RIP];
    gContext.mSp = g[REG_RSP];
    gContext.mBp = g[REG_RBP];
    gContext.mFlags = g[REG_EFL];
    uint64_t segments = g[REG_CSGSFS]; // cs, gs, fs and (when saved) ss, 16 bits each
    gContext.mCs = segments & 0xFFFF;
    gContext.mGs = (segments >> 16) & 0xFFFF;
    gContext.mFs = (segments >> 32) & 0xFFFF;
    // DS, ES and (on older kernels) SS are not saved; user code never changes them, so the
    // handler's own values are the faulting code's.
    uint16_t ds, es, ss;
    asm volatile("mov %%ds, %0" : "=r"(ds));
    asm volatile("mov %%es, %0" : "=r"(es));
    asm volatile("mov %%ss, %0" : "=r"(ss));
    gContext.mDs = ds;
    gContext.mEs = es;
    gContext.mSs = (uc->uc_flags & 0x2) ? static_cast<uint16_t>((segments >> 48) & 0xFFFF) : ss;
#elif defined(__aarch64__)
    const mcontext_t& m = uc->uc_mcontext;
    gContext.mAx = m.regs[0];
    gContext.mBx = m.regs[1];
    gContext.mCx = m.regs[2];
    gContext.mDx = m.regs[3];
    gContext.mSi = m.regs[4];
    gContext.mDi = m.regs[5];
    gContext.mIp = m.pc;
    gContext.mSp = m.sp;
    gContext.mBp = m.regs[29];
    gContext.mFlags = m.pstate;
#else
    (void)uc;
#endif
}

bool SendAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = send(fd, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Starts the report process with the context and our module list on its standard input, and
// waits (a bounded time) until it has written "crash.txt".
void HandOff() {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
    // A bare clone rather than fork(): fork runs the at-fork handlers, which take the heap's
    // locks, and the crash may have come while one of them was held.
    long child = syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr);
    if (child == 0) {
        dup2(pair[1], STDIN_FILENO);
        char* argv[] = {gExecutable, const_cast<char*>(kHelperSwitch), nullptr};
        execve("/proc/self/exe", argv, environ);
        _exit(127);
    }
    close(pair[1]);
    if (child < 0) {
        close(pair[0]);
        return;
    }
    bool sent = SendAll(pair[0], &gContext, sizeof gContext);
    int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    char block[4096];
    ssize_t n;
    while (sent && maps >= 0 && (n = read(maps, block, sizeof block)) > 0)
        sent = SendAll(pair[0], block, static_cast<size_t>(n));
    if (maps >= 0) close(maps);
    shutdown(pair[0], SHUT_WR);
    if (sent) {
        pollfd p{pair[0], POLLIN, 0};
        if (poll(&p, 1, 15000) > 0) {
            char ack;
            ssize_t got = read(pair[0], &ack, 1);
            (void)got;
        }
    }
    close(pair[0]);
}

void Handler(int signal, siginfo_t* info, void* ucontext) {
    int self = static_cast<int>(syscall(SYS_gettid));
    int expected = 0;
    if (!gHandlingThread.compare_exchange_strong(expected, self)) {
        if (expected == self) {
            // A fault inside the handler: let it end the process.
            struct sigaction plain {};
            plain.sa_handler = SIG_DFL;
            sigaction(signal, &plain, nullptr);
            raise(signal);
            return;
        }
        // Another thread is reporting; the process ends when it is done.
        for (;;)
            pause();
    }

    gContext = CrashContext();
    gContext.mSignal = signal;
    gContext.mSignalCode = info ? info->si_code : 0;
    gContext.mFaultAddress = info ? reinterpret_cast<uint64_t>(info->si_addr) : 0;
    gContext.mThreadId = static_cast<uint64_t>(self);
    gContext.mProcessId = getpid();
    gContext.mCrashTick = MonotonicMilliseconds();
    if (ucontext) CaptureRegisters(static_cast<const ucontext_t*>(ucontext));
    gContext.mExceptionAddress = gContext.mIp;
    gContext.mExceptionCode =
        CrashReporter::GetExceptionCode(signal, gContext.mSignalCode, gContext.mFaultAddress, gContext.mSp);

    UnwindState state{gContext.mIp, false, 0};
    _Unwind_Reason_Code reason = _Unwind_Backtrace(CollectFrame, &state);
    if (gContext.mFrameCount == 0) gContext.mWalkError = reason;
    WalkFramePointers();

    // The report process can use an application only where the program runs the
    // application's start-up (which hands it over): an application whose start-up has begun,
    // as its primary thread shows.
    KivoAppBase* app = gKivoApp;
    if (app &&
        SafeRead(&app->mPrimaryThreadId, &gContext.mAppPrimaryThreadId,
                 sizeof gContext.mAppPrimaryThreadId) &&
        gContext.mAppPrimaryThreadId != 0) {
        gContext.mHasApp = 1;
        bool windowed = true, windowIsWindowed = true;
        SafeRead(&app->mStartTick, &gContext.mAppStartTick, sizeof gContext.mAppStartTick);
        SafeRead(&app->mWindowed, &windowed, sizeof windowed);
        SafeRead(&app->mWindowIsWindowed, &windowIsWindowed, sizeof windowIsWindowed);
        gContext.mAppWindowed = windowed;
        gContext.mAppWindowIsWindowed = windowIsWindowed;
        // The sound stops now rather than when the report process lets this one end.
        app->CrashOccurred();
    }
    std::memcpy(gContext.mServer, gServerCopy, sizeof gContext.mServer);
    gContext.mServer[sizeof gContext.mServer - 1] = 0;
    std::memcpy(gContext.mDataFolder, gDataFolderCopy, sizeof gContext.mDataFolder);
    gContext.mDataFolder[sizeof gContext.mDataFolder - 1] = 0;

    HandOff();

    // As after an unhandled exception: the next handler in line (the one before ours, else
    // the default action) ends the process.
    sigaction(signal, &gPrevious[signal], nullptr);
    if (gPrevious[signal].sa_handler == SIG_IGN) {
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        sigaction(signal, &plain, nullptr);
    }
    raise(signal);
}

// ---------------------------------------------------------------------------------------
// The report process.

void CheckHelper() {
    if (gHelperChecked) return;
    gHelperChecked = true;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t first = line.find('\0');
    if (first == std::string::npos) return;
    std::string argument = line.substr(first + 1, line.find('\0', first + 1) - first - 1);
    gHelper = argument == kHelperSwitch;
}

// Reads what the crashed process sent on standard input.
bool ReadHandOff() {
    struct stat info;
    if (fstat(STDIN_FILENO, &info) != 0 || !S_ISSOCK(info.st_mode)) return false;
    auto readAll = [](void* out, size_t size) {
        char* bytes = static_cast<char*>(out);
        while (size > 0) {
            ssize_t n = read(STDIN_FILENO, bytes, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    };
    if (!readAll(&gHelperContext, sizeof gHelperContext)) return false;
    if (gHelperContext.mMagic != CrashContext::kMagic || gHelperContext.mSize != sizeof(CrashContext))
        return false;
    gHelperContext.mServer[sizeof gHelperContext.mServer - 1] = 0;
    gHelperContext.mDataFolder[sizeof gHelperContext.mDataFolder - 1] = 0;
    char block[4096];
    ssize_t n;
    while ((n = read(STDIN_FILENO, block, sizeof block)) > 0 && gHelperMaps.size() < (16u << 20))
        gHelperMaps.append(block, static_cast<size_t>(n));
    return true;
}

void ReleaseCrashedProcess() {
    char ack = 1;
    ssize_t sent = send(STDIN_FILENO, &ack, 1, MSG_NOSIGNAL);
    (void)sent;
    close(STDIN_FILENO);
}

// Installed during static initialisation; restores the handlers at exit. In the report
// process it reads the hand-off instead, and reports at once when no application is coming.
struct StaticSetup {
    StaticSetup() {
        CheckHelper();
        if (const char* server = std::getenv("BRINDLEWICK_CRASH_SERVER")) CrashReporter::SetServer(server);
        if (!gHelper) {
            CrashReporter::InstallFilter();
            return;
        }
        gHelperHasContext = ReadHandOff();
        if (!gHelperHasContext) std::_Exit(2);
        if (!gHelperContext.mHasApp) CrashReporter::RunHelper(nullptr);
    }
    ~StaticSetup() { CrashReporter::RestoreFilter(); }
} gStaticSetup;

} // namespace

// -------------------------------------------------------------------------------------------

namespace CrashReporter {

void InstallFilter() {
    if (gInstalled || IsHelperProcess()) return;
    ssize_t length = readlink("/proc/self/exe", gExecutable, sizeof gExecutable - 1);
    gExecutable[length > 0 ? length : 0] = 0;
    if (pipe2(gProbe, O_CLOEXEC | O_NONBLOCK) != 0) gProbe[0] = gProbe[1] = -1;

    // Load and warm up the unwinder now: its first use loads a library, which a signal
    // handler must not do.
    _Unwind_Backtrace([](_Unwind_Context*, void*) { return _URC_END_OF_STACK; }, nullptr);

    // An alternate stack, so that a stack overflow can still be reported.
    gAltStackSize = std::max<size_t>(256 * 1024, static_cast<size_t>(sysconf(_SC_SIGSTKSZ)) * 4);
    gAltStack = mmap(nullptr, gAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (gAltStack != MAP_FAILED) {
        stack_t stack{};
        stack.ss_sp = gAltStack;
        stack.ss_size = gAltStackSize;
        sigaltstack(&stack, nullptr);
    } else {
        gAltStack = nullptr;
    }

    struct sigaction action {};
    action.sa_sigaction = Handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals)
        sigaction(s, &action, &gPrevious[s]);
    gInstalled = true;
}

void RestoreFilter() {
    if (!gInstalled) return;
    for (int s : kSignals)
        sigaction(s, &gPrevious[s], nullptr);
    gInstalled = false;
}

void SimulateCrash() {
    // A write to a page that allows no access: a real access violation, not one the
    // compiler or a sanitizer could see coming.
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 0;
    std::abort();
}

void SetServer(const std::string& server) {
    std::lock_guard<std::mutex> lock(gServerLock);
    gServer = server;
    size_t n = std::min(server.size(), sizeof gServerCopy - 1);
    std::memcpy(gServerCopy, server.data(), n);
    gServerCopy[n] = 0;
}

std::string GetServer() {
    std::lock_guard<std::mutex> lock(gServerLock);
    return gServer;
}

std::string GetDemoFilePath() {
    return gDemoFilePath;
}

void SetDataFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(gServerLock);
    // A folder too long for the copy would put the report somewhere else: none instead.
    const bool fits = folder.size() < sizeof gDataFolderCopy;
    std::memcpy(gDataFolderCopy, folder.data(), fits ? folder.size() : 0);
    gDataFolderCopy[fits ? folder.size() : 0] = 0;
}

std::string WriteCrashFile(const std::string& report, const std::string& dataFolder) {
    if (WriteReportTo("crash.txt", report)) return "crash.txt";
    if (dataFolder.empty()) return std::string();
    CreateFolderPath(dataFolder);
    const std::string path = LooseFile::Resolve(StripTrailingSeparator(dataFolder) + "\\crash.txt");
    return WriteReportTo(path, report) ? path : std::string();
}

bool IsHelperProcess() {
    CheckHelper();
    return gHelper;
}

void RunHelper(KivoAppBase* app) {
    if (!gHelperHasContext) std::_Exit(2);
    SetServer(gHelperContext.mServer);
    std::unique_ptr<CrashWindows> windows = CrashWindows::Create();
    HandleException(gHelperContext, gHelperMaps, gHelperContext.mHasApp ? app : nullptr, *windows,
                    ReleaseCrashedProcess);
    windows.reset();
    std::fflush(nullptr);
    std::_Exit(0);
}

const char* GetExceptionName(uint32_t code) {
    for (const ExceptionName& e : kExceptionNames) {
        if (e.mCode == code) return e.mText;
    }
    return nullptr;
}

uint32_t GetExceptionCode(int signal, int signalCode, uint64_t faultAddress, uint64_t stackPointer) {
    switch (signal) {
    case SIGSEGV:
        // A fault in the unmapped space just below the stack pointer is the stack running out.
        if (faultAddress + 65536 >= stackPointer && faultAddress < stackPointer + 4096) return 0xC00000FD;
        return 0xC0000005;
    case SIGBUS:
        return signalCode == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGILL:
        return signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    case SIGFPE:
        switch (signalCode) {
        case FPE_INTDIV:
            return 0xC0000094;
        case FPE_INTOVF:
            return 0xC0000095;
        case FPE_FLTDIV:
            return 0xC000008E;
        case FPE_FLTOVF:
            return 0xC0000091;
        case FPE_FLTUND:
            return 0xC0000093;
        case FPE_FLTRES:
            return 0xC000008F;
        case FPE_FLTSUB:
            return 0xC000008C;
        default:
            return 0xC0000090;
        }
    case SIGABRT:
        return 0x40000015;
    default:
        return 0xE0000000u | static_cast<uint32_t>(signal);
    }
}

std::string GetFileName(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string BuildReport(const CrashContext& c, ModuleMap& modules, std::string* title) {
    std::string report;
    const char* name = GetExceptionName(c.mExceptionCode);
    if (name) {
        report += FormatString("Exception: %s (code 0x%x) at address %08llX in thread %llX\r\n", name,
                               c.mExceptionCode, static_cast<ull>(c.mExceptionAddress),
                               static_cast<ull>(c.mThreadId));
    } else {
        report += FormatString("Unknown exception: (code 0x%x) at address %08llX in thread %llX\r\n",
                               c.mExceptionCode, static_cast<ull>(c.mExceptionAddress),
                               static_cast<ull>(c.mThreadId));
    }

    ModuleMap::Location where = modules.Locate(c.mExceptionAddress);
    // An address in no module (a call through a null pointer) keeps the absolute address
    // under section 0, which no map file uses.
    report += "Module: " + (where.mPath.empty() ? std::string("(none)") : GetFileName(where.mPath)) + "\r\n";
    std::string logical = Hex(where.mSection, 4) + ":" + Hex(where.mOffset, 8);
    report += "Logical Address: " + logical + "\r\n\r\n";
    if (title) *title = "Exception at " + logical;

    std::string stack = WalkStackImageHelp(c, modules);
    if (stack.empty()) stack = WalkStackManually(c, modules);
    report += stack + "\r\n";

    report += "EAX:" + Hex(c.mAx, 8) + " EBX:" + Hex(c.mBx, 8) + " ECX:" + Hex(c.mCx, 8) +
              " EDX:" + Hex(c.mDx, 8) + " ESI:" + Hex(c.mSi, 8) + " EDI:" + Hex(c.mDi, 8) + "\r\n";
    report += "EIP:" + Hex(c.mIp, 8) + " ESP:" + Hex(c.mSp, 8) + "  EBP:" + Hex(c.mBp, 8) + "\r\n";
    report += FormatString("CS:%04X SS:%04X DS:%04X ES:%04X FS:%04X GS:%04X\r\n", c.mCs, c.mSs, c.mDs, c.mEs,
                           c.mFs, c.mGs);
    report += "Flags:" + Hex(c.mFlags, 8) + "\r\n\r\n";
    return report;
}

std::string GetSystemInfo(KivoAppBase* app) {
    std::string text;
    utsname name{};
    if (uname(&name) == 0) {
        int major = 0, minor = 0, build = 0;
        std::sscanf(name.release, "%d.%d.%d", &major, &minor, &build);
        text += std::string("Windows Ver: ") + name.sysname + " " + FormatString("%d.%d", major, minor) +
                " " + name.version + " " + FormatString("Build %d", build) + "\r\n";
    }
    if (app) {
        // The Direct3D and DirectSound stand-ins are part of the program itself.
        std::string version = app->GetProductVersion(app->mExecutablePath);
        text += "DX9 Ver: " + version + "\r\n";
        text += "DSound Ver: " + version + "\r\n";
    }
    return text;
}

std::string GetProgressText(int count) {
    std::string text = "Please Wait";
    for (int i = 0; i < count % 10; ++i)
        text += " .";
    return text;
}

std::string BuildReportRequest(const std::map<std::string, std::string>& fields, const std::string& product,
                               const std::string& version, const std::string& userText,
                               const std::string& title, const std::string& report,
                               const std::string* demoFile, const std::string& hostHeader) {
    std::string body;
    for (const auto& [name, value] : fields)
        body += FormPart(name, value);
    body += FormPart("prod", product);
    body += FormPart("version", version);
    body += FormPart("usertext", userText);
    body += FormPart("errortitle", title);
    body += FormPart("errortext", report);
    if (demoFile) {
        body += std::string("--") + kBoundary +
                "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"Orvane.dmo\"\r\n"
                "Content-Type: application/octet-stream\r\n\r\n" +
                *demoFile + "\r\n";
    }
    body += std::string("--") + kBoundary + "--\r\n";
    return std::string("POST /kortal_error.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=") +
           kBoundary + "\r\nUser-Agent: Mozilla/4.0 (compatible; Orvane)\r\nHost: " + hostHeader + "\r\n" +
           FormatString("Content-Length: %d\r\n", static_cast<int>(body.size())) +
           "Connection: close\r\n\r\n" + body;
}

void HandleException(const CrashContext& context, const std::string& maps, KivoAppBase* app,
                     CrashWindows& windows, const std::function<void()>& afterFileWritten) {
    ModuleMap modules(maps);
    std::string title;
    std::string report = BuildReport(context, modules, &title);
    report += GetSystemInfo(app);

    if (app) {
        // The crash text describes the crashed run, not this one.
        app->mStartTick = context.mAppStartTick + (GetTickCount() - context.mCrashTick);
        app->mPrimaryThreadId = context.mAppPrimaryThreadId;
        app->mWindowed = context.mAppWindowed != 0;
        app->mWindowIsWindowed = context.mAppWindowIsWindowed != 0;
        std::string info = app->GetCrashInfoText();
        if (!info.empty()) report += "\r\n" + info;
        // The clipboard gets the raw addresses; the file and the window the resolved ones.
        app->CopyToClipboard(report);
    }

    // The map file is the program's own: the report process runs the crashed program.
    MapFile map;
    if (map.Load(".", ModuleMap::ReadSections("/proc/self/exe")))
        report = map.AddMapFileLines(report, GetFileName(ProgramPath()));

    const std::string savedAs = WriteCrashFile(report, context.mDataFolder);
    if (afterFileWritten) afterFileWritten();

    if (app) gDemoFilePath = app->GetDemoFilePath();
    // Where the player would not look for it, the window says where the report went.
    const std::string note = savedAs.empty() || savedAs == "crash.txt"
                                 ? std::string()
                                 : "The report was saved as " + savedAs + ".";
    ShowMainWindow(report, title, app, windows, note);
}

void ShowMainWindow(const std::string& report, const std::string& title, KivoAppBase* app,
                    CrashWindows& windows, const std::string& note) {
    std::string server = GetServer();
    const std::string header =
        note.empty() ? std::string(kHeaderText) : kHeaderText + std::string("\r\n") + note;
    // Without an application there is nothing to fill the form with: sending is disabled.
    if (windows.RunCrashWindow(header, report, !server.empty(), app != nullptr) !=
            CrashWindows::kSendReport ||
        !app || server.empty())
        return;
    std::string userText;
    if (windows.RunDetailsWindow(kDetailsText, app != nullptr, kMaxUserText, &userText) !=
        CrashWindows::kContinue)
        return;
    if (userText.size() > static_cast<size_t>(kMaxUserText)) userText.resize(kMaxUserText);

    std::thread poster;
    auto post = [&] {
        if (poster.joinable()) poster.join();
        // Result 1 (nothing running yet) until the thread's request starts, so the first poll
        // cannot take the idle 0 for a finished upload.
        gHTTPTransfer.Abort();
        poster = std::thread(PostReport, app, server, userText, title, report);
    };
    post();
    windows.RunProgressWindow(
        [&] {
            int result = gHTTPTransfer.GetResult();
            if (result == HTTPTransfer::kResultIdle || result == HTTPTransfer::kResultRunning) return true;
            if (result == HTTPTransfer::kResultDone || result == HTTPTransfer::kResultStopped) return false;
            if (poster.joinable()) poster.join();
            gHTTPTransfer.Abort();
            if (!windows.AskRetry(kFailedText)) return false;
            post();
            return true;
        },
        GetProgressText, [] { gHTTPTransfer.RequestStop(); });
    if (poster.joinable()) poster.join();
}

} // namespace CrashReporter
