// "profiles.xml" over arbitrary bytes: whatever the reader takes from a text, writing it and
// reading that again gives the same slots, and the second writing the same bytes.
#include "game/shell/ProfileManager.h"
#include "tests/fuzz/FuzzFile.h"

#include <cstdint>
#include <string>

namespace {

ProfileTable Read(const std::string& path) {
    ProfileManager::ClearProfiles();
    gProfileTable = ProfileTable();
    ProfileManager reader{std::filesystem::path(path)};
    return gProfileTable;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFile input(data, size);
    if (!input.Ok()) return 0;
    const ProfileTable first = Read(input.Path());
    const std::string written = ProfileManager::FormatProfiles();

    FuzzFile rewritten(reinterpret_cast<const uint8_t*>(written.data()), written.size());
    if (!rewritten.Ok()) return 0;
    // The scratch files share one name per process: the second replaced the first.
    const ProfileTable second = Read(rewritten.Path());
    if (!(second == first)) __builtin_trap();
    if (ProfileManager::FormatProfiles() != written) __builtin_trap();
    ProfileManager::ClearProfiles();
    return 0;
}
