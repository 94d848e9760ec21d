// script-run: runs a script of a content folder's library headlessly and prints what it did.
//
//   script-run FOLDER SCRIPT [--updates N] [--trace]
//   script-run FOLDER --list
//
// The first form loads the folder's tables and script library, runs SCRIPT on a root widget
// for N updates (100 by default) and prints the root script's variables and every named
// object's position, size, opacity, angle, scale and frame at the end, or after every update
// with --trace. The second prints the library's script names, one a line. A folder without a
// library, an unknown script or a bad argument is a message on standard error and exit
// status 1 (2 for the arguments).

#include "engine/AnimationWidget.h"
#include "engine/Script.h"
#include "engine/ScriptRunner.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultUpdates = 100;
constexpr long kMaxUpdates = 100000000;

int Usage() {
    std::fputs("usage: script-run FOLDER SCRIPT [--updates N] [--trace]\n"
               "       script-run FOLDER --list\n",
               stderr);
    return 2;
}

bool ReadCount(const char* text, int* count) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > kMaxUpdates) return false;
    *count = static_cast<int>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2) return Usage();
    const std::string folder = args[0];
    bool list = false;
    bool trace = false;
    int updates = kDefaultUpdates;
    std::string script;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--list") {
            list = true;
        } else if (args[i] == "--trace") {
            trace = true;
        } else if (args[i] == "--updates") {
            if (i + 1 >= args.size() || !ReadCount(args[i + 1].c_str(), &updates)) {
                std::fprintf(stderr, "script-run: --updates takes a whole number from 0 to %ld\n",
                             kMaxUpdates);
                return 2;
            }
            ++i;
        } else if (args[i].rfind("--", 0) == 0 || !script.empty()) {
            return Usage();
        } else {
            script = args[i];
        }
    }
    if (list == !script.empty()) return Usage();

    ScriptRunner::UseHeadlessEnvironment();
    ScriptRunner runner;
    std::string error;
    if (!runner.Load(folder, &error)) {
        std::fprintf(stderr, "script-run: %s\n", error.c_str());
        return 1;
    }
    if (list) {
        for (const std::string& name : GetScriptNames())
            std::printf("%s\n", name.c_str());
        return 0;
    }
    if (!HasScript(script)) {
        std::fprintf(stderr, "script-run: %s has no script named \"%s\"\n", folder.c_str(), script.c_str());
        return 1;
    }
    runner.Start(script);
    if (trace) std::fputs(runner.Describe().c_str(), stdout);
    for (int i = 0; i < updates; ++i) {
        runner.Update();
        if (trace) std::fputs(runner.Describe().c_str(), stdout);
    }
    if (!trace) std::fputs(runner.Describe().c_str(), stdout);
    return 0;
}
