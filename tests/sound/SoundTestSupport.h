#pragma once

// A DSoundManager on the null output, with "dsound.dll" loaded as the application loads it
// and the data folder and working directory in a fresh test folder, so relative sound
// names and the sound cache land there.

#include "base/Utilities.h"
#include "platform/dsound/DirectSoundFaults.h"
#include "platform/win32/WinBase.h"
#include "sound/DSoundManager.h"
#include "tests/platform/audio/AudioTestSupport.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace soundtest {

inline HWND FakeWindow() {
    return reinterpret_cast<HWND>(0x1234);
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        audiotest::UseNullOutput();
        DirectSoundFaults::Reset();
        RegisterDirectSoundModule();
        mLibrary = LoadLibraryA("dsound.dll");
        ASSERT_NE(mLibrary, nullptr);
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        mFolder = MakeTestFolder(name);
        mDataFolder = MakeTestFolder(name + "-data") + "/";
        SetDataFolderOverride(mDataFolder);
        char cwd[4096];
        mOldDirectory = getcwd(cwd, sizeof cwd) ? cwd : ".";
        ASSERT_EQ(chdir(mFolder.c_str()), 0);
    }
    void TearDown() override {
        (void)chdir(mOldDirectory.c_str());
        DirectSoundFaults::Reset();
        if (mLibrary) FreeLibrary(mLibrary);
    }
    // A file in the working folder.
    void Write(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(WriteTestFile(mFolder + "/" + name, bytes));
    }

    HMODULE mLibrary = nullptr;
    std::string mFolder;
    std::string mDataFolder;
    std::string mOldDirectory;
};

// The PCM of the id's buffer.
inline std::string BufferBytes(DSoundManager& manager, int id) {
    IDirectSoundBuffer* buffer = manager.GetSourceBuffer(id);
    if (!buffer) return std::string();
    void* p = nullptr;
    DWORD n = 0;
    if (FAILED(buffer->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER))) return std::string();
    std::string bytes(static_cast<const char*>(p), n);
    buffer->Unlock(p, n, nullptr, 0);
    return bytes;
}

inline WAVEFORMATEX BufferFormat(DSoundManager& manager, int id) {
    WAVEFORMATEX format{};
    if (IDirectSoundBuffer* buffer = manager.GetSourceBuffer(id))
        buffer->GetFormat(&format, sizeof format, nullptr);
    return format;
}

} // namespace soundtest
