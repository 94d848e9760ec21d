// The saves against a kill: the sample route's play-through killed at random moments (SIGKILL,
// so a kill may land inside a save) and resumed on the same home, each time from the last save
// and with exactly what it held, to the route's end; and a second start after the route's end.
// A resume starts once every process of the killed run has ended: a killed game takes a moment
// to end, and holds the home's single-instance lock until it has, so half of the kills hold it
// a moment longer still.
#include "tests/support/RunTool.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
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
// Kills played side by side, each in a home of its own, each taking the next one left as it ends.
constexpr int kAtOnce = 10;

const std::string kRoute = std::string(BW_SOURCE_DIR) + "/content/routes/sample.route";
const std::string kPlayRoute = std::string(BW_TOOLS_DIR) + "/play-route";

// The sample route with more options. Its waits are bounded by their updates, not by real
// seconds, which a busy machine stretches.
std::vector<std::string> RouteArgs(const std::vector<std::string>& more) {
    std::vector<std::string> args = {kRoute, "--wait-seconds", "0"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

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

// The steps of a route: its lines that are neither empty nor comments.
size_t CountSteps(const std::string& routeText) {
    size_t steps = 0;
    std::istringstream in(routeText);
    for (std::string line; std::getline(in, line);) {
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] != '#') ++steps;
    }
    return steps;
}

// When a kill comes: once the run has played that many steps, and then that share of a step's
// mean real time (as the run has played them so far) more, so that it lands anywhere in the
// game's work, a save's included. Counted in steps, the moments spread over the whole
// play-through however slowly the runs side by side go.
struct Kill {
    size_t steps = 0;
    double delayShare = 0;
    bool lockHeldLonger = false;
    unsigned delayMs = 0; // the delay it came to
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

// A process that joins the killed run's group, takes the game's single-instance lock as soon as
// the game lets it go and keeps it a moment, as a game that takes longer to end would: returns
// once it holds the lock.
void HoldTheLockAMomentLonger(pid_t group, const std::string& home) {
    const std::string lock = home + "/runtime/BrindlewickMutex.lock";
    int taken[2];
    if (pipe2(taken, O_CLOEXEC) != 0) return;
    const pid_t holder = fork();
    if (holder == 0) {
        // Only what is safe in the child of a process with threads.
        const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (setpgid(0, group) != 0 || fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
        const char byte = 1;
        if (write(taken[1], &byte, 1) != 1) _exit(1);
        const timespec moment{2, 0};
        nanosleep(&moment, nullptr);
        _exit(0);
    }
    close(taken[1]);
    char byte = 0;
    if (holder > 0 && read(taken[0], &byte, 1) != 1) ADD_FAILURE() << "no process held the lock " << lock;
    close(taken[0]);
}

// Plays the route on the kill's home and SIGKILLs the route player, with its game, at the
// kill's moment; returns once every process of theirs has ended.
void PlayAndKill(Kill* killed) {
    const std::string& home = killed->home;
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
    std::vector<std::string> args = RouteArgs({"--home", home});
    args.insert(args.begin(), kPlayRoute);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const auto started = std::chrono::steady_clock::now();
    if (posix_spawn(&pid, kPlayRoute.c_str(), &actions, &attributes, argv.data(), environ) == 0) {
        int status = 0;
        bool ended = false;
        while (!ended && StepsReported(ReadTestFile(outPath)) < killed->steps) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ended = waitpid(pid, &status, WNOHANG) == pid;
        }
        if (!ended) {
            const std::chrono::duration<double, std::milli> played =
                std::chrono::steady_clock::now() - started;
            killed->delayMs = static_cast<unsigned>(killed->delayShare * played.count() /
                                                    static_cast<double>(killed->steps + 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(killed->delayMs));
            kill(-pid, SIGKILL);
            if (killed->lockHeldLonger) HoldTheLockAMomentLonger(pid, home);
            // The game was handed to this process as its route player died, and may still be
            // ending after it: the group's id stays taken until its last process is reaped.
            while (waitpid(-pid, &status, 0) > 0 || errno == EINTR) {
            }
        }
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    killed->killedOut = ReadTestFile(outPath);
}

// The kill, then the resume from the chapter log of the clean run, once that is there.
void PlayKill(Kill* kill, const std::string& log, std::shared_future<bool>& logged) {
    PlayAndKill(kill);
    const std::string profiles = FindProfiles(kill->home);
    if (!profiles.empty()) {
        const RunResult read = RunTool(std::string(BW_TOOLS_DIR) + "/game-data", {"--profiles", profiles});
        kill->profilesParse = read.status == 0 && read.err.empty();
        kill->profilesReport = read.out + read.err;
    }
    if (!logged.get()) return;
    std::error_code error;
    std::filesystem::copy_file(log, kill->home + "-log", error);
    kill->resumed = RunTool(kPlayRoute, RouteArgs({"--home", kill->home, "--resume", kill->home + "-log"}));
}

} // namespace

TEST(KillAndResume, EveryKillResumesAtTheLastSaveAndTheRouteStillReachesItsEnd) {
#ifdef BW_ROUTE_SANITIZED
    GTEST_SKIP() << "played by the normal build";
#endif
    const std::string folder = MakeTestFolder("kill-and-resume");
    const std::string cleanHome = folder + "/clean";
    const std::string log = folder + "/chapters.log";
    const std::string route = ReadTestFile(kRoute);
    const size_t steps = CountSteps(route);
    ASSERT_GT(steps, 0u);

    // The kills, seeded: the seed to play them again is in the output.
    unsigned seed = std::random_device()();
    if (const char* given = std::getenv("BRINDLEWICK_KILL_SEED"))
        seed = static_cast<unsigned>(std::atoll(given));
    std::cout << "kill seed " << seed << " (BRINDLEWICK_KILL_SEED)" << std::endl;
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> step(0, steps - 1);
    std::uniform_real_distribution<double> share(0, 1);
    std::vector<Kill> kills(kKills);
    for (int i = 0; i < kKills; ++i) {
        kills[i].steps = step(random);
        kills[i].delayShare = share(random);
        kills[i].lockHeldLonger = i % 2 == 1;
        kills[i].home = folder + "/kill-" + std::to_string(i);
    }
    // A killed game's processes are handed to this one, which waits for them before a resume.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

    // The clean run, beside the kills: its chapter starts as the saves held them, which the
    // resumes go on from; then, after the route's end, a second start on its home goes to the
    // main menu: the player is known.
    const std::string again = folder + "/second-start.route";
    ASSERT_TRUE(WriteTestFile(again, "chapter second-start\nwait screen logo\nclick at 640 360\n"
                                     "wait screen splash\nclick at 640 360\nwait screen splash2\n"
                                     "click at 640 360\nwait screen main-menu\n"));
    std::promise<bool> logged;
    const std::shared_future<bool> cleanLogged = logged.get_future().share();
    RunResult clean, second;
    std::chrono::milliseconds length{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        const auto started = std::chrono::steady_clock::now();
        clean = RunTool(kPlayRoute, RouteArgs({"--home", cleanHome, "--log", log}));
        length =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        logged.set_value(clean.status == 0);
        if (clean.status == 0)
            second = RunTool(kPlayRoute, {again, "--wait-seconds", "0", "--home", cleanHome});
    });
    std::atomic<int> nextKill{0};
    for (int t = 0; t < kAtOnce; ++t)
        threads.emplace_back([&, logged = cleanLogged]() mutable {
            for (int i = nextKill++; i < kKills; i = nextKill++)
                PlayKill(&kills[i], log, logged);
        });
    for (std::thread& thread : threads)
        thread.join();

    std::cout << "clean run " << length.count() << " ms\n";
    ASSERT_EQ(clean.status, 0) << clean.out << clean.err;
    const std::vector<LogEntry> entries = ReadLog(log);
    int lastLine = 0;
    // Each chapter's start, then the save the game made as it ended.
    ASSERT_EQ(ChaptersReached(clean.out, &lastLine).size() + 1, entries.size()) << ReadTestFile(log);
    EXPECT_EQ(entries.back().chapter, "(end)");
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    // The profile holds the player and the game where the route left it; once the route
    // plays the ending, the game is beaten, with its best time.
    const RunResult profile =
        RunTool(std::string(BW_TOOLS_DIR) + "/game-data", {"--profiles", FindProfiles(cleanHome)});
    EXPECT_EQ(profile.status, 0) << profile.out << profile.err;
    EXPECT_NE(profile.out.find("<profiles selected=\"0\""), std::string::npos) << profile.out;
    EXPECT_NE(profile.out.find("<profile name=\"Pat\">"), std::string::npos) << profile.out;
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

    for (const Kill& kill : kills) {
        const std::string what = "the kill after " + std::to_string(kill.steps) + " steps and " +
                                 std::to_string(kill.delayMs) + " ms" +
                                 (kill.lockHeldLonger ? ", its lock held a moment longer" : "");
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
