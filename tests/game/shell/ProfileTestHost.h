#pragma once

// A profile host for tests: the save folder is a fresh test folder, the screen-saver flag is
// the test's, and settings writes and the notices that saving is impossible are counted. Installed while it
// lives; the profile table and the current pointers start and end empty.

#include "game/shell/ProfileManager.h"
#include "tests/support/TestEnv.h"

class ProfileTestHost : public ProfileHost {
public:
    explicit ProfileTestHost(const std::string& test) : mFolder(MakeTestFolder(test) + "/save") {
        std::filesystem::create_directories(mFolder);
        Reset();
        ProfileManager::SetHost(this);
    }
    ~ProfileTestHost() override {
        ProfileManager::SetHost(nullptr);
        Reset();
    }

    bool IsScreenSaver() override { return mScreenSaver; }
    void WriteSettings() override { ++mSettingsWrites; }
    std::filesystem::path GetSaveFolder() override { return mFolder; }
    void OnSavingImpossible() override { ++mSavingImpossible; }

    static void Reset() {
        ProfileManager::ClearProfiles();
        gProfileTable = ProfileTable();
    }
    std::string ProfilesFile() const { return (mFolder / "profiles.xml").string(); }

    std::filesystem::path mFolder;
    bool mScreenSaver = false;
    int mSettingsWrites = 0;
    int mSavingImpossible = 0;
};
