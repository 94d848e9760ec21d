// The crash path end to end: this test program starts itself as a child that crashes on
// purpose; the child's handler starts the report process (this program again, with
// "-crashreport"), which writes "crash.txt" before the child is let die by its signal.

#include "base/Utilities.h"
#include "framework/KivoAppBase.h"
#include "framework/crash/CrashReporter.h"
#include "platform/audio/AudioOutput.h"
#include "tests/support/TestEnv.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <regex>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

class ChildApp : public KivoAppBase {
public:
    ChildApp() { mProductName = "Brindlewick"; }
    // Inside the signal handler: says in a file of its own what the base left behind.
    void CrashOccurred() override {
        KivoAppBase::CrashOccurred();
        const char* text = AudioOutput::IsSilencedForCrash() && mCrashed ? "silenced" : "heard";
        int file = open("crash-occurred.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (file < 0) return;
        ssize_t written = write(file, text, std::strlen(text));
        (void)written;
        close(file);
    }
    std::string GetCrashInfoText() override {
        return FormatString("Product: %s\r\nFullscreen: %s\r\nPrimary ThreadId: %X\r\nLoaded ms: %u\r\n",
                            mProductName.c_str(), mWindowed ? "No" : "Yes", mPrimaryThreadId,
                            GetTickCount() - mStartTick);
    }
};

// Runs only inside the child (and, with an application, inside its report process).
TEST(CrashChild, Run) {
    const char* mode = std::getenv("BW_CRASH_CHILD");
    if (!mode) GTEST_SKIP() << "started by CrashReporterProcess only";
    if (std::strcmp(mode, "unstarted") == 0) {
        static ChildApp app; // constructed, but its start-up never ran
    }
    if (std::strcmp(mode, "datafolder") == 0) {
        // The current folder cannot take "crash.txt": a folder has the name.
        mkdir("crash.txt", 0700);
        char folder[4096];
        ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
        CrashReporter::SetDataFolder(std::string(folder) + "/data\\");
    }
    if (std::strcmp(mode, "app") == 0 || std::strcmp(mode, "datafolder") == 0) {
        static ChildApp app;
        if (CrashReporter::IsHelperProcess()) CrashReporter::RunHelper(&app);
        app.mPrimaryThreadId = GetCurrentThreadId();
        app.mWindowed = false;
        app.mStartTick = GetTickCount() - 5000;
    }
    CrashReporter::SimulateCrash();
}

struct ChildResult {
    int status = 0;
    int pid = 0;
    std::string folder;
    std::string report;
    std::string output; // the child's and its report process's standard output and error
};

ChildResult RunCrashingChild(const std::string& mode, const std::string& program = "/proc/self/exe",
                             const std::string& argument = std::string(),
                             const std::string& reportFile = "crash.txt") {
    std::string folder = MakeTestFolder("crash-child-" + mode);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "GTEST_", 6) != 0 && std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0 &&
            std::strncmp(*e, "TSAN_OPTIONS=", 13) != 0)
            env.push_back(*e);
    }
    // A sanitizer's own fault handler would take the signal's end; the default one is what
    // the child is to meet.
    for (const char* name : {"ASAN_OPTIONS", "TSAN_OPTIONS"}) {
        const char* options = std::getenv(name);
        env.push_back(std::string(name) + "=" + (options ? std::string(options) + ":" : "") +
                      "handle_segv=0:handle_abort=0");
    }
    env.push_back("GTEST_FILTER=CrashChild.Run");
    env.push_back("BW_CRASH_CHILD=" + mode);
    env.push_back("TMPDIR=" + folder);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string output = folder + "/output.txt";
    std::string exe = program, arg = argument;
    char* argv[] = {exe.data(), arg.empty() ? nullptr : arg.data(), nullptr};

    prctl(PR_SET_CHILD_SUBREAPER, 1);
    ChildResult result;
    result.pid = fork();
    if (result.pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(out, 2);
        execve(exe.c_str(), argv, envp.data());
        _exit(127);
    }
    waitpid(result.pid, &result.status, 0);
    result.folder = folder;
    // The report process was handed to us when the child died; let it finish before the
    // report is read, since on a busy machine it may still be writing it.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waitpid(-1, nullptr, WNOHANG) >= 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    result.report = ReadTestFile(folder + "/" + reportFile);
    result.output = ReadTestFile(output);
    if (result.report.empty()) ADD_FAILURE() << result.output;
    return result;
}

TEST(CrashReporterProcess, CrashWritesTheReportAndEndsWithTheSignal) {
    ChildResult child = RunCrashingChild("plain");
    ASSERT_TRUE(WIFSIGNALED(child.status)) << child.status;
    EXPECT_EQ(WTERMSIG(child.status), SIGSEGV);

    const std::string& r = child.report;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r, m,
                                  std::regex("^Exception: Access Violation \\(code 0xc0000005\\) at address "
                                             "[0-9A-F]{8,16} in thread ([0-9A-F]+)\r\n"
                                             "Module: framework_crash_tests\r\n"
                                             "Logical Address: [0-9A-F]{4}:[0-9A-F]{8}\r\n\r\n")))
        << r;
    EXPECT_EQ(std::stoi(m[1].str(), nullptr, 16), child.pid); // the main thread
    // Symbol names from the program's own symbol table.
    EXPECT_NE(r.find(" CrashReporter::SimulateCrash()+"), std::string::npos) << r;
    EXPECT_NE(r.find("\r\nParams: "), std::string::npos);
    EXPECT_TRUE(std::regex_search(
        r, std::regex("\r\nEAX:[0-9A-F]{8,} EBX:[0-9A-F]{8,} ECX:[0-9A-F]{8,} EDX:[0-9A-F]{8,} "
                      "ESI:[0-9A-F]{8,} EDI:[0-9A-F]{8,}\r\n"
                      "EIP:[0-9A-F]{8,} ESP:[0-9A-F]{8,}  EBP:[0-9A-F]{8,}\r\n"
                      "CS:0033 SS:[0-9A-F]{4} DS:[0-9A-F]{4} ES:[0-9A-F]{4} FS:[0-9A-F]{4} "
                      "GS:[0-9A-F]{4}\r\nFlags:[0-9A-F]{8,}\r\n\r\nWindows Ver: Linux ")));
    // Without an application: no version lines, no crash text.
    EXPECT_EQ(r.find("DX9 Ver: "), std::string::npos);
    EXPECT_EQ(r.find("Product: "), std::string::npos);
    EXPECT_EQ(r.back(), '\n');
}

TEST(CrashReporterProcess, ApplicationBeforeItsStartUpIsLeftOut) {
    // Only a program that runs the application's start-up can take the report there; this
    // one would run its tests instead, so the report is made without the application.
    ChildResult child = RunCrashingChild("unstarted");
    ASSERT_TRUE(WIFSIGNALED(child.status)) << child.status;
    EXPECT_EQ(child.report.compare(0, 29, "Exception: Access Violation ("), 0) << child.report;
    EXPECT_EQ(child.report.find("Product: "), std::string::npos);
}

TEST(CrashReporterProcess, ReportCarriesTheCrashedApplicationsValues) {
    ChildResult child = RunCrashingChild("app");
    ASSERT_TRUE(WIFSIGNALED(child.status)) << child.status;
    EXPECT_EQ(WTERMSIG(child.status), SIGSEGV);
    const std::string& r = child.report;
    EXPECT_NE(r.find("\r\nDX9 Ver: "), std::string::npos) << r;
    EXPECT_NE(r.find("\r\nDSound Ver: "), std::string::npos);
    // The report process's own application shows the crashed one's values.
    EXPECT_NE(r.find(FormatString(
                  "\r\n\r\nProduct: Brindlewick\r\nFullscreen: Yes\r\nPrimary ThreadId: %X\r\n", child.pid)),
              std::string::npos)
        << r;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r, m, std::regex("Loaded ms: ([0-9]+)")));
    EXPECT_GE(std::stoul(m[1].str()), 5000u);
    // The handler told the application, which silenced the sound output at once.
    EXPECT_EQ(ReadTestFile(child.folder + "/crash-occurred.txt"), "silenced");
}

// A current folder that takes no "crash.txt": the report goes to the data folder, and the
// crash window says where.
TEST(CrashReporterProcess, ReportGoesToTheDataFolderWhenTheCurrentOneRefusesIt) {
    ChildResult child = RunCrashingChild("datafolder", "/proc/self/exe", std::string(), "data/crash.txt");
    ASSERT_TRUE(WIFSIGNALED(child.status)) << child.status;
    EXPECT_EQ(child.report.compare(0, 29, "Exception: Access Violation ("), 0) << child.report;
    EXPECT_NE(child.output.find("An unexpected error has occured!\r\nThe report was saved as " +
                                child.folder + "/data/crash.txt."),
              std::string::npos)
        << child.output;
}

TEST(CrashReporterProcess, GameCrashSwitchReportsThroughTheApplication) {
    std::string game = std::string(BW_GAME_DIR) + "/brindlewick";
    if (access(game.c_str(), X_OK) != 0) GTEST_SKIP() << "the game is not built";
    ChildResult child = RunCrashingChild("game", game, "-crash");
    ASSERT_TRUE(WIFSIGNALED(child.status)) << child.status;
    EXPECT_EQ(WTERMSIG(child.status), SIGSEGV);
    const std::string& r = child.report;
    EXPECT_EQ(r.compare(0, 30, "Exception: Access Violation (c"), 0) << r;
    EXPECT_NE(r.find(" KivoAppBase::Init()+"), std::string::npos) << r;
    EXPECT_NE(r.find(FormatString("\r\n\r\nProduct: Brindlewick\r\n")), std::string::npos) << r;
    EXPECT_NE(r.find(FormatString("\r\nPrimary ThreadId: %X\r\n", child.pid)), std::string::npos) << r;
}

} // namespace
