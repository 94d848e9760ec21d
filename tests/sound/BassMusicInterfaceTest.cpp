/*
 * Checks how music is loaded, played, faded and freed through the BASS library. The file name set
 * in BASS_INSTANCE::sFileName picks the library variant. The recording variants log their calls as
 * text, so the tests can compare exact sequences for a newer and an older interface, while the
 * real one plays into a null output whose rendered samples are measured. Fades advance by one step
 * for each Update, so the tests drive them by counting updates and not by waiting. The last test
 * opens unusable libraries and expects the process to end with a message.
 */
#include "sound/BassMusicInterface.h"

#include "sound/BASS_INSTANCE.h"
#include "tests/platform/bass/BassTestSupport.h"
#include "tests/sound/SoundTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

using soundtest::FakeWindow;

// Music interfaces over one variant of the library, with the test's music files in the
// working folder.
class MusicTest : public soundtest::SoundTest {
protected:
    // The base fixture is set up first, since the files are written through it. The voice is one
    // second of 16-bit mono: 44100 samples of 2 bytes and a 44-byte header make the 88244 bytes
    // seen in the log later.
    void SetUp() override {
        SoundTest::SetUp();
        Write("tune.mod", basstest::Content("music/tune.mod"));
        Write("theme.ogg", basstest::Content("music/theme.ogg"));
        Write("voice.wav", audiotest::Wav(1, 44100, 16, audiotest::Sine16(44100, 1, 1000, 44100)));
    }
    void TearDown() override {
        // The interface is destroyed before the file name and the base fixture are put back, so it
        // still has its own library while it frees its songs.
        mMusic.reset();
        BASS_INSTANCE::sFileName = "bass.dll";
        SoundTest::TearDown();
    }
    void Open(const char* fileName) {
        // The name must be set before the interface is constructed, because that is when the
        // library is loaded.
        BASS_INSTANCE::sFileName = fileName;
        mMusic = std::make_unique<BassMusicInterface>(FakeWindow());
    }
    // Dereferences the result, so it may be used just for ids that are loaded; GetMusicInfo gives
    // null for others.
    const MusicInfo& Info(int id) { return *mMusic->GetMusicInfo(id); }

    std::unique_ptr<BassMusicInterface> mMusic;
};

// Against the recording library: the exact calls each operation makes.
class RecordedMusicTest : public MusicTest {
protected:
    void OpenRecording(bool older) {
        Open(older ? "bass-recording-older.dll" : "bass-recording.dll");
        // Looked up in the very module the interface loaded, so the log read here is the one its
        // calls are written to.
        mTakeCalls = reinterpret_cast<const char* (*)()>(
            GetProcAddress(GetBassInstance()->mModule, "BwBassTestTakeCalls"));
        ASSERT_NE(mTakeCalls, nullptr);
    }
    // Taking the log also empties it. Each comparison therefore covers the calls since the last
    // one, and a bare Calls() drops those a test does not care about.
    std::string Calls() { return mTakeCalls(); }
    const char* (*mTakeCalls)() = nullptr;
};

TEST_F(RecordedMusicTest, NewerInterfaceCalls) {
    OpenRecording(false);
    EXPECT_EQ(Calls(), "BASS_Init(1, 44100, 0, 0x1234, (nil))\n"
                       "BASS_SetConfig(0, 2000)\n"
                       "BASS_Start()\n"
                       "BASS_SetConfig(6, 4000)\n"
                       "BASS_SetConfig(5, 4000)\n");

    const std::string mod = basstest::Content("music/tune.mod");
    ASSERT_TRUE(mMusic->LoadMusic(3, "tune.mod"));
    // The file is handed over as a block in memory with its size, not by name. The size is taken
    // from the content, so the music file can change without breaking the test.
    EXPECT_EQ(Calls(), "BASS_MusicLoad(1, block, 0, " + std::to_string(mod.size()) + ", 516, 0)\n");
    const BASSHANDLE module = Info(3).mHMusic;
    ASSERT_EQ(module, 1u);
    ASSERT_TRUE(mMusic->LoadMusic(4, "theme.ogg"));
    EXPECT_EQ(Calls(), "BASS_StreamCreateFile(1, block, 0, " +
                           std::to_string(basstest::Content("music/theme.ogg").size()) + ", 0)\n");
    EXPECT_EQ(Info(4).mHStream, 2u);

    // A module's start is an order number with the top bit set, so 1 becomes 0x80000001, shown
    // sign-extended to 64 bits. With looping wanted, the flags include 4.
    mMusic->PlayMusic(3, 1, false);
    EXPECT_EQ(Calls(), "BASS_ChannelSetAttributes(1, -1, 100, -101)\n"
                       "BASS_ChannelStop(1)\n"
                       "BASS_ChannelStop(1)\n"
                       "BASS_ChannelSetPosition(1, 0xFFFFFFFF80000001)\n"
                       "BASS_ChannelSetFlags(1, 0x8204)\n"
                       "BASS_ChannelPlay(1, 0)\n");
    // A stream takes the offset as it is, 1000 being 0x3E8, and sets it after the play call,
    // whereas a module is placed before. No looping leaves the flags at 0.
    mMusic->PlayMusic(4, 1000, true);
    EXPECT_EQ(Calls(), "BASS_ChannelSetAttributes(2, -1, 100, -101)\n"
                       "BASS_ChannelStop(2)\n"
                       "BASS_ChannelSetFlags(2, 0x0)\n"
                       "BASS_ChannelPlay(2, 1)\n"
                       "BASS_ChannelSetPosition(2, 0x3E8)\n");
    mMusic->PlayMusic(4, -1, false); // a stream continues
    EXPECT_EQ(Calls(), "BASS_ChannelSetAttributes(2, -1, 100, -101)\n"
                       "BASS_ChannelStop(2)\n"
                       "BASS_ChannelSetFlags(2, 0x4)\n"
                       "BASS_ChannelPlay(2, 0)\n");

    mMusic->StopMusic(3);
    EXPECT_EQ(Calls(), "BASS_ChannelStop(1)\n");
    // Offset -1 means no position is set. The song was stopped just before, so the fade begins
    // from volume 0.
    mMusic->FadeIn(3, -1, 0.25, false);
    EXPECT_EQ(Calls(), "BASS_ChannelStop(1)\n"
                       "BASS_ChannelSetAttributes(1, -1, 0, -101)\n"
                       "BASS_ChannelPlay(1, 1)\n");
    mMusic->FadeIn(3, 2, 0.25, true);
    EXPECT_EQ(Calls(), "BASS_ChannelStop(1)\n"
                       "BASS_ChannelSetAttributes(1, -1, 0, -101)\n"
                       "BASS_ChannelStop(1)\n"
                       "BASS_ChannelSetPosition(1, 0xFFFFFFFF80000002)\n"
                       "BASS_ChannelSetFlags(1, 0x200)\n"
                       "BASS_ChannelPlay(1, 0)\n");
    mMusic->Update();
    EXPECT_EQ(Calls(), "BASS_ChannelSetAttributes(1, -1, 25, -101)\n"); // only the fading song

    mMusic->SetMusicAmplify(3, 0.75);
    EXPECT_EQ(Calls(), "BASS_MusicSetAttribute(1, 0, 75)\n");
    // Volumes are cut down to whole numbers: 0.855 gives 85. The song at a quarter of its fade
    // gets 21, the other one the full 85.
    mMusic->SetVolume(0.855);
    EXPECT_EQ(mMusic->GetMasterVolume(), 85);
    EXPECT_EQ(Calls(), "BASS_ChannelSetAttributes(1, -1, 21, -101)\n"
                       "BASS_ChannelSetAttributes(2, -1, 85, -101)\n");

    mMusic->PauseAllMusic(); // only playing songs are paused
    EXPECT_EQ(Calls(), "BASS_ChannelIsActive(1)\n"
                       "BASS_ChannelPause(1)\n"
                       "BASS_ChannelIsActive(2)\n"
                       "BASS_ChannelPause(2)\n");
    // Stops one of the two paused songs, so that resuming has one to start and one to pass over.
    mMusic->StopMusic(4);
    Calls();
    mMusic->ResumeAllMusic(); // only paused ones resume
    EXPECT_EQ(Calls(), "BASS_ChannelIsActive(1)\n"
                       "BASS_ChannelPlay(1, 0)\n"
                       "BASS_ChannelIsActive(2)\n");
    EXPECT_TRUE(mMusic->IsPlaying(3));
    EXPECT_FALSE(mMusic->IsPlaying(4));
    EXPECT_FALSE(mMusic->IsPlaying(99));
    Calls();

    // Loading again under an id frees the song it held.
    ASSERT_TRUE(mMusic->LoadMusic(4, "voice.wav"));
    // The new file is loaded before the old song is stopped and freed, so the new stream has
    // handle 3 while 2 still exists.
    EXPECT_EQ(Calls(), "BASS_StreamCreateFile(1, block, 0, 88244, 0)\n"
                       "BASS_ChannelStop(2)\n"
                       "BASS_StreamFree(2)\n");
    mMusic->UnloadMusic(3);
    EXPECT_EQ(Calls(), "BASS_ChannelStop(1)\n"
                       "BASS_MusicFree(1)\n");
    EXPECT_EQ(mMusic->GetMusicInfo(3), nullptr);

    HMODULE keep = LoadLibraryA("bass-recording.dll"); // so the log outlives the interface
    mMusic.reset();
    // Everything is stopped first, then the one song still loaded is freed, and the library itself
    // last.
    EXPECT_EQ(Calls(), "BASS_Stop()\n"
                       "BASS_StreamFree(3)\n"
                       "BASS_Free()\n");
    FreeLibrary(keep);
}

TEST_F(RecordedMusicTest, OlderInterfaceCalls) {
    OpenRecording(true);
    // This interface has no settings calls; one call sets its three global volumes to 40. Its init
    // and module load also take one argument less.
    EXPECT_EQ(Calls(), "BASS_Init(-1, 44100, 0, 0x1234)\n"
                       "BASS_Start()\n"
                       "BASS_SetGlobalVolumes(40, 40, 40)\n");
    const std::string mod = basstest::Content("music/tune.mod");
    ASSERT_TRUE(mMusic->LoadMusic(1, "tune.mod"));
    EXPECT_EQ(Calls(), "BASS_MusicLoad(1, block, 0, " + std::to_string(mod.size()) + ", 4)\n");
    mMusic->PlayMusic(1, 0, true);
    EXPECT_EQ(Calls(), "BASS_ChannelSetAttributes(1, -1, 100, -101)\n"
                       "BASS_ChannelStop(1)\n"
                       "BASS_ChannelStop(1)\n"
                       "BASS_ChannelSetPosition(1, 0xFFFFFFFF80000000)\n"
                       "BASS_ChannelSetFlags(1, 0x0)\n"
                       "BASS_ChannelPlay(1, 0)\n");
    // FadeIn starts from the song's present volume. This one is playing at full volume, so 100 is
    // sent here, where the stopped song of the test above began at 0.
    mMusic->FadeIn(1, 1, 0.5, false);
    EXPECT_EQ(Calls(), "BASS_ChannelStop(1)\n"
                       "BASS_ChannelSetAttributes(1, -1, 100, -101)\n"
                       "BASS_ChannelStop(1)\n"
                       "BASS_ChannelSetPosition(1, 0xFFFFFFFF80000001)\n"
                       "BASS_ChannelSetFlags(1, 0x4)\n"
                       "BASS_ChannelPlay(1, 0)\n");
    ASSERT_TRUE(mMusic->LoadMusic(2, "theme.ogg"));
    Calls();
    mMusic->SetSongVolume(2, 0.5);
    // The new cap lies below the present volume of 0.5, so the song is brought down to 0.25 at
    // once.
    mMusic->SetSongMaxVolume(2, 0.25);
    mMusic->PauseMusic(1);
    mMusic->ResumeMusic(1);
    EXPECT_EQ(Calls(), "BASS_ChannelSetAttributes(2, -1, 50, -101)\n"
                       "BASS_ChannelSetAttributes(2, -1, 25, -101)\n"
                       "BASS_ChannelPause(1)\n"
                       "BASS_ChannelPlay(1, 0)\n");
    mMusic->StopAllMusic();
    EXPECT_EQ(Calls(), "BASS_ChannelStop(1)\n"
                       "BASS_ChannelStop(2)\n");
    mMusic->UnloadAllMusic();
    // All songs are stopped before any is freed, and each goes by the call for its kind: a module
    // by MusicFree, a stream by StreamFree.
    EXPECT_EQ(Calls(), "BASS_ChannelStop(1)\n"
                       "BASS_ChannelStop(2)\n"
                       "BASS_MusicFree(1)\n"
                       "BASS_StreamFree(2)\n");
    EXPECT_EQ(mMusic->GetMusicInfo(1), nullptr);
    mMusic->PlayMusic(1, 0, false); // nothing loaded: nothing called
    EXPECT_EQ(Calls(), "");
}

TEST_F(RecordedMusicTest, ExtensionsDecideStreamOrModule) {
    OpenRecording(false);
    // The names cover an extension in capitals or mixed case, none at all, and two in a row. Case
    // does not matter, and a file without an extension is loaded as a module.
    Write("loud.MP3", basstest::SilentMp3(10));
    Write("song", basstest::Content("music/tune.mod"));
    Write("song.xm.mod", basstest::Content("music/tune.mod"));
    Write("voice.Wav", audiotest::Wav(1, 22050, 16, std::string(100, '\0')));
    Calls();
    const struct {
        const char* file;
        const char* entry;
    } cases[] = {{"loud.MP3", "BASS_StreamCreateFile"},
                 {"song", "BASS_MusicLoad"},
                 {"song.xm.mod", "BASS_MusicLoad"},
                 {"voice.Wav", "BASS_StreamCreateFile"}};
    int id = 0;
    for (const auto& c : cases) {
        EXPECT_TRUE(mMusic->LoadMusic(++id, c.file)) << c.file;
        // rfind from position 0 finds the entry name at the very start of the log or not at all.
        EXPECT_EQ(Calls().rfind(c.entry, 0), 0u) << c.file;
    }
    EXPECT_FALSE(mMusic->LoadMusic(9, "missing.ogg"));
    // A file that is not there is noticed before the library is asked, so the log stays empty.
    EXPECT_EQ(Calls(), "");
    Write("fake.ogg", "not an ogg file at all");
    // This time the file exists but its content is refused, and no song is left behind under the
    // id.
    EXPECT_FALSE(mMusic->LoadMusic(9, "fake.ogg"));
    EXPECT_EQ(mMusic->GetMusicInfo(9), nullptr);
}

TEST_F(RecordedMusicTest, FadesFollowTheirSteps) {
    OpenRecording(false);
    ASSERT_TRUE(mMusic->LoadMusic(1, "voice.wav"));
    // A song starts at volume 0 after loading, which is why the fade below rises from silence.
    EXPECT_EQ(Info(1).mVolume, 0.0);

    // Fading in rises by the speed each update; landing on the cap keeps the step one more update.
    Calls();
    mMusic->FadeIn(1, 0, 0.25, false);
    EXPECT_EQ(Calls(), "BASS_ChannelStop(1)\n"
                       "BASS_ChannelSetAttributes(1, -1, 0, -101)\n"
                       "BASS_ChannelSetFlags(1, 0x4)\n"
                       "BASS_ChannelPlay(1, 1)\n");
    for (double expected : {0.25, 0.5, 0.75, 1.0}) {
        mMusic->Update();
        EXPECT_DOUBLE_EQ(Info(1).mVolume, expected);
    }
    // The volume has reached 1.0, but the step is still set; the next update would pass the cap,
    // so it holds the volume there and clears the step.
    EXPECT_DOUBLE_EQ(Info(1).mVolumeAdd, 0.25);
    mMusic->Update();
    EXPECT_DOUBLE_EQ(Info(1).mVolume, 1.0);
    EXPECT_DOUBLE_EQ(Info(1).mVolumeAdd, 0.0);

    // Fading out to exactly 0 stops only on the next update.
    mMusic->FadeOut(1, true, 0.5);
    // From 1.0 the two updates give 0.5 and then exactly 0, which is not yet below zero, so the
    // song still plays.
    mMusic->Update();
    mMusic->Update();
    EXPECT_DOUBLE_EQ(Info(1).mVolume, 0.0);
    EXPECT_TRUE(mMusic->IsPlaying(1));
    Calls();
    mMusic->Update();
    EXPECT_EQ(Calls(), "BASS_ChannelStop(1)\n"
                       "BASS_ChannelSetAttributes(1, -1, 0, -101)\n");
    EXPECT_FALSE(mMusic->IsPlaying(1));
    EXPECT_DOUBLE_EQ(Info(1).mVolumeAdd, 0.0);

    // Without the stop flag the channel plays on silently; a fade-out from 0 starts nothing.
    mMusic->PlayMusic(1, 0, false);
    // Two steps of 0.6 from 1.0 would end at -0.2. The volume is held at 0, and without the stop
    // flag the channel keeps running.
    mMusic->FadeOut(1, false, 0.6);
    mMusic->Update();
    mMusic->Update();
    EXPECT_TRUE(mMusic->IsPlaying(1));
    mMusic->FadeOut(1, true, 0.1);
    // No step is set at volume 0, though the stop flag is still taken over from the call.
    EXPECT_DOUBLE_EQ(Info(1).mVolumeAdd, 0.0);
    EXPECT_TRUE(Info(1).mStopOnFade);

    // FadeOutAll sets every song's step whatever its volume.
    mMusic->FadeOutAll(false, 0.2);
    EXPECT_DOUBLE_EQ(Info(1).mVolumeAdd, -0.2);

    mMusic->PlayMusic(1, 0, false);
    // A cap below the present volume pulls it down at once; a later volume of 0.3 is under the cap
    // and stays as given.
    mMusic->SetSongMaxVolume(1, 0.5);
    EXPECT_DOUBLE_EQ(Info(1).mVolume, 0.5);
    mMusic->SetSongVolume(1, 0.3);
    EXPECT_DOUBLE_EQ(Info(1).mVolume, 0.3);
    mMusic->PlayMusic(1, 0, false); // plays at its cap
    EXPECT_DOUBLE_EQ(Info(1).mVolume, 0.5);

    // Unknown song ids do nothing.
    mMusic->FadeIn(5, 0, 0.1, false);
    mMusic->SetSongVolume(5, 1.0);
    mMusic->UnloadMusic(5);
    EXPECT_EQ(mMusic->GetMusicInfo(5), nullptr);
}

// The base class can stand in where there is no sound: loading reports failure, and the other
// calls have no effect.
TEST_F(MusicTest, ThePlainInterfaceDoesNothing) {
    MusicInterface silent;
    EXPECT_FALSE(silent.LoadMusic(1, "tune.mod"));
    silent.PlayMusic(1, 0, false);
    silent.FadeIn(1, -1, 0.1, false);
    silent.Update();
    EXPECT_FALSE(silent.IsPlaying(1));
}

// Against the real library on the null output: what would be heard.
TEST_F(MusicTest, AModuleAndAStreamPlayLoopPauseResumeAndFadeOut) {
    Open("bass.dll");
    ASSERT_TRUE(mMusic->LoadMusic(1, "tune.mod"));
    ASSERT_TRUE(mMusic->LoadMusic(2, "theme.ogg"));
    mMusic->SetVolume(1.0);

    for (int id : {1, 2}) {
        // Twenty updates of 0.05 bring the song to full volume.
        mMusic->FadeIn(id, -1, 0.05, false);
        double last = 0;
        for (int update = 0; update < 20; ++update) {
            mMusic->Update();
            // Each update is followed by 1764 rendered frames, 40 ms at 44100 a second, so the
            // loudness measured belongs to that step.
            const double rms = audiotest::Rms(audiotest::Render(441 * 4), 0);
            // Compared at each fifth update, because the music itself gets louder and softer and
            // neighbouring pieces need not rise.
            if (update % 5 == 4) {
                EXPECT_GT(rms, last) << "song " << id << " update " << update; // rising
                last = rms;
            }
        }
        EXPECT_TRUE(mMusic->IsPlaying(id));
        mMusic->PauseAllMusic();
        EXPECT_FALSE(mMusic->IsPlaying(id));
        // A paused song must add nothing at all, so the peak is compared with exactly 0.
        EXPECT_EQ(audiotest::Peak(audiotest::Render(4410), 0), 0.0);
        mMusic->ResumeAllMusic();
        EXPECT_TRUE(mMusic->IsPlaying(id));
        audiotest::Render(4410);

        mMusic->FadeOut(id, true, 0.1);
        // Ten steps of 0.1 bring the volume down to about 0 and a further one stops the song;
        // twelve leave room for rounding.
        for (int update = 0; update < 12; ++update)
            mMusic->Update();
        EXPECT_FALSE(mMusic->IsPlaying(id));
        audiotest::Render(256);
        EXPECT_EQ(audiotest::Peak(audiotest::Render(4410), 0), 0.0) << id;
    }

    // A looping stream goes round past its end (the theme lasts 6 seconds).
    mMusic->PlayMusic(2, 0, false);
    audiotest::Render(44100 * 7);
    EXPECT_TRUE(mMusic->IsPlaying(2));
    // With looping off, the same seven seconds run past the end of the six-second theme, and the
    // song stops.
    mMusic->PlayMusic(2, 0, true);
    audiotest::Render(44100 * 7);
    EXPECT_FALSE(mMusic->IsPlaying(2));
}

TEST_F(MusicTest, MusicAndVoicesShareTheLibrary) {
    Open("bass.dll");
    // A second interface over the same library. Each keeps its own songs, so both can use id 1
    // without freeing the other's.
    auto voices = std::make_unique<BassMusicInterface>(FakeWindow());
    ASSERT_TRUE(voices->LoadMusic(1, "voice.wav"));
    ASSERT_TRUE(mMusic->LoadMusic(1, "theme.ogg"));
    mMusic->PlayMusic(1, 0, false);
    voices->PlayMusic(1, 0, true);
    // Music at the global 40, the voice's stream too: both heard together.
    EXPECT_GT(audiotest::Peak(audiotest::Render(4410), 0), 4000);
    voices.reset(); // its songs go; the music plays on
    EXPECT_TRUE(mMusic->IsPlaying(1));
    EXPECT_GT(audiotest::Rms(audiotest::Render(4410), 0), 100);
}

TEST_F(MusicTest, LoaderThreadsLoadAndFreeVoicesWhileTheMainThreadPlays) {
    Open("bass.dll");
    ASSERT_TRUE(mMusic->LoadMusic(100, "theme.ogg"));
    mMusic->PlayMusic(100, 0, false);
    // Set by the loader and read by the main thread, so it has to be atomic.
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 0; i < 60; ++i) {
            EXPECT_TRUE(mMusic->LoadMusic(i % 4, i % 3 ? "voice.wav" : "tune.mod"));
            // The id loaded two rounds earlier is freed. Ids 0 to 3 thus keep changing between
            // voice, module and nothing while the main thread uses them.
            mMusic->UnloadMusic((i + 2) % 4);
        }
        done = true;
    });
    while (!done) {
        // Any of these ids may be unloaded between two calls. That is allowed, since a call for an
        // unknown id does nothing.
        for (int id = 0; id < 4; ++id) {
            mMusic->PlayMusic(id, 0, true);
            mMusic->FadeOut(id, true, 0.3);
            mMusic->IsPlaying(id);
        }
        mMusic->Update();
        mMusic->PauseAllMusic();
        mMusic->ResumeAllMusic();
        audiotest::Render(256);
    }
    loader.join();
    // The loader does not touch id 100, so this song must have come through all the pausing,
    // resuming and freeing around it.
    EXPECT_TRUE(mMusic->IsPlaying(100));
    EXPECT_GT(audiotest::Rms(audiotest::Render(4410), 0), 100);
}

using MusicDeathTest = MusicTest;

TEST_F(MusicDeathTest, AMissingLibraryOrEntryPointEndsTheProgramWithItsMessage) {
    // This style starts the test program afresh for each expected exit instead of just forking,
    // which matters because threads may be running by now.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The message is matched as a regular expression, hence the escaped dots. It speaks of
    // bass.dll even when another file name was asked for.
    EXPECT_EXIT(Open("bass-absent.dll"), ::testing::ExitedWithCode(1), "Can't find bass\\.dll\\.");
    EXPECT_EXIT(Open("bass-missing-entry.dll"), ::testing::ExitedWithCode(1),
                "BASS_ChannelGetData function not found in bass\\.dll");
    // Either of the two volume functions is enough for the program to start; this library has
    // neither.
    EXPECT_EXIT(Open("bass-no-volume.dll"), ::testing::ExitedWithCode(1),
                "Neither BASS_SetGlobalVolumes or BASS_SetVolume found in bass\\.dll");
}

} // namespace
