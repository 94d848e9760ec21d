// The real program, started headless in private folders.

#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "tests/support/TestEnv.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const std::string kProgram = std::string(BW_GAME_DIR) + "/brindlewick";

struct Process {
    pid_t mPid = -1;
    std::string mErrorFile;
    long long mSpawnUs = 0; // the monotonic clock just before the program was started
};

long long MonotonicUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Starts the program with its own XDG folders below home and standard error in a file.
Process Start(const std::string& home, const std::vector<std::string>& args,
              const std::vector<std::string>& extraEnv, const std::string& program = kProgram) {
    for (const char* d : {"config", "data", "runtime", "work"})
        std::filesystem::create_directories(home + "/" + d);
    std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    std::vector<std::string> env = {"HOME=" + home,
                                    "XDG_CONFIG_HOME=" + home + "/config",
                                    "XDG_DATA_HOME=" + home + "/data",
                                    "XDG_RUNTIME_DIR=" + home + "/runtime",
                                    "SDL_VIDEODRIVER=offscreen",
                                    "SDL_AUDIODRIVER=dummy",
                                    "SDL_RENDER_DRIVER=software",
                                    "SDL_FRAMEBUFFER_ACCELERATION=0",
                                    "BRINDLEWICK_DEBUG_OUTPUT=1",
                                    "PATH=/usr/bin:/bin"};
    // An extra setting replaces the default of the same name.
    for (const std::string& extra : extraEnv) {
        const std::string name = extra.substr(0, extra.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp, argv;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    Process run;
    run.mErrorFile =
        home + "/stderr-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, run.mErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    run.mSpawnUs = MonotonicUs();
    EXPECT_EQ(posix_spawn(&run.mPid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// The exit code, or -1 when the program had to be killed after the timeout.
int Wait(const Process& run, int seconds = 30) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(run.mPid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(run.mPid, SIGKILL);
            waitpid(run.mPid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

template <typename Condition> bool WaitFor(Condition condition, int seconds = 30) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string Settings(const std::string& home) {
    return ReadTestFile(home + "/config/Velmor/Brindlewick/settings.reg");
}

} // namespace

TEST(Program, RunsHeadlessAndWritesItsSettingsWhenTheWindowCloses) {
    std::string home = MakeTestFolder("program-run");
    Process run = Start(home, {}, {"BRINDLEWICK_CLOSE_AFTER_MS=600"});
    EXPECT_EQ(Wait(run), 0) << ReadTestFile(run.mErrorFile);
    std::string settings = Settings(home);
    EXPECT_NE(settings.find("dword InProgress 0\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("dword MusicVolume 40\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("dword SfxVolume 85\n"), std::string::npos) << settings;
    std::string err = ReadTestFile(run.mErrorFile);
    EXPECT_NE(err.find("Update Count  = "), std::string::npos) << err;
}

TEST(Program, RunsSilentlyWithoutAnAudioDevice) {
    std::string home = MakeTestFolder("program-no-audio");
    Process run = Start(home, {}, {"BRINDLEWICK_CLOSE_AFTER_MS=600", "SDL_AUDIODRIVER=no-such-driver"});
    EXPECT_EQ(Wait(run), 0) << ReadTestFile(run.mErrorFile);
    EXPECT_NE(ReadTestFile(run.mErrorFile).find("playing silently"), std::string::npos)
        << ReadTestFile(run.mErrorFile);
    EXPECT_NE(Settings(home).find("dword InProgress 0\n"), std::string::npos) << Settings(home);
}

TEST(Program, SecondInstanceRefusesToStartAndBringsTheFirstForward) {
    std::string home = MakeTestFolder("program-twice");
    Process first = Start(home, {}, {});
    // The first holds the instance lock once it is past its single-instance check.
    std::string lock = home + "/runtime/BrindlewickMutex.lock";
    ASSERT_TRUE(WaitFor([&] {
        int fd = open(lock.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return false;
        bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
        close(fd);
        return held;
    })) << ReadTestFile(first.mErrorFile);

    Process second = Start(home, {}, {});
    EXPECT_EQ(Wait(second), 0);
    EXPECT_TRUE(WaitFor([&] {
        return ReadTestFile(first.mErrorFile).find("Another instance asked for the window") !=
               std::string::npos;
    })) << ReadTestFile(first.mErrorFile);

    kill(first.mPid, SIGTERM); // the session ends: a clean shut-down
    EXPECT_EQ(Wait(first), 0);
    EXPECT_NE(Settings(home).find("dword InProgress 0\n"), std::string::npos) << Settings(home);
}

TEST(Program, ScreenSaverByItsExtensionAnswersTheOptionsRequest) {
    std::string home = MakeTestFolder("program-saver");
    std::filesystem::create_directories(home + "/work");
    std::string saver = home + "/work/brindlewick.SCR";
    std::filesystem::copy_file(kProgram, saver);
    Process run = Start(home, {"/c"}, {}, saver);
    EXPECT_EQ(Wait(run), 0);
    EXPECT_NE(
        ReadTestFile(run.mErrorFile).find("No Options: This screen saver has no options that you can set."),
        std::string::npos)
        << ReadTestFile(run.mErrorFile);
    EXPECT_EQ(Settings(home), ""); // a screen saver writes no settings
}

TEST(Program, UnknownSwitchFailsWithItsMessage) {
    std::string home = MakeTestFolder("program-bad-switch");
    Process run = Start(home, {"-bogus"}, {});
    EXPECT_EQ(Wait(run), 1);
    EXPECT_NE(ReadTestFile(run.mErrorFile).find("FATAL ERROR: Invalid command line parameter: -bogus"),
              std::string::npos);
}

// What a smoke run of the start-up road said: each screen's first frame in order, the title's
// time, the loading bar's count once loading was done, the longest pass of the main loop while
// loading, whether a name was asked for, and the main menu's first frame.
struct RoadRun {
    unsigned mTitleMs = 0; // after the application began
    int mTitleUpdate = 0;
    int mFromSpawnMs = 0; // after the spawn call
    int mDone = 0;
    int mTotal = 0;
    int mPresents = 0; // the device's, up to the title's first frame
    int mRefreshHz = 0;
    long long mLongestLoadingPassUs = 0;
    int mLoadingPasses = 0;
    bool mNameEntry = false;
    unsigned mMainMenuMs = 0; // after the application began
    int mMainMenuFromSpawnMs = 0;
};

// "smoke: <screen> drawn %u ms after start, update %d, monotonic %lld us" at or after at.
void ParseDrawn(const std::string& err, const char* screen, size_t* at, unsigned* ms, int* update,
                long long* monotonicUs) {
    const std::string line = std::string("smoke: ") + screen + " drawn ";
    *at = err.find(line, *at);
    ASSERT_NE(*at, std::string::npos) << screen << "\n" << err;
    ASSERT_EQ(std::sscanf(err.c_str() + *at + line.size(), "%u ms after start, update %d, monotonic %lld us",
                          ms, update, monotonicUs),
              3)
        << err.substr(*at, 120);
}

// Runs the road to the main menu, each screen clicked away once drawn and a name typed when
// one is asked for; the frames go to the folder unless it is empty. The program must end
// cleanly.
void RunRoad(const std::string& home, const std::string& shots, RoadRun& road) {
    Process run = Start(home, {}, {"BRINDLEWICK_SMOKE_TEST=" + shots, "BRINDLEWICK_SMOKE_UPDATES=3000"});
    ASSERT_EQ(Wait(run, 90), 0) << ReadTestFile(run.mErrorFile);
    const std::string err = ReadTestFile(run.mErrorFile);
    size_t at = 0;
    unsigned ms = 0;
    int update = 0;
    long long us = 0;
    for (const char* screen : {"logo", "splash", "splash2"})
        ASSERT_NO_FATAL_FAILURE(ParseDrawn(err, screen, &at, &ms, &update, &us));
    long long titleUs = 0;
    ASSERT_NO_FATAL_FAILURE(ParseDrawn(err, "title", &at, &road.mTitleMs, &road.mTitleUpdate, &titleUs));
    road.mFromSpawnMs = static_cast<int>((titleUs - run.mSpawnUs) / 1000);
    const size_t presents = err.find("smoke: title after ");
    ASSERT_NE(presents, std::string::npos) << err;
    ASSERT_EQ(std::sscanf(err.c_str() + presents, "smoke: title after %d presents at %d Hz", &road.mPresents,
                          &road.mRefreshHz),
              2);
    const size_t loading = err.find("smoke: loading ");
    ASSERT_NE(loading, std::string::npos) << err;
    ASSERT_EQ(std::sscanf(err.c_str() + loading, "smoke: loading %d of %d", &road.mDone, &road.mTotal), 2);
    const size_t pass = err.find("smoke: longest pass while loading ");
    ASSERT_NE(pass, std::string::npos) << err;
    ASSERT_EQ(std::sscanf(err.c_str() + pass, "smoke: longest pass while loading %lld us of %d",
                          &road.mLongestLoadingPassUs, &road.mLoadingPasses),
              2);
    road.mNameEntry = err.find("smoke: name entry") != std::string::npos;
    long long menuUs = 0;
    ASSERT_NO_FATAL_FAILURE(ParseDrawn(err, "main menu", &at, &road.mMainMenuMs, &update, &menuUs));
    road.mMainMenuFromSpawnMs = static_cast<int>((menuUs - run.mSpawnUs) / 1000);
    EXPECT_NE(Settings(home).find("dword InProgress 0\n"), std::string::npos) << Settings(home);
}

std::string Profiles(const std::string& home) {
    return ReadTestFile(home + "/data/Velmor/Brindlewick/profiles.xml");
}

// Profiles for a home whose settings are fresh: the settings then say which data version the
// folder holds, or the data folder would be reset at the start.
void PutProfiles(const std::string& home, const std::string& profiles) {
    ASSERT_TRUE(WriteTestFile(home + "/data/Velmor/Brindlewick/profiles.xml", profiles));
    ASSERT_TRUE(
        WriteTestFile(home + "/config/Velmor/Brindlewick/settings.reg", "BWREG 1\ndword DataVersion 1\n"));
}

// How many pixels of two frames of one size differ.
int Differing(const ImageData& a, const ImageData& b) {
    const int count = a.Width() * a.Height();
    int differing = 0;
    for (int i = 0; i < count; ++i)
        differing += a.Bits()[i] != b.Bits()[i];
    return differing;
}

// The whole start-up road on the sample content, each screen clicked away once drawn: logo,
// both splashes, the title screen, which once loading is done asks a first player for a name,
// typed as keys, and then the main menu; a clean exit after, which saves the new profile. A
// second start goes from the title screen straight to the main menu.
TEST(Program, StartUpRoadReachesTheMainMenuThroughNameEntryAndStraightAtTheSecondStart) {
    std::string home = MakeTestFolder("program-start-up");
    const std::string shots = home + "/shots";
    std::filesystem::create_directories(shots);
    RoadRun road;
    ASSERT_NO_FATAL_FAILURE(RunRoad(home, shots, road));
    EXPECT_GT(road.mTotal, 0);
    EXPECT_EQ(road.mDone, road.mTotal);
    EXPECT_TRUE(road.mNameEntry);
    const std::string profiles = Profiles(home);
    EXPECT_EQ(profiles.rfind("<profiles selected=\"0\"", 0), 0u) << profiles;
    EXPECT_NE(profiles.find("<profile name=\"Smoke Run\">"), std::string::npos) << profiles;

    std::unique_ptr<ImageData> splash = ReadPngImage(shots + "/splash.png");
    std::unique_ptr<ImageData> title = ReadPngImage(shots + "/title.png");
    std::unique_ptr<ImageData> menu = ReadPngImage(shots + "/main_menu.png");
    ASSERT_TRUE(splash && title && menu);
    ASSERT_TRUE(std::filesystem::exists(shots + "/logo.png"));
    ASSERT_EQ(splash->Width(), title->Width());
    ASSERT_EQ(splash->Height(), title->Height());
    ASSERT_EQ(menu->Width(), title->Width());
    ASSERT_EQ(menu->Height(), title->Height());
    const int count = splash->Width() * splash->Height();
    EXPECT_GT(Differing(*splash, *title), count / 2);
    EXPECT_GT(Differing(*title, *menu), count / 10);

    RoadRun again;
    ASSERT_NO_FATAL_FAILURE(RunRoad(home, "", again));
    EXPECT_FALSE(again.mNameEntry);

    // For the record of start-up time, a run that captures nothing: from the spawn call (the
    // process's loading and linking included) and from the application's construction to the
    // title screen's and the main menu's first frames, on a fresh settings folder with the
    // profile of the first run. The logo and the splashes are clicked away once drawn, so
    // their own times are not in it; the main thread's yields to the loading thread are.
    const std::string timedHome = MakeTestFolder("program-start-up-timed");
    ASSERT_NO_FATAL_FAILURE(PutProfiles(timedHome, Profiles(home)));
    RoadRun timed;
    ASSERT_NO_FATAL_FAILURE(RunRoad(timedHome, "", timed));
    EXPECT_FALSE(timed.mNameEntry);
    // Each frame is shown a refresh after the one before: of the time after the application
    // began, what the refreshes between the first frame and the title's do not account for is
    // the start-up's own.
    ASSERT_GT(timed.mPresents, 0);
    ASSERT_GT(timed.mRefreshHz, 0);
    const int refreshesMs = (timed.mPresents - 1) * 1000 / timed.mRefreshHz;
    const int beyondMs = static_cast<int>(timed.mTitleMs) - refreshesMs;
    RecordProperty("TitleScreenFirstFrameMs", timed.mFromSpawnMs);
    RecordProperty("TitleScreenFirstFrameAfterAppStartMs", static_cast<int>(timed.mTitleMs));
    RecordProperty("TitleScreenFramesBefore", timed.mPresents - 1);
    RecordProperty("TitleScreenBeyondRefreshesMs", beyondMs);
    RecordProperty("MainMenuFirstFrameMs", timed.mMainMenuFromSpawnMs);
    RecordProperty("LongestLoadingPassUs", static_cast<int>(timed.mLongestLoadingPassUs));
    std::printf("title screen drawn %d ms after the program was started, %u ms after the application "
                "began (update %d); frame %d, so %d ms of refreshes after the first, %d ms beyond them\n",
                timed.mFromSpawnMs, timed.mTitleMs, timed.mTitleUpdate, timed.mPresents, refreshesMs,
                beyondMs);
    std::printf("main menu drawn %d ms after the program was started, %u ms after the application began; "
                "longest main-loop pass while loading %lld us of %d passes\n",
                timed.mMainMenuFromSpawnMs, timed.mMainMenuMs, timed.mLongestLoadingPassUs,
                timed.mLoadingPasses);
}

TEST(Program, AScreenSaverRunLeavesTheProfilesAsTheyWere) {
    std::string home = MakeTestFolder("program-saver-profiles");
    // Valid but not as the game writes it: any save would change the bytes.
    const std::string file = "<profiles selected=\"-1\" screensaver=\"harbour\">\n"
                             "  <profile name=\"Bob\"><state expert=\"1\"/></profile>\n"
                             "</profiles>\n";
    ASSERT_NO_FATAL_FAILURE(PutProfiles(home, file));
    Process run = Start(home, {"-screensaver"}, {"BRINDLEWICK_CLOSE_AFTER_MS=1500"});
    EXPECT_EQ(Wait(run), 0) << ReadTestFile(run.mErrorFile);
    EXPECT_EQ(Profiles(home), file);
}
