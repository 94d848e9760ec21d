/*
 * Turns the command line into a RouteOptions, or into a message saying why it was refused.
 * ReadRouteOptions makes one pass over the arguments, storing values as they come, and only then
 * makes the checks that involve several options, so the order of the arguments does not matter to
 * those. Defaults that depend on the machine, such as the game folder and the place of the failure
 * picture, are filled in last. Numbers go through ReadCount and paths through Absolute, except the
 * route's own path, which stays as typed.
 */
#include "tools/play-route/RouteOptions.h"

#include "tools/play-route/LayoutCheck.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

// Digits alone pass, so "", "-1", "+5" and " 7" are refused before strtol sees them. Ten
// characters at most keep the value within a 64-bit long. A number outside the range is still
// stored in *value, so callers may use it only after true.
bool ReadCount(const std::string& text, long least, long most, long* value) {
    if (text.empty() || text.size() > 10) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *value = std::strtol(text.c_str(), nullptr, 10);
    return *value >= least && *value <= most;
}

// The build's game folder: build/game beside the tools' folder of this program.
std::string BuiltGameFolder() {
    std::error_code error;
    // The link names the running program itself, so the result depends neither on the current
    // folder nor on how the program was called.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "";
    // Two steps up from the program: /src/build/tools/play-route gives /src/build/game.
    return (self.parent_path().parent_path() / "game").string();
}

// Folds "." and ".." by text alone, without following links or asking that the path exists:
// "../a/./b" in /x/y becomes /x/a/b. If the current folder cannot be read, the path comes back as
// typed.
std::string Absolute(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// The usage and the refusal of an unknown rule share this list, so both follow LayoutCheck when a
// rule is added there.
std::string Rules() {
    std::string names;
    for (const std::string& rule : LayoutCheck::RuleNames())
        names += (names.empty() ? "" : ", ") + rule;
    return names;
}

} // namespace

// A skipped rule has no effect without --check-layout, as no rule is checked then.
bool RouteOptions::ChecksLayout(const std::string& rule) const {
    return mCheckLayout && !mSkippedLayoutRules.count(rule);
}

// The defaults in this text are written by hand: one changed in RouteOptions has to be changed
// here too.
std::string RouteUsage() {
    return "usage: play-route ROUTE [options] [game switches]\n"
           "  --game DIR          the game folder (default: the build's game folder)\n"
           "  --home DIR          settings and saves in DIR, kept (default: a fresh temporary folder)\n"
           "  --seed N            seed of the random generators (default 1)\n"
           "  --from CHAPTER      start at that chapter\n"
           "  --to CHAPTER        end after that chapter\n"
           "  --tour DIR          a picture for each 'shot' step, and DIR/index.html showing them\n"
           "  --times FILE        the frame times per screen kind as tab-separated values\n"
           "  --log FILE          each chapter's start as the saved profile holds it\n"
           "  --resume LOG        go on from the --home's save at the chapter LOG logged with it\n"
           "  --wait-updates N    the updates a wait may last (default 6000)\n"
           "  --wait-seconds N    the real seconds a wait may last, 0 for no limit (default 60)\n"
           "  --render-threads N  threads the device draws with, 0 for the game's own choice (default 1)\n"
           "  --check-layout      report targets lying under other widgets and texts leaving the screen or\n"
           "                      their boxes; any such finding fails the run at its end\n"
           "  --skip-layout-rule NAME  leaves that rule of the layout check out (again for more): " +
           Rules() +
           "\n"
           "Switches of one '-' go to the game.\n";
}

// On false the options keep whatever was read up to then. An option given twice takes its last
// value, while skipped rules and game switches add up.
bool ReadRouteOptions(int argc, char** argv, RouteOptions* options, std::string* message) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Asked before the switches of one dash, or "-h" would be handed to the game.
        if (argument == "--help" || argument == "-h") {
            *message = RouteUsage();
            return false;
        }
        // Takes no value, so it has to be handled before the next argument is claimed as one.
        if (argument == "--check-layout") {
            options->mCheckLayout = true;
            continue;
        }
        if (argument.rfind("--", 0) != 0) {
            // A lone "-" is no switch and is taken as the route.
            if (argument.rfind("-", 0) == 0 && argument.size() > 1) {
                options->mGameSwitches.push_back(argument);
            } else if (options->mRoute.empty()) {
                options->mRoute = argument;
            } else {
                *message = "one route only: '" + options->mRoute + "' and '" + argument + "'\n";
                return false;
            }
            continue;
        }
        if (i + 1 >= argc) {
            *message = argument + " needs a value\n" + RouteUsage();
            return false;
        }
        // The next argument is the value whatever it looks like: "--from --to" asks for a chapter
        // named "--to".
        const std::string value = argv[++i];
        long number = 0;
        if (argument == "--game") {
            options->mGame = Absolute(value);
        } else if (argument == "--home") {
            options->mHome = Absolute(value);
        } else if (argument == "--seed") {
            // The largest seed has ten digits, just what ReadCount lets through.
            if (!ReadCount(value, 0, UINT_MAX, &number)) {
                *message = "--seed takes a whole number from 0 to 4294967295\n";
                return false;
            }
            options->mSeed = static_cast<unsigned>(number);
        } else if (argument == "--from") {
            options->mFrom = value;
        } else if (argument == "--to") {
            options->mTo = value;
        } else if (argument == "--tour") {
            options->mTour = Absolute(value);
        } else if (argument == "--times") {
            options->mTimes = Absolute(value);
        } else if (argument == "--log") {
            options->mLog = Absolute(value);
        } else if (argument == "--resume") {
            options->mResume = Absolute(value);
        } else if (argument == "--wait-updates") {
            // Starts at 1, unlike the seconds below, where 0 has the meaning of no limit.
            if (!ReadCount(value, 1, 10000000, &number)) {
                *message = "--wait-updates takes a number of updates from 1 to 10000000\n";
                return false;
            }
            options->mWaitUpdates = static_cast<int>(number);
        } else if (argument == "--wait-seconds") {
            if (!ReadCount(value, 0, 86400, &number)) {
                *message = "--wait-seconds takes a number of seconds from 0 (no limit) to 86400\n";
                return false;
            }
            options->mWaitSeconds = static_cast<int>(number);
        } else if (argument == "--skip-layout-rule") {
            const std::vector<std::string>& rules = LayoutCheck::RuleNames();
            // A misspelt rule would skip nothing and go unnoticed, so it ends the reading.
            if (std::find(rules.begin(), rules.end(), value) == rules.end()) {
                *message = "--skip-layout-rule takes a rule of the layout check (" + Rules() + "), not '" +
                           value + "'\n";
                return false;
            }
            options->mSkippedLayoutRules.insert(value);
        } else if (argument == "--render-threads") {
            if (!ReadCount(value, 0, 16, &number)) {
                *message = "--render-threads takes a number of threads from 0 to 16\n";
                return false;
            }
            options->mRenderThreads = static_cast<int>(number);
        } else {
            *message = "unknown option " + argument + "\n" + RouteUsage();
            return false;
        }
    }
    if (options->mRoute.empty()) {
        *message = RouteUsage();
        return false;
    }
    // Asked after the loop, so --home may come before or after --resume.
    if (!options->mResume.empty() &&
        (options->mHome.empty() || !options->mFrom.empty() || !options->mTo.empty())) {
        *message = "--resume goes on from the save in a --home, and takes no --from or --to\n";
        return false;
    }
    if (options->mGame.empty()) options->mGame = BuiltGameFolder();
    std::error_code error;
    const std::string here = std::filesystem::current_path(error).string();
    // With --tour shots in /work this is /work/shots/failed.png, without a tour /work/failed.png.
    options->mFailed = (options->mTour.empty() ? here : options->mTour) + "/failed.png";
    // The game reads its folder from its command line, where these have a meaning of their own.
    if (options->mGame.find_first_of("\":=") != std::string::npos) {
        *message = "the game folder's path may not hold '\"', ':' or '=': " + options->mGame + "\n";
        return false;
    }
    return true;
}
