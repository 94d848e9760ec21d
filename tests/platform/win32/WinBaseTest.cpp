/*
 * Checks the base layer that stands in for Windows on Linux: command line, locks, threads, named
 * mutexes, modules, version data, clock, folders and code page. The tests are independent of each
 * other, but several change state of the whole process, namely the environment and the time
 * source, and put it back before they end. Where a rule reaches across processes, the test forks a
 * child that reports through its exit code, which the parent reads with waitpid. Expected folders
 * lie below TestHome(), so the test environment must be set up first.
 */
#include "platform/win32/WinBase.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/WinFolders.h"
#include "platform/win32/WinVersion.h"
#include "tests/support/TestEnv.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The first argument is quoted whatever it holds; a later one is quoted when it is empty or has a
// space in it, as "-changedir=my folder" does.
TEST(WinBase, CommandLineIsRebuiltAsWindowsPassesIt) {
    struct Case {
        std::vector<const char*> mArgs;
        const char* mLine;
    } cases[] = {
        {{"/opt/game/brindlewick"}, "\"/opt/game/brindlewick\""},
        {{"/g", "-screensaver", "/p", "1234"}, "\"/g\" -screensaver /p 1234"},
        {{"/g", "-changedir=my folder"}, "\"/g\" \"-changedir=my folder\""},
        {{"/g", ""}, "\"/g\" \"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildCommandLine(static_cast<int>(c.mArgs.size()), c.mArgs.data()), c.mLine);
    // Without arguments given, the process's own command line is read.
    std::string own = GetCommandLineA();
    EXPECT_EQ(own.front(), '"');
    EXPECT_NE(own.find("platform_win32_tests"), std::string::npos);
}

TEST(WinBase, CriticalSectionIsRecursive) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    // The same thread may enter twice. The one Leave below undoes this second entry, so the
    // section is still held when the other thread tries it.
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    LeaveCriticalSection(&section);
    struct Probe {
        CRITICAL_SECTION* mSection;
        // Starts at -1, so a thread that did not run cannot be mistaken for one that was refused
        // with FALSE.
        std::atomic<int> mGot{-1};
    } probe{&section};
    // The lambda captures nothing, which lets it turn into a plain function pointer; what it needs
    // comes through the void pointer.
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* probe = static_cast<Probe*>(p);
            BOOL got = TryEnterCriticalSection(probe->mSection);
            if (got) LeaveCriticalSection(probe->mSection);
            probe->mGot = got;
            return 0;
        },
        &probe, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The thread uses probe and section from this stack frame, so it must have ended before either
    // is read or goes away.
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(probe.mGot, FALSE); // another thread cannot enter while this one holds it
    CloseHandle(thread);
    LeaveCriticalSection(&section);
    DeleteCriticalSection(&section);
}

TEST(WinBase, ThreadIdIsTheKernelsForEachThreadAndForAForkedChild) {
    const DWORD own = GetCurrentThreadId();
    EXPECT_EQ(own, static_cast<DWORD>(gettid()));
    // Asked a second time, so an id kept from the first call is tested too.
    EXPECT_EQ(GetCurrentThreadId(), own);
    DWORD other = 0;
    std::thread([&] {
        // Zero stands for an id that differs from the kernel's, which the first check after the
        // join catches.
        other = GetCurrentThreadId() == static_cast<DWORD>(gettid()) ? GetCurrentThreadId() : 0;
    }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, own);
    // A child made by fork runs in a thread of its own, with the id the kernel gave it.
    const pid_t child = fork();
    // An id remembered in the parent would be wrong here. The child leaves by _exit, so it does
    // not run the rest of the tests or the parent's exit handlers.
    if (child == 0) _exit(GetCurrentThreadId() == static_cast<DWORD>(gettid()) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(WinBase, NamedMutexIsSystemWide) {
    HANDLE first = CreateMutexA(nullptr, TRUE, "BaseTestMutex");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // Another process sees it taken while this one holds it, and free once it is closed.
    auto childSees = [] {
        pid_t pid = fork();
        if (pid == 0) {
            // The child gets a handle even when the name exists already; it is the last error that
            // tells the two cases apart. Exit code 1 means taken, 0 means free.
            HANDLE h = CreateMutexA(nullptr, TRUE, "BaseTestMutex");
            _exit(h && GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WEXITSTATUS(status);
    };
    EXPECT_EQ(childSees(), 1);
    // Closing the last handle removes the name, so the next child creates it anew and sees no
    // earlier owner.
    CloseHandle(first);
    EXPECT_EQ(childSees(), 0);
}

// With neither the runtime folder nor the data home usable, the instance lock goes to a
// folder of the user's own below the temporary folder, so a second copy is still noticed;
// one that someone else could enter is refused, and then the failure is said.
TEST(WinBase, InstanceLockFallsBackToAPrivateTemporaryFolder) {
    // The two XDG variables must be set when the test starts, as a std::string cannot be made from
    // null. TMPDIR may be unset, which is remembered as an empty string.
    const std::string saved[3] = {std::getenv("XDG_RUNTIME_DIR"), std::getenv("XDG_DATA_HOME"),
                                  std::getenv("TMPDIR") ? std::getenv("TMPDIR") : ""};
    const std::string cases = MakeTestFolder("lock-fallback");
    // A plain file stands where a folder is needed, so nothing can be created below it, whatever
    // rights the user has.
    ASSERT_TRUE(WriteTestFile(cases + "/file", "x"));
    setenv("XDG_RUNTIME_DIR", (cases + "/file").c_str(), 1);
    setenv("XDG_DATA_HOME", (cases + "/file/data").c_str(), 1);
    setenv("TMPDIR", (cases + "/tmp").c_str(), 1);
    mkdir((cases + "/tmp").c_str(), 0777);

    // The user id in the name keeps the folders of different users apart in a shared temporary
    // folder.
    const std::string own = cases + "/tmp/brindlewick-" + std::to_string(getuid());
    EXPECT_EQ(RuntimeFolder(), own);
    struct stat st;
    // lstat looks at the entry itself and would not follow a symbolic link to some other folder.
    ASSERT_EQ(lstat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    HANDLE first = CreateMutexA(nullptr, TRUE, "FallbackMutex");
    ASSERT_NE(first, nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        HANDLE h = CreateMutexA(nullptr, TRUE, "FallbackMutex");
        _exit(h && GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    CloseHandle(first);

    // Open to everyone: not ours to trust.
    ASSERT_EQ(chmod(own.c_str(), 0777), 0);
    testing::internal::CaptureStderr();
    // The name was free again after CloseHandle, so null here comes from the refused folder and
    // not from a mutex that exists.
    EXPECT_EQ(CreateMutexA(nullptr, TRUE, "FallbackMutex"), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("No folder for the instance lock"), std::string::npos) << said;
    EXPECT_NE(said.find("a second copy of the game will not be noticed"), std::string::npos) << said;

    setenv("XDG_RUNTIME_DIR", saved[0].c_str(), 1);
    setenv("XDG_DATA_HOME", saved[1].c_str(), 1);
    // An empty value would not be the same as none, so a TMPDIR that was unset is removed again.
    if (saved[2].empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", saved[2].c_str(), 1);
    EXPECT_EQ(RuntimeFolder(), TestHome() + "/runtime");
}

TEST(WinBase, ModulesAreBuiltInOrPlainFilesOfTheProgramFolder) {
    HMODULE version = LoadLibraryA("VERSION.DLL");
    ASSERT_NE(version, nullptr);
    auto size =
        reinterpret_cast<GetFileVersionInfoSizeAProc>(GetProcAddress(version, "GetFileVersionInfoSizeA"));
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(GetProcAddress(version, "NoSuchEntry"), nullptr);
    EXPECT_NE(GetProcAddress(LoadLibraryA("user32.dll"), "GetLastInputInfo"), nullptr);
    EXPECT_NE(GetProcAddress(LoadLibraryA("shell32.dll"), "SHGetFolderPathA"), nullptr);
    // A name with folders in it is refused, even if it might lead to a library.
    EXPECT_EQ(LoadLibraryA("../../lib/libc.so.6"), nullptr);
    EXPECT_EQ(LoadLibraryA("no-such-library.dll"), nullptr);
    FreeLibrary(version);
}

TEST(WinBase, ProductVersionOfTheProgramOnly) {
    char self[4096];
    ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof(self)), 0u);
    DWORD handle = 1;
    DWORD size = GetFileVersionInfoSizeA(self, &handle);
    ASSERT_GT(size, 0u);
    // The block is as large as the size call said. The text found below points into it, so it must
    // live until the comparison is done.
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(self, 0, size, block.data()));
    void* text = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\ProductVersion", &text, &length));
    EXPECT_STREQ(static_cast<char*>(text), "1.0.0");
    EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\Comments", &text, &length));
    // Size 0 is the answer for a file that is not this program.
    EXPECT_EQ(GetFileVersionInfoSizeA("/bin/sh", &handle), 0u);
}

TEST(WinBase, FakeClockWrapsLikeWindows) {
    // 16 ms before the 32-bit counter wraps: Sleep(40) uses those 16 and leaves 24, which is 0x18.
    // The unsigned difference is still 40.
    DWORD now = 0xFFFFFFF0u;
    SetTimeSourceForTesting([&] { return now; }, [&](DWORD ms) { now += ms; });
    DWORD start = timeGetTime();
    Sleep(40);
    EXPECT_EQ(timeGetTime(), 0x18u);
    EXPECT_EQ(timeGetTime() - start, 40u);
    // The two functions refer to the local variable now, so they must be gone before the test
    // returns.
    SetTimeSourceForTesting(nullptr, nullptr);
    EXPECT_NE(GetTickCount(), 0x18u);
}

TEST(WinBase, FoldersFollowXdg) {
    char path[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::string(path), TestHome() + "/data");
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::string(path), TestHome() + "/desktop");
    EXPECT_EQ(RuntimeFolder(), TestHome() + "/runtime");
}

TEST(CodePage, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    // Starts at 1, so the zero byte is left out of the round trip.
    for (int i = 1; i < 256; ++i)
        all += static_cast<char>(i);
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
    // 0x80 is the euro sign, three bytes in UTF-8, and 0xE9 is an accented e, two bytes.
    EXPECT_EQ(AnsiToUtf8("\x80\xE9"), "\xE2\x82\xAC\xC3\xA9");
    // Outside text is UTF-8 when it is well formed, else 8-bit already.
    EXPECT_EQ(ExternalToAnsi("-\xC3\xA4nder"), "-\xE4nder");
    // 0xE4 would open a three-byte sequence, but the n after it cannot continue one, so the text
    // is taken as 8-bit and left as it is.
    EXPECT_EQ(ExternalToAnsi("-\xE4nder"), "-\xE4nder");
    // Well-formed UTF-8 for one character the code page lacks: three bytes become a single
    // question mark.
    EXPECT_EQ(ExternalToAnsi("\xE6\x97\xA5"), "?");
    EXPECT_EQ(Utf8ToAnsi("a\xE6\x97\xA5z\xC3"), "a?z?"); // outside the code page, then cut short
}
