/*
 * Runs a route by forking one child process per game session and watching it from the parent. Run
 * settles which route and plan to use, either the caller's route or, when resuming, a copy with a
 * way back to the save in front, and then loops over sessions until one finishes, fails, crashes,
 * hangs or asks for a restart. Parent and child share one SessionState in mapped memory, so the
 * parent can still read position, outcome and counters after the child has died. Frame times and
 * pictures come back through a results file in the work folder, read once the loop is over.
 */
#include "tools/play-route/RouteSupervisor.h"

#include "game/shell/GameProgram.h"
#include "tools/play-route/ChapterLog.h"
#include "tools/play-route/FrameTimes.h"
#include "tools/play-route/RoutePlan.h"
#include "tools/play-route/RoutePlayer.h"
#include "tools/play-route/SessionState.h"
#include "tools/play-route/Tour.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// A session that shows no sign of life this much longer than a wait may last (a default wait,
// when waits have no limit in real time) is stopped; once it has reported a failure, after this
// many seconds. A game shows life at every update and while its loaders work, so only a hung
// one comes near these, however busy the machine.
constexpr int kSilenceBeyondWaits = 30;
constexpr int kSilenceAfterFailure = 10;

// Milliseconds on the steady clock, so a change of the wall clock cannot make a session look
// silent or alive.
long long MonotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// An empty TMPDIR counts as unset. mkdtemp writes the final name into the pattern's own
// characters, so the string must be writable; an empty result means that no folder was made.
std::string MakeWorkFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/play-route-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : "";
}

bool MakeHome(const std::string& home) {
    std::error_code error;
    for (const char* folder : {"config", "data", "runtime", "desktop"})
        std::filesystem::create_directories(home + "/" + folder, error);
    // The runtime folder is open to its owner alone, as the XDG rules ask of XDG_RUNTIME_DIR.
    std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    return std::filesystem::is_directory(home + "/runtime", error);
}

// Any regular file at any depth counts; bare folders, such as those MakeHome leaves, do not. A
// home that does not exist sets the error, which ends the loop at once and gives false.
bool HoldsAGame(const std::string& home) {
    std::error_code error;
    std::filesystem::recursive_directory_iterator it(home, error), end;
    for (; !error && it != end; it.increment(error))
        if (it->is_regular_file(error)) return true;
    return false;
}

// The session's process: the game with the route player as its driver.
int PlaySession(const Route& route, const RoutePlan& plan, const RouteOptions& options, SessionState* state,
                size_t position, const std::string& home, const std::string& results,
                const std::vector<std::string>& arguments) {
    // What the game writes into its current folder before it goes to its own (a crash's
    // report) stays in the home.
    if (chdir(home.c_str()) != 0) std::perror("play-route: the home folder");
    // Set in the child before the game starts, so the game finds its folders in the home while the
    // route player's own environment stays as it was.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
    setenv("XDG_DESKTOP_DIR", (home + "/desktop").c_str(), 1);
    // With these drivers SDL needs neither a display, a sound device nor a graphics card.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("BRINDLEWICK_NO_MESSAGE_BOX", "1", 1);
    // The shipped program's own scripted runs are not the route's.
    unsetenv("BRINDLEWICK_SMOKE_TEST");
    unsetenv("BRINDLEWICK_CLOSE_AFTER_MS");
    // argv needs writable characters, so the arguments are copied. The pointers are taken once the
    // copies are complete and hold only while that vector lives and is not changed.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    RoutePlayer player(route, plan, options, state, position, results);
    RunGameProgram(static_cast<int>(copies.size()), argv.data(), &player);
    // Run goes by the outcome in the shared state; the exit status is printed only for a game that
    // ended with no outcome set.
    return state->mOutcome == SessionState::kFailed ? 1 : 0;
}

// A position counts in the plan, and the plan's entry there is the index in the route's steps. The
// route passed must therefore be the one the plan was made for, which is the resumed copy after a
// resume.
std::string Where(const Route& route, const RoutePlan& plan, const SessionState& state) {
    const size_t position = static_cast<size_t>(state.mPosition.load());
    if (position >= plan.mSteps.size()) return "after the route's last step";
    const RouteStep& step = route.mSteps[static_cast<size_t>(plan.mSteps[position])];
    return "at line " + std::to_string(step.mLine) + " (chapter " +
           (step.mChapter.empty() ? "-" : step.mChapter) + ", update " +
           std::to_string(state.mUpdates.load()) + "): " + step.mText;
}

// The profiles file the game saved in the home, empty when it saved none.
std::string SavedProfiles(const std::string& home) {
    std::error_code error;
    std::filesystem::recursive_directory_iterator it(home + "/data", error), end;
    for (; !error && it != end; it.increment(error))
        if (it->path().filename() == "profiles.xml" && it->is_regular_file(error)) return it->path().string();
    return "";
}

// What brings a game that was left (or killed) back to where its save is: the start-up road
// to the main menu (a known player is not asked for a name), the check that the universe
// loaded is the saved one, and "play" when the chapter is one of play.
const char* const kResumePrologue = "chapter resume\n"
                                    "wait screen logo\n"
                                    "click at 640 360\n"
                                    "wait screen splash\n"
                                    "click at 640 360\n"
                                    "wait screen splash2\n"
                                    "click at 640 360\n"
                                    "wait screen main-menu\n";

} // namespace

// On success the plan's indices refer to resumed, not to mRoute, and the caller must play that
// copy. On failure code holds Run's exit code: 2 when the log or a plan cannot be had, 1 when the
// save matches no chapter to go on from.
bool RouteSupervisor::MakeResumePlan(Route* resumed, RoutePlan* plan, int* code) {
    *code = 2;
    ChapterLog log;
    std::string problem;
    if (!log.Read(mOptions.mResume, &problem)) {
        std::fprintf(stderr, "play-route: %s\n", problem.c_str());
        return false;
    }
    const std::string profiles = SavedProfiles(mOptions.mHome);
    if (profiles.empty()) {
        // Killed before its first save, the game starts as new.
        std::printf("play-route: %s holds no saved game; the route plays from its start\n",
                    mOptions.mHome.c_str());
        *resumed = mRoute;
        // Planned as a game that is not being continued, since there is no save to continue from.
        if (RoutePlan::Make(*resumed, mOptions, false, plan, &problem)) return true;
        std::fprintf(stderr, "play-route: %s\n", problem.c_str());
        return false;
    }
    int slot = -1;
    std::string universe;
    const bool read = ChapterLog::ReadSavedUniverse(profiles, &slot, &universe);
    const ChapterLog::Entry* entry = read ? log.Find(slot, universe) : nullptr;
    // For a save logged at the route's end, the chapter becomes the number of steps: with 200
    // steps it is 200, so it passes the check for a negative index and the copying loop below adds
    // nothing.
    const bool atTheEnd = entry && entry->mChapter == ChapterLog::kEnd;
    const int chapter = atTheEnd ? static_cast<int>(mRoute.mSteps.size())
                        : entry  ? mRoute.FindChapter(entry->mChapter)
                                 : -1;
    if (chapter < 0) {
        if (!read)
            problem = "the save " + profiles + " selects no player's universe";
        else if (entry)
            problem = "the log's chapter '" + entry->mChapter + "' is not the route's";
        else
            problem = "the save " + profiles + " (slot " + std::to_string(slot) +
                      ") is no chapter's start in " + mOptions.mResume;
        std::printf("FAILED to resume: %s\n", problem.c_str());
        *code = 1;
        return false;
    }
    // Saved as the route ended, the game has nothing left to play but the way back in.
    static const RouteStep kEndStep = [] {
        RouteStep step;
        step.mName = ChapterLog::kEnd;
        return step;
    }();
    const RouteStep& start = atTheEnd ? kEndStep : mRoute.mSteps[static_cast<size_t>(chapter)];
    std::string text = kResumePrologue;
    if (!start.mScene.empty()) text += "click button play\n";
    if (!resumed->Parse(text, &problem)) {
        std::fprintf(stderr, "play-route: %s\n", problem.c_str());
        return false;
    }
    // Built by hand and put in after parsing. It carries the slot and universe read from the save,
    // so the loaded game can be compared with them before the route goes on.
    RouteStep check;
    check.mWord = RouteStep::Word::kResume;
    check.mChapter = "resume";
    check.mText = "the universe loaded is the save of chapter " + start.mName;
    check.mArguments = {std::to_string(slot), universe};
    // Before "play", which saves the game anew.
    resumed->mSteps.insert(resumed->mSteps.begin() +
                               (start.mScene.empty() ? resumed->mSteps.size() : resumed->mSteps.size() - 1),
                           check);
    // The plan of a resume is the identity: position i plays step i of resumed. The loops below
    // add an index for each step to keep it so.
    plan->mSteps.clear();
    for (RouteStep& step : resumed->mSteps) {
        step.mLine = 0; // the prologue is no line of the route
        plan->mSteps.push_back(static_cast<int>(plan->mSteps.size()));
    }
    // The route's steps from the chapter on follow the prologue with their own line numbers. With
    // a prologue of 10 steps and the chapter at step 40 of 100, position 10 plays the route's step
    // 40 and the plan has 70 steps.
    for (size_t i = static_cast<size_t>(chapter); i < mRoute.mSteps.size(); ++i) {
        plan->mSteps.push_back(static_cast<int>(resumed->mSteps.size()));
        resumed->mSteps.push_back(mRoute.mSteps[i]);
    }
    // Reporting starts at position 0, so the prologue's steps are reported too.
    plan->mReportFrom = 0;
    std::printf("play-route: resumed at chapter %s (line %d): the save %s is its start\n",
                start.mName.c_str(), start.mLine, profiles.c_str());
    std::fflush(stdout);
    return true;
}

// Returns 0 when the route played to its end without findings, 1 when a step failed, the game
// ended by itself, a save went unlogged or the layout had findings, 2 when the set-up fails, and 3
// when a session crashed or hung or a system call failed. A resume that finds no chapter gives 1
// before any session starts.
int RouteSupervisor::Run() {
    const auto started = std::chrono::steady_clock::now();
    std::error_code error;
    if (!std::filesystem::is_regular_file(mOptions.mGame + "/main.pak", error)) {
        std::fprintf(stderr, "play-route: the game folder %s holds no main.pak; name one with --game DIR\n",
                     mOptions.mGame.c_str());
        return 2;
    }
    // Asked before any session runs, while the files in the home can only come from an earlier
    // run.
    const bool continuing = !mOptions.mHome.empty() && HoldsAGame(mOptions.mHome);
    RoutePlan plan;
    Route resumed; // the route with the resume prologue, when resuming
    const Route* route = &mRoute;
    std::string problem;
    if (!mOptions.mResume.empty()) {
        int failure = 0;
        if (!MakeResumePlan(&resumed, &plan, &failure)) return failure;
        route = &resumed;
    } else if (!RoutePlan::Make(mRoute, mOptions, continuing, &plan, &problem)) {
        std::fprintf(stderr, "play-route: %s\n", problem.c_str());
        return 2;
    }
    // Emptied only after the resume plan has been made, because that plan reads its log first; the
    // same file may then serve for both. Opening it here also shows early that it can be written.
    if (!mOptions.mLog.empty()) {
        std::ofstream truncated(mOptions.mLog, std::ios::binary | std::ios::trunc);
        if (!truncated) {
            std::fprintf(stderr, "play-route: cannot write the chapter log %s\n", mOptions.mLog.c_str());
            return 2;
        }
    }
    // The work folder holds the results file and, when no home was named, the home as well. It is
    // deleted at the end, while a named home stays for a later resume.
    const std::string work = MakeWorkFolder();
    const std::string home = mOptions.mHome.empty() ? work + "/home" : mOptions.mHome;
    // The test for an empty work folder comes first: without one, home could be "/home", and
    // MakeHome must not be called on that.
    if (work.empty() || !MakeHome(home)) {
        std::fprintf(stderr, "play-route: cannot make the folders %s\n", home.c_str());
        return 2;
    }
    if (!mOptions.mTour.empty()) std::filesystem::create_directories(mOptions.mTour, error);
    if (!mOptions.mTour.empty() && !std::filesystem::is_directory(mOptions.mTour, error)) {
        std::fprintf(stderr, "play-route: cannot make the tour's folder %s\n", mOptions.mTour.c_str());
        std::filesystem::remove_all(work, error);
        return 2;
    }
    // A shared mapping stays common to both processes across fork, so what the child writes is
    // seen here, even after it was killed.
    void* shared =
        mmap(nullptr, sizeof(SessionState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        std::perror("play-route: mmap");
        std::filesystem::remove_all(work, error);
        return 3;
    }
    auto* state = new (shared) SessionState();
    const std::string results = work + "/results.txt";

    int code = 0, sessions = 0;
    long long updates = 0;
    size_t position = 0;
    for (;;) {
        // Only the session's own fields are set anew. The steps played, the unlogged saves and the
        // layout findings keep counting across restarts. mAlive is set before the fork so that the
        // silence is not measured from the session before.
        state->mOutcome = SessionState::kPlaying;
        state->mPosition = static_cast<int>(position);
        state->mNext = static_cast<int>(position);
        state->mUpdates = 0;
        state->mAlive = MonotonicMs();
        // Text still in the buffers at fork would be copied into the child and printed twice.
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t parent = getpid();
        const pid_t child = fork();
        if (child < 0) {
            std::perror("play-route: fork");
            code = 3;
            break;
        }
        if (child == 0) {
            // A route player killed takes its game with it.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The death signal covers only a parent that dies after prctl was called. If it died
            // between fork and prctl, the child has another parent by now and leaves here.
            if (getppid() != parent) _exit(3);
            // Exits here so that the child cannot fall through into the parent's loop; std::exit
            // also flushes what it printed.
            std::exit(PlaySession(*route, plan, mOptions, state, position, home, results, mProgramArguments));
        }
        ++sessions;
        int status = 0;
        bool stopped = false;
        // A wait of 0 means no limit, so the default wait stands in. With a wait of 60 s, the
        // silence allowed is (60 + 30) * 1000 = 90000 ms.
        const int wait = mOptions.mWaitSeconds > 0 ? mOptions.mWaitSeconds : RouteOptions().mWaitSeconds;
        const long long silence = (static_cast<long long>(wait) + kSilenceBeyondWaits) * 1000;
        while (waitpid(child, &status, WNOHANG) == 0) {
            // Worked out at each poll, because the child can report a failure at any time and then
            // has only 10 s of silence left.
            const long long limit =
                state->mOutcome == SessionState::kFailed ? kSilenceAfterFailure * 1000LL : silence;
            if (MonotonicMs() - state->mAlive > limit) {
                kill(child, SIGKILL);
                // Waits for the killed child to be gone, so that it leaves no zombie and the
                // shared state no longer changes.
                waitpid(child, &status, 0);
                stopped = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // mUpdates starts at 0 in each session, so the total is summed here.
        updates += state->mUpdates;
        const int outcome = state->mOutcome;
        if (stopped && outcome == SessionState::kFailed) {
            code = 1; // the failure is reported; the game did not end after it
            break;
        }
        // Tested before the signal below, since a child killed for its silence also shows as ended
        // by a signal and would be reported as a crash.
        if (stopped) {
            std::printf("STOPPED %s\n  the game showed no sign of life for %lld s\n",
                        Where(*route, plan, *state).c_str(), silence / 1000);
            code = 3;
            break;
        }
        if (WIFSIGNALED(status)) {
            const int signal = WTERMSIG(status);
            std::printf("CRASHED %s\n  the game ended by signal %d (%s)\n",
                        Where(*route, plan, *state).c_str(), signal, strsignal(signal));
            code = 3;
            break;
        }
        // The session asked for a new process. The next one starts at mNext in the same home, so
        // it finds what this one saved.
        if (outcome == SessionState::kRestart) {
            position = static_cast<size_t>(state->mNext.load());
            continue;
        }
        if (outcome == SessionState::kFinished) break;
        // A failed step has already been reported by the player. Any other outcome left here means
        // that the game ended in the middle of the route, and nobody has said so yet.
        if (outcome != SessionState::kFailed)
            std::printf("FAILED %s\n  the game ended by itself (exit status %d)\n",
                        Where(*route, plan, *state).c_str(), WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        code = 1;
        break;
    }

    // A save no chapter logged is one a run killed after it could not resume from.
    if (code == 0 && state->mUnloggedSaves > 0) code = 1;
    // Findings turn a good run into 1 but leave the code of a worse end as it is.
    if (state->mLayoutFindings > 0) {
        std::printf("layout: %d finding%s\n", state->mLayoutFindings.load(),
                    state->mLayoutFindings == 1 ? "" : "s");
        if (code == 0) code = 1;
    }
    // The save the game made as it ended, for a run killed after it.
    if (code == 0 && !mOptions.mLog.empty()) {
        // The entry that MakeResumePlan recognises by kEnd: a resume from this save plays only the
        // prologue.
        ChapterLog::Entry end;
        end.mChapter = ChapterLog::kEnd;
        const std::string profiles = SavedProfiles(home);
        if (!profiles.empty()) ChapterLog::ReadSavedUniverse(profiles, &end.mSlot, &end.mUniverse);
        if (!ChapterLog::Append(mOptions.mLog, end))
            std::fprintf(stderr, "play-route: cannot write the chapter log %s\n", mOptions.mLog.c_str());
    }

    Tour tour;
    FrameTimes times;
    // Read whatever the code is, so a route that failed or crashed still gets its table and its
    // tour's index from the results there are.
    RoutePlayer::ReadResults(results, &tour, &times);
    std::printf("\nframes drawn, with the real time of their updates and drawing (loads apart):\n%s",
                times.Table().c_str());
    if (!mOptions.mTimes.empty()) {
        std::ofstream out(mOptions.mTimes, std::ios::binary | std::ios::trunc);
        out << times.Tsv();
        if (!out) std::fprintf(stderr, "play-route: cannot write %s\n", mOptions.mTimes.c_str());
    }
    if (!mOptions.mTour.empty() && !tour.WriteIndex(mOptions.mTour, mOptions.mRoute))
        std::fprintf(stderr, "play-route: cannot write %s/index.html\n", mOptions.mTour.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s: %d of %zu steps played in %d session%s, %lld updates, %.1f s real\n",
                code == 0 ? "route played to its end" : "route not played to its end",
                state->mStepsPlayed.load(), plan.mSteps.size(), sessions, sessions == 1 ? "" : "s", updates,
                seconds);
    std::fflush(stdout);
    // The state was built by placement new, so its destructor is called by hand, before the memory
    // goes and after the last report has read it.
    state->~SessionState();
    munmap(shared, sizeof(SessionState));
    std::filesystem::remove_all(work, error);
    return code;
}
