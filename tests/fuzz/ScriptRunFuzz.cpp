// Random script libraries on the script runner: the library is read, and each of its first
// scripts runs for a bounded number of updates. Nothing may crash or hang, whatever the words,
// attributes, numbers and nesting.
#include "engine/Script.h"
#include "engine/ScriptRunner.h"
#include "tests/fuzz/FuzzFile.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kScriptsPerInput = 3;
constexpr int kUpdatesPerScript = 20;

struct Harness {
    Harness() {
        ScriptRunner::UseHeadlessEnvironment();
        start = std::filesystem::current_path().string();
        const char* tmp = std::getenv("TMPDIR");
        folder =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/brindlewick-script-fuzz-" + std::to_string(getpid());
        std::filesystem::create_directories(folder + "/properties");
        runner = new ScriptRunner();
    }
    std::string start;
    std::string folder;
    ScriptRunner* runner; // lives as long as the process: libFuzzer may end it at any time
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness harness;
    {
        std::ofstream out(harness.folder + "/properties/animations.xml", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (harness.runner->Load(harness.folder, nullptr)) {
        int started = 0;
        for (const std::string& name : GetScriptNames()) {
            if (started++ == kScriptsPerInput) break;
            harness.runner->Start(name);
            harness.runner->Update(kUpdatesPerScript);
            (void)harness.runner->Describe();
        }
    }
    // The corpus and the artifacts are named relative to where the fuzzer started.
    std::filesystem::current_path(harness.start);
    return 0;
}
