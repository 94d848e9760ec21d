/*
 * Checks the debug log by its effects on a real file: a test opens the log, writes lines and
 * compares the bytes on disk or the file's existence. The log's clock is replaced by a fixed one,
 * so stamps can be compared as plain text. The open log, the clock and the constants table are
 * global, so the fixture puts them back between tests. Besides plain runs, the tests cover refused
 * names, failing and shortened writes, and two threads writing at once.
 */
#include "engine/DebugLog.h"

#include "engine/Constants.h"
#include "platform/win32/WinBase.h"
#include "platform/win32/WinFolders.h"
#include "platform/win32/WinReg.h"
#include "tests/support/TestEnv.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

// 14 March 2025, 09:05:07 local time.
std::tm FixedClock() {
    // tm counts years from 1900 and months from 0, so 125 and 2 stand for 2025 and March, stamped
    // as 03/14/25.
    std::tm when{};
    when.tm_year = 125;
    when.tm_mon = 2;
    when.tm_mday = 14;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 7;
    return when;
}

class DebugLogTest : public testing::Test {
protected:
    void SetUp() override {
        SetDebugLogClock(FixedClock);
        // The log appends, so a file left by an earlier run would end up in the comparisons.
        // Removing an absent file is no error.
        std::filesystem::remove(LogPath());
    }
    void TearDown() override {
        // Closes the log even when a failed ASSERT left the test early with it still open.
        CloseDebugLog();
        SetDebugLogClock(nullptr);
        gIntConstants.erase("logging");
    }
    static std::string LogPath() { return DesktopFolder() + "/Kettle.log"; }

    // One run of the game as far as the log sees it.
    static void Run(const std::string& version) {
        // The log is opened even when it is not wanted; the flag alone decides whether the writes
        // below reach a file. The last argument of WriteDebugLog asks for the time stamp.
        OpenDebugLog(DebugLogWanted(), "Kettle");
        WriteDebugLog("Started Kettle, version " + version, true);
        WriteDebugLog("Stopped Game", true);
        WriteDebugLog("", false);
        CloseDebugLog();
    }
};

TEST_F(DebugLogTest, OnlyALoggingConstantAboveZeroMakesAFile) {
    const std::optional<int> cases[] = {std::nullopt, 0, -3, 1, 7};
    for (const auto& logging : cases) {
        SCOPED_TRACE(logging ? std::to_string(*logging) : "absent");
        // The file of the case before would otherwise still be there and hide a log that wrongly
        // stayed off.
        std::filesystem::remove(LogPath());
        gIntConstants.erase("logging");
        if (logging) gIntConstants["logging"] = *logging;
        const bool on = logging && *logging > 0;
        EXPECT_EQ(DebugLogWanted(), on);
        Run("1.0");
        EXPECT_EQ(std::filesystem::exists(LogPath()), on);
    }
}

TEST_F(DebugLogTest, RunsAppendStampedLinesWithCrLf) {
    // The earlier content must survive both runs, which shows that opening the log does not
    // truncate the file.
    ASSERT_TRUE(WriteTestFile(LogPath(), "older\r\n"));
    gIntConstants["logging"] = 1;
    Run("1.0");
    Run("1.1");
    EXPECT_EQ(ReadTestFile(LogPath()), "older\r\n"
                                       "[03/14/25 09:05:07] Started Kettle, version 1.0\r\n"
                                       "[03/14/25 09:05:07] Stopped Game\r\n"
                                       "\r\n"
                                       "[03/14/25 09:05:07] Started Kettle, version 1.1\r\n"
                                       "[03/14/25 09:05:07] Stopped Game\r\n"
                                       "\r\n");
}

// What the settings store said (here: damaged files), before the log opened or while it is
// open, follows the run's first line.
TEST_F(DebugLogTest, SettingsReportsFollowTheFirstLine) {
    // Opening the key makes the store read the damaged file and report it. A failed ASSERT in here
    // leaves the lambda, not the test.
    auto damaged = [](const std::string& key) {
        ASSERT_TRUE(WriteTestFile(ConfigHomeFolder() + "/TestCo/" + key + "/settings.reg", "damaged"));
        HKEY handle = nullptr;
        ASSERT_EQ(
            RegOpenKeyExA(HKEY_CURRENT_USER, ("SOFTWARE\\TestCo\\" + key).c_str(), 0, KEY_READ, &handle),
            ERROR_SUCCESS);
        RegCloseKey(handle);
    };
    testing::internal::CaptureStderr();
    // No log is open yet, so this report has to be kept until the first line has been written.
    damaged("LogEarly");
    gIntConstants["logging"] = 1;
    OpenDebugLog(DebugLogWanted(), "Kettle");
    WriteDebugLog("Started Kettle, version 1.0", true);
    damaged("LogLate");
    WriteDebugLog("Stopped Game", true);
    CloseDebugLog();
    testing::internal::GetCapturedStderr();

    const std::string log = ReadTestFile(LogPath());
    auto report = [](const std::string& key) {
        return "[03/14/25 09:05:07] Settings file " + ConfigHomeFolder() + "/TestCo/" + key +
               "/settings.reg is damaged; it reads as empty and is written anew.\r\n";
    };
    EXPECT_EQ(log.find("[03/14/25 09:05:07] Started Kettle, version 1.0\r\n"), 0u) << log;
    const size_t early = log.find(report("LogEarly"));
    const size_t late = log.find(report("LogLate"));
    ASSERT_NE(early, std::string::npos) << log;
    ASSERT_NE(late, std::string::npos) << log;
    EXPECT_LT(early, late);
    // Comparing the whole rest of the file shows that the late report came before the stop line
    // and that nothing follows it.
    EXPECT_EQ(log.substr(late + report("LogLate").size()), "[03/14/25 09:05:07] Stopped Game\r\n");
}

TEST_F(DebugLogTest, PathIsOnTheDesktopAndClosingStopsWrites) {
    OpenDebugLog(true, "Kettle");
    EXPECT_EQ(GetDebugLogPath(), LogPath());
    CloseDebugLog();
    EXPECT_EQ(GetDebugLogPath(), "");
    WriteDebugLog("after close", false);
    // Opening alone must not create the file either, as nothing was written before the close.
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(DebugLogTest, ProductNameThatIsNoPlainFileNameKeepsTheLogOff) {
    // The explicit length 3 keeps the zero byte inside the name; without it the string would end
    // after "a".
    const std::string names[] = {"", ".", "..", "../Kettle", "a/b", "a\\b", std::string("a\0b", 3)};
    // "../Kettle" would put its file here, one level above the desktop.
    const std::string outside = std::filesystem::path(DesktopFolder()).parent_path().string();
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        OpenDebugLog(true, name);
        EXPECT_EQ(GetDebugLogPath(), "");
        WriteDebugLog("line", false);
    }
    EXPECT_FALSE(std::filesystem::exists(outside + "/Kettle.log"));
    EXPECT_FALSE(std::filesystem::exists(DesktopFolder() + "/.log"));
}

TEST_F(DebugLogTest, AnUnwritableFileIsIgnored) {
    std::filesystem::create_directories(LogPath()); // a folder where the file would be
    OpenDebugLog(true, "Kettle");
    WriteDebugLog("lost", true);
    EXPECT_TRUE(std::filesystem::is_directory(LogPath()));
    // The log stays open across the failure, so the next write must succeed as soon as the folder
    // is out of the way.
    std::filesystem::remove(LogPath());
    WriteDebugLog("kept", false);
    EXPECT_EQ(ReadTestFile(LogPath()), "kept\r\n");
}

// A file size limit cuts the write short, as a full disk would.
TEST_F(DebugLogTest, ALineCutShortIsTakenBack) {
    OpenDebugLog(true, "Kettle");
    WriteDebugLog("first", false);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // "first" and its line end take 7 bytes, so 13 of the next line's 102 bytes still fit.
    // Lowering the soft limit alone allows it to be raised again afterwards.
    small.rlim_cur = 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    WriteDebugLog(std::string(100, 'x'), false);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    WriteDebugLog("next", false);
    EXPECT_EQ(ReadTestFile(LogPath()), "first\r\nnext\r\n");
}

TEST_F(DebugLogTest, LinesFromTwoThreadsStayWhole) {
    OpenDebugLog(true, "Kettle");
    const int kLines = 40;
    auto writer = [](char tag) {
        for (int i = 0; i < kLines; ++i)
            WriteDebugLog(std::string(300, tag), false);
    };
    std::thread loading(writer, 'L');
    writer('M');
    loading.join();
    const std::string log = ReadTestFile(LogPath());
    // A line is 300 letters plus CR and LF, 302 bytes; two writers of 40 lines make 24160.
    ASSERT_EQ(log.size(), 2u * kLines * 302);
    for (size_t at = 0; at < log.size(); at += 302) {
        // The threads may interleave in whatever order, so the first letter of a line tells which
        // writer the rest must match.
        const char tag = log[at];
        EXPECT_EQ(log.substr(at, 302), std::string(300, tag) + "\r\n") << "at " << at;
    }
}

} // namespace
