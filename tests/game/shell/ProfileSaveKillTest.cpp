#include "game/shell/ProfileManager.h"
#include "tests/game/shell/ProfileTestHost.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A table of a few hundred kilobytes: its write takes long enough that a kill can land inside
// it (the kernel ends a killed process's write between pages).
ProfileTable MakeTable(const std::string& tag) {
    ProfileTable table;
    table.mSlots.resize(ProfileManager::kSlotCount);
    table.mSelected = 2;
    for (size_t i = 0; i < table.mSlots.size(); ++i) {
        table.mSlots[i].mName = tag + std::to_string(i);
        for (int card = 0; card < 1000; ++card)
            table.mSlots[i].mState.mCards.insert(tag + "_card_" + std::to_string(card));
        table.mSlots[i].mState.mUniverses[0].mMinigames[tag] = MinigameProgress(64, 0xA5A5A5A5u);
    }
    return table;
}

std::string Text(const ProfileTable& table) {
    gProfileTable = table;
    return ProfileManager::FormatProfiles();
}

} // namespace

TEST(ProfileSave, AProcessKilledWhileSavingLeavesEitherTheOldOrTheNewFileWhole) {
    ProfileTestHost host("profiles-kill");
    const ProfileTable oldTable = MakeTable("old");
    const ProfileTable newTable = MakeTable("new");
    const std::string oldText = Text(oldTable);
    const std::string newText = Text(newTable);
    // Either text read back gives its table, so a file equal to one of them holds those slots.
    for (const ProfileTable* table : {&newTable, &oldTable}) {
        gProfileTable = *table;
        ASSERT_TRUE(ProfileManager::Save());
        ProfileTestHost::Reset();
        ProfileManager reader{std::filesystem::path(host.ProfilesFile())};
        ASSERT_TRUE(reader.mReportedError.empty()) << reader.mReportedError;
        ASSERT_TRUE(gProfileTable == *table);
    }

    const auto start = std::chrono::steady_clock::now();
    gProfileTable = oldTable;
    ASSERT_TRUE(ProfileManager::Save());
    const auto saveTime = std::chrono::steady_clock::now() - start;
    const std::string temp = host.ProfilesFile() + ".tmp";
    // The moment a write has begun: the temporary file is there, or the file itself is
    // neither of the two complete texts.
    auto writing = [&] {
        std::error_code error;
        if (std::filesystem::exists(temp, error)) return true;
        const auto size = std::filesystem::file_size(host.ProfilesFile(), error);
        return error || (size != oldText.size() && size != newText.size());
    };
    std::mt19937 random(24);
    std::uniform_int_distribution<long> anywhere(
        0, std::chrono::duration_cast<std::chrono::microseconds>(2 * saveTime).count());
    std::uniform_int_distribution<long> inWrite(0, 400);
    for (int kill = 0; kill < 200; ++kill) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (unsigned n = 0;; ++n) {
                gProfileTable = n % 2 ? oldTable : newTable;
                ProfileManager::Save();
            }
        }
        // Half the kills at any moment of the loop, half just after a write has begun.
        if (kill % 2) {
            usleep(static_cast<useconds_t>(anywhere(random)));
        } else {
            const auto deadline = std::chrono::steady_clock::now() + 4 * saveTime;
            while (!writing() && std::chrono::steady_clock::now() < deadline) {
            }
            usleep(static_cast<useconds_t>(inWrite(random)));
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        const std::string bytes = ReadTestFile(host.ProfilesFile());
        ASSERT_TRUE(bytes == oldText || bytes == newText)
            << "kill " << kill << ": " << bytes.size() << " bytes";
    }
}
