#pragma once

// The crash reporter: when a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) reaches
// any thread, a plain-text report of the crash is written to "crash.txt", put on the
// clipboard and shown in a window of its own, from which the user may send it to the crash
// server as a multipart HTTP form.
//
// Only what is safe inside a signal handler runs in the crashed process: the handler (on an
// alternate stack) captures the registers, the raw call stack and a few plain values into a
// CrashContext, starts a fresh process of the program with the "-crashreport" switch, sends
// it the context and the crashed process's module list, waits until that process has
// written "crash.txt", and then lets the signal end the crashed process. The report process
// builds the report (symbols, sections, the linker map), takes care of the clipboard, the
// windows and the upload, and exits.
//
// The report process enters here in one of two ways: when the crashed process had an
// application whose start-up had begun, the program's own start-up creates one and
// KivoAppBase::Init calls RunHelper(this) first thing (IsHelperProcess() tells it to);
// otherwise RunHelper(nullptr) runs during static initialisation.

#include "framework/crash/CrashContext.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class CrashWindows;
class KivoAppBase;
class ModuleMap;

namespace CrashReporter {

// Installs the signal handlers and the main thread's alternate stack; runs during static
// initialisation. RestoreFilter puts the previous handlers back (at exit).
void InstallFilter();
void RestoreFilter();

// A fatal fault, so that the crash reporter runs as for a real one (the "-crash" switch).
[[noreturn]] void SimulateCrash();

// The crash server's host, optionally followed by ':' and a port. Empty (the default) hides
// "Send Report". Read at start from the environment variable BRINDLEWICK_CRASH_SERVER;
// a crash carries the value in force into the report process.
void SetServer(const std::string& server);
std::string GetServer();

// The player's data folder (KivoAppBase::Init names it): "crash.txt" goes there when the
// current folder cannot take it, and the crash window says so.
void SetDataFolder(const std::string& folder);

// Writes the report and a '\n' to "crash.txt" in the current folder, else to "crash.txt" in
// the data folder (created when missing). The path written to: "crash.txt", the data
// folder's file as the system names it, or empty when neither could be written.
std::string WriteCrashFile(const std::string& report, const std::string& dataFolder);

// The file attached to the report: KivoAppBase::GetDemoFilePath as the report process
// asked it, or empty.
std::string GetDemoFilePath();

// True in the process started to report a crash ("-crashreport").
bool IsHelperProcess();
// Builds and shows the report of the crash this process was started for, then exits.
[[noreturn]] void RunHelper(KivoAppBase* app);

// The pieces of the report, each usable on its own.
const char* GetExceptionName(uint32_t code); // null for a code not in the table
// The exception code that stands for a signal: SIGSEGV is an access violation (a stack
// overflow when the fault lies just below the stack pointer), SIGFPE's codes the arithmetic
// exceptions, SIGILL an illegal or privileged instruction, SIGBUS a misalignment or an in-page
// error, SIGABRT the run-time library's fatal application exit (0x40000015).
uint32_t GetExceptionCode(int signal, int signalCode, uint64_t faultAddress, uint64_t stackPointer);
std::string GetFileName(const std::string& path);
// The exception, module, logical address, call stack and register lines; *title becomes
// "Exception at SSSS:OOOOOOOO".
std::string BuildReport(const CrashContext& context, ModuleMap& modules, std::string* title);
std::string GetSystemInfo(KivoAppBase* app);
// "Please Wait" followed by " ." (count modulo 10) times.
std::string GetProgressText(int count);

// The upload request: multipart form of the extra fields (by name), product, version, user
// text, report title and text and, when demoFile is set, the demo file; posted to
// "/kortal_error.php" with hostHeader as its Host.
std::string BuildReportRequest(const std::map<std::string, std::string>& fields, const std::string& product,
                               const std::string& version, const std::string& userText,
                               const std::string& title, const std::string& report,
                               const std::string* demoFile, const std::string& hostHeader);

// The report process's work: steps after the capture, in order (report, system lines, the
// application's crash text and clipboard copy, map-file names, "crash.txt"), then the
// windows. afterFileWritten runs once "crash.txt" has been written (the crashed process is
// released then).
void HandleException(const CrashContext& context, const std::string& maps, KivoAppBase* app,
                     CrashWindows& windows, const std::function<void()>& afterFileWritten = {});
// The windows' flow: crash window, details, progress with retries. Returns when done.
// A note, when not empty, follows the crash window's header text on a line of its own.
void ShowMainWindow(const std::string& report, const std::string& title, KivoAppBase* app,
                    CrashWindows& windows, const std::string& note = std::string());

} // namespace CrashReporter
