/*
 * Builds a small resource pack on disk, mounts it, and checks that sounds and music are read from
 * it while the decoded cache is written as an ordinary file. Every entry gets the one time in
 * mTime, which is also embedded in the packed WAV as the time of its source. The pack has to be
 * mounted before anything is loaded, and it is dropped before the base class tears down.
 */
#include "base/PakFormat.h"
#include "base/PakInterface.h"
#include "sound/BASS_INSTANCE.h"
#include "sound/BassMusicInterface.h"
#include "tests/platform/bass/BassTestSupport.h"
#include "tests/sound/SoundTestSupport.h"

#include <gtest/gtest.h>

namespace {

using audiotest::Chunk;
using audiotest::FmtChunk;
using audiotest::Le16;
using audiotest::Riff;

// Sounds and music read from the resource pack, as the game ships them.
class PackedSoundTest : public soundtest::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        mTime = FILETIME{0x12345678u, 0x01D00000u};
        const uint64_t time = (static_cast<uint64_t>(mTime.dwHighDateTime) << 32) | mTime.dwLowDateTime;
        std::string stamp;
        // The stamp is stored lowest byte first.
        for (int i = 0; i < 8; ++i)
            stamp.push_back(static_cast<char>((time >> (8 * i)) & 0xFF));
        const std::string pcm = audiotest::Sine16(100, 1, 440, 22050);
        // The length 15 covers the 14 characters of the name and its closing zero byte; the eight
        // bytes of the stamp follow.
        const std::string depWav =
            Riff(FmtChunk(1, 22050, 16) + Chunk("dep ", Le16(15) + "sounds\\src.txt" + '\0' + stamp) +
                 Chunk("data", pcm));
        std::string pack, error;
        ASSERT_TRUE(BuildPak({{"sounds\\chime.ogg", basstest::Content("sounds/chime.ogg")},
                              {"sounds\\src.txt", "source"},
                              {"sounds\\made.wav", depWav},
                              {"music\\tune.mod", basstest::Content("music/tune.mod")}},
                             mTime, pack, error))
            << error;
        Write("main.pak", pack);
        mPak = std::make_unique<PakInterface>();
        ASSERT_TRUE(mPak->AddPakFile("main.pak"));
    }
    void TearDown() override {
        mPak.reset();
        SoundTest::TearDown();
    }

    FILETIME mTime;
    std::unique_ptr<PakInterface> mPak;
};

TEST_F(PackedSoundTest, SoundsComeFromThePackAndTheCacheIsALooseFile) {
    DSoundManager manager(soundtest::FakeWindow());
    // The name is asked for with a forward slash although the entry was packed with a backslash;
    // both must find the same entry.
    ASSERT_TRUE(manager.LoadSound(1, "sounds/chime"));
    EXPECT_EQ(manager.GetDataSize(1), 35280u * 2);
    EXPECT_EQ(ReadTestFile(mDataFolder + "cached/sounds/chime.wav").size(), 44u + 35280u * 2);

    // A "dep " chunk is checked against the time the pack gives its source.
    EXPECT_EQ(GetFileWriteTime("sounds\\src.txt"),
              (static_cast<uint64_t>(mTime.dwHighDateTime) << 32) | mTime.dwLowDateTime);
    EXPECT_TRUE(manager.LoadSound(2, "sounds\\made"));
}

TEST_F(PackedSoundTest, MusicComesFromThePack) {
    BASS_INSTANCE::sFileName = "bass.dll";
    BassMusicInterface music(soundtest::FakeWindow());
    ASSERT_TRUE(music.LoadMusic(1, "music\\tune.mod"));
    music.PlayMusic(1, 0, false);
    EXPECT_TRUE(music.IsPlaying(1));
    // The limit only tells music from silence; the exact level does not matter.
    EXPECT_GT(audiotest::Rms(audiotest::Render(22050), 0), 100);
}

} // namespace
