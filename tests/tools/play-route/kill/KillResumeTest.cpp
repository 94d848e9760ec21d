// The saves against a kill: the sample route's play-through killed at random moments (SIGKILL,
// so a kill may land inside a save) and resumed on the same home, each time from the last save
// and with exactly what it held, to the route's end; and a second start after the route's end.
#include "tests/support/RunTool.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BW_ROUTE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define BW_ROUTE_SANITIZED 1
#endif

constexpr int kKills = 20;
// Kills played side by side, each in a home of its own: a route player waits on its game more
// than it works.
constexpr int kAtOnce = 10;

const std::string kRoute = std::string(BW_SOURCE_DIR) + "/content/routes/sample.route";
const std::string kPlayRoute = std::string(BW_TOOLS_DIR) + "/play-route";

struct LogEntry {
    std::string chapter;
    std::string save; // the slot and the universe, as the log has them
};

std::vector<LogEntry> ReadLog(const std::string& path) {
    std::vector<LogEntry> entries;
    std::istringstream in(ReadTestFile(path));
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) entries.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return entries;
}

size_t IndexOf(const std::vector<LogEntry>& log, const std::string& chapter) {
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].chapter == chapter) return i;
    return log.size();
}

// The chapters whose start a report shows, in order, and the last step line it shows.
std::vector<std::string> ChaptersReached(const std::string& out, int* lastLine) {
    static const std::regex kStep(R"(line +(\d+) +\S+ +update +\d+ +\d+ ms  (.*))");
    std::vector<std::string> chapters;
    std::istringstream in(out);
    std::string line;
    std::smatch match;
    *lastLine = 0;
    // The last line may be cut by the kill: only whole lines count.
    while (std::getline(in, line) && !in.eof()) {
        if (!std::regex_match(line, match, kStep)) continue;
        *lastLine = std::stoi(match[1]);
        const std::string text = match[2];
        if (text.rfind("chapter ", 0) == 0) {
            std::istringstream words(text.substr(8));
            std::string name;
            words >> name;
            chapters.push_back(name);
        }
    }
    return chapters;
}

std::string FindProfiles(const std::string& home) {
    std::error_code error;
    std::filesystem::recursive_directory_iterator it(home + "/data", error), end;
    for (; !error && it != end; it.increment(error))
        if (it->path().filename() == "profiles.xml") return it->path().string();
    return "";
}

bool Exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// When a kill comes: once the run has played that many steps, and then that many milliseconds
// more, so that it lands anywhere in the game's work, a save's included. Counted in steps, the
// moments spread over the whole play-through however slowly the runs side by side go.
struct Kill {
    size_t steps = 0;
    unsigned delayMs = 0;
    std::string home;
    std::string killedOut;
    bool profilesParse = true;
    std::string profilesReport;
    RunResult resumed;
};

size_t StepsReported(const std::string& out) {
    size_t steps = 0;
    for (size_t at = out.find("\nline "); at != std::string::npos; at = out.find("\nline ", at + 1))
        ++steps;
    return steps + (out.rfind("line ", 0) == 0 ? 1 : 0);
}

// Plays the route on the home and SIGKILLs the route player, with its game, at the moment.
std::string PlayAndKill(const std::string& home, size_t steps, unsigned delayMs) {
    const std::string outPath = home + "-killed.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that the kill reaches the game too.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<std::string> args = {kPlayRoute, kRoute, "--home", home};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, kPlayRoute.c_str(), &actions, &attributes, argv.data(), environ) == 0) {
        int status = 0;
        bool ended = false;
        while (!ended && StepsReported(ReadTestFile(outPath)) < steps) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ended = waitpid(pid, &status, WNOHANG) == pid;
        }
        if (!ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return ReadTestFile(outPath);
}

void PlayKill(Kill* kill) {
    kill->killedOut = PlayAndKill(kill->home, kill->steps, kill->delayMs);
    const std::string profiles = FindProfiles(kill->home);
    if (!profiles.empty()) {
        const RunResult read = RunTool(std::string(BW_TOOLS_DIR) + "/game-data", {"--profiles", profiles});
        kill->profilesParse = read.status == 0 && read.err.empty();
        kill->profilesReport = read.out + read.err;
    }
    kill->resumed = RunTool(kPlayRoute, {kRoute, "--home", kill->home, "--resume", kill->home + "-log"});
}

} // namespace

TEST(KillAndResume, EveryKillResumesAtTheLastSaveAndTheRouteStillReachesItsEnd) {
#ifdef BW_ROUTE_SANITIZED
    GTEST_SKIP() << "played by the normal build";
#endif
    // The clean run: its chapter starts as the saves held them, and its length.
    const std::string folder = MakeTestFolder("kill-and-resume");
    const std::string cleanHome = folder + "/clean";
    const std::string log = folder + "/chapters.log";
    const auto started = std::chrono::steady_clock::now();
    const RunResult clean = RunTool(kPlayRoute, {kRoute, "--home", cleanHome, "--log", log});
    const auto length =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    ASSERT_EQ(clean.status, 0) << clean.out << clean.err;
    const std::vector<LogEntry> entries = ReadLog(log);
    int lastLine = 0;
    // Each chapter's start, then the save the game made as it ended.
    ASSERT_EQ(ChaptersReached(clean.out, &lastLine).size() + 1, entries.size()) << ReadTestFile(log);
    EXPECT_EQ(entries.back().chapter, "(end)");

    // After the route's end, a second start goes to the main menu: the player is known.
    const std::string again = folder + "/second-start.route";
    ASSERT_TRUE(WriteTestFile(again, "chapter second-start\nwait screen logo\nclick at 640 360\n"
                                     "wait screen splash\nclick at 640 360\nwait screen splash2\n"
                                     "click at 640 360\nwait screen main-menu\n"));
    const RunResult second = RunTool(kPlayRoute, {again, "--home", cleanHome});
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    // The profile holds the player and the game where the route left it; once the route
    // plays the ending, the game is beaten, with its best time.
    const RunResult profile =
        RunTool(std::string(BW_TOOLS_DIR) + "/game-data", {"--profiles", FindProfiles(cleanHome)});
    EXPECT_EQ(profile.status, 0) << profile.out << profile.err;
    EXPECT_NE(profile.out.find("<profiles selected=\"0\""), std::string::npos) << profile.out;
    EXPECT_NE(profile.out.find("<profile name=\"Pat\">"), std::string::npos) << profile.out;
    const std::string route = ReadTestFile(kRoute);
    std::smatch match;
    std::string lastScene;
    const std::regex waitScene(R"(\n(?:wait scene|chapter \S+) (\S+)(?=\n))");
    for (std::sregex_iterator it(route.begin(), route.end(), waitScene), end; it != end; ++it)
        lastScene = (*it)[1];
    EXPECT_NE(profile.out.find("<universe scene=\"" + lastScene + "\""), std::string::npos)
        << lastScene << "\n"
        << profile.out;
    const size_t lastWait = route.rfind("\nwait screen ");
    if (lastWait != std::string::npos && route.compare(lastWait, 21, "\nwait screen credits\n") == 0) {
        EXPECT_EQ(profile.out.find("<state beat=\"1\""), profile.out.find("<state ")) << profile.out;
        // Pat's own state, the first: the empty slots after it keep a best time of 0.
        const size_t state = profile.out.find("<state ");
        const std::string patState = profile.out.substr(state, profile.out.find('>', state) - state);
        EXPECT_EQ(patState.find(" best-time=\"0\""), std::string::npos) << patState;
        EXPECT_NE(patState.find(" best-time=\""), std::string::npos) << patState;
    }

    // The kills, seeded: the seed to play them again is in the output.
    unsigned seed = std::random_device()();
    if (const char* given = std::getenv("BRINDLEWICK_KILL_SEED"))
        seed = static_cast<unsigned>(std::atoll(given));
    std::cout << "kill seed " << seed << " (BRINDLEWICK_KILL_SEED), clean run " << length.count() << " ms\n";
    std::mt19937 random(seed);
    const size_t steps = StepsReported(clean.out);
    std::uniform_int_distribution<size_t> step(0, steps - 1);
    // Within a step's mean real time.
    std::uniform_int_distribution<unsigned> delay(0, static_cast<unsigned>(length.count() / steps));
    std::vector<Kill> kills(kKills);
    for (int i = 0; i < kKills; ++i) {
        kills[i].steps = step(random);
        kills[i].delayMs = delay(random);
        kills[i].home = folder + "/kill-" + std::to_string(i);
        std::filesystem::copy_file(log, kills[i].home + "-log");
    }
    for (int from = 0; from < kKills; from += kAtOnce) {
        std::vector<std::thread> threads;
        for (int i = from; i < std::min(kKills, from + kAtOnce); ++i)
            threads.emplace_back(PlayKill, &kills[i]);
        for (std::thread& thread : threads)
            thread.join();
    }

    for (const Kill& kill : kills) {
        const std::string what = "the kill after " + std::to_string(kill.steps) + " steps and " +
                                 std::to_string(kill.delayMs) + " ms";
        const size_t said = kill.resumed.out.find("play-route: ");
        std::cout << what << ": "
                  << (said == std::string::npos
                          ? std::string("?\n")
                          : kill.resumed.out.substr(said + 12,
                                                    kill.resumed.out.find('\n', said) - said - 11));
        EXPECT_TRUE(kill.profilesParse) << what << ": " << kill.profilesReport;
        EXPECT_FALSE(Exists(FindProfiles(kill.home) + ".bad")) << what;
        const RunResult& resumed = kill.resumed;
        EXPECT_EQ(resumed.status, 0) << what << "\n" << kill.killedOut << resumed.out << resumed.err;
        EXPECT_NE(resumed.out.find("route played to its end"), std::string::npos) << what << "\n"
                                                                                  << resumed.out;
        // The save the game resumed from: the one of the last chapter the killed run started,
        // or of one it was about to start (a save is a scene's construction, which its
        // chapter's start follows).
        std::vector<std::string> reached = ChaptersReached(kill.killedOut, &lastLine);
        const size_t last = reached.empty() ? 0 : IndexOf(entries, reached.back());
        const size_t next = last + 1;
        static const std::regex kResumed(R"(resumed at chapter (\S+) \(line \d+\))");
        if (!std::regex_search(resumed.out, match, kResumed)) {
            // Nothing was saved: the kill came before the first save.
            EXPECT_NE(resumed.out.find("holds no saved game"), std::string::npos) << what << "\n"
                                                                                  << resumed.out;
            EXPECT_TRUE(reached.empty() || entries[last].save.rfind("-1\t", 0) == 0)
                << what << ": the save of chapter " << reached.back() << " was lost\n"
                << kill.killedOut;
            continue;
        }
        const size_t at = IndexOf(entries, match[1]);
        ASSERT_LT(at, entries.size()) << what << "\n" << resumed.out;
        bool fromTheLastSave = false;
        for (size_t d = reached.empty() ? 0 : last; d <= std::min(next, entries.size() - 1); ++d)
            fromTheLastSave = fromTheLastSave || entries[d].save == entries[at].save;
        EXPECT_TRUE(fromTheLastSave) << what << ": resumed at chapter " << match[1]
                                     << ", but the killed run had "
                                     << (reached.empty() ? "started no chapter" : "started " + reached.back())
                                     << "\n"
                                     << kill.killedOut;
    }
}
