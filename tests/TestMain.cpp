// Entry of every test program: headless drivers and private folders for each run, so
// tests never touch the user's settings, saves or display.
#include "tests/support/TestEnv.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <system_error>

namespace {
// Set in main before the tests run; until then it is empty, and paths built from it would not lie
// in the private folder.
std::string gTestHome;
}

const std::string& TestHome() {
    return gTestHome;
}

// Whatever an earlier call left under the same name is removed first, so the folder starts empty.
// Errors go to ec and are not reported.
std::string MakeTestFolder(const std::string& name) {
    std::filesystem::path p = std::filesystem::path(gTestHome) / "cases" / name;
    std::error_code ec;
    std::filesystem::remove_all(p, ec);
    std::filesystem::create_directories(p, ec);
    return p.string();
}

bool WriteTestFile(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::path p(path);
    // A bare file name has no parent folder to create.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ReadTestFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int main(int argc, char** argv) {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the six X in place, so the pattern must be a writable string. An empty
    // TMPDIR counts as unset.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brindlewick-test-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    gTestHome = pattern;
    const std::string config = gTestHome + "/config";
    const std::string data = gTestHome + "/data";
    const std::string runtime = gTestHome + "/runtime";
    const std::string desktop = gTestHome + "/desktop";
    for (const auto& d : {config, data, runtime, desktop})
        std::filesystem::create_directories(d);
    // The XDG rules want the runtime folder open to its owner alone; replace drops the group and
    // other bits a usual umask leaves.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    // The last argument decides who wins: 1 overrides what the user's session has set, while the 0
    // of the SDL settings below keeps a driver chosen from outside.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("XDG_DESKTOP_DIR", desktop.c_str(), 1);
    setenv("HOME", gTestHome.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Frames shown in offscreen windows go through SDL's software renderer: the accelerated
    // ones load the system's GL libraries, which leak when they are unloaded.
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);

    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();

    // The variable's mere presence keeps the folder, even with an empty value.
    if (!std::getenv("BW_KEEP_TEST_HOME")) {
        std::error_code ec;
        std::filesystem::remove_all(gTestHome, ec);
    }
    return result;
}
