/*
 * Drives DSoundManager against real sound files and judges it by what is heard: the fixture writes
 * two WAVs, a test loads one under an id, asks for an instance, plays it, and measures the samples
 * that Render hands back. Output advances only as far as a test renders, so the frame counts
 * decide what has finished playing. Failures are injected through the static values of
 * DirectSoundFaults and time through a replaceable source; both are shared state that outlives a
 * single manager. The last two tests run loads on other threads while the test thread carries on.
 */
#include "sound/DSoundInstance.h"
#include "tests/sound/SoundTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using soundtest::FakeWindow;
using soundtest::SoundTest;

// The two sounds differ in length on purpose. The tone lasts 44100 frames, longer than most tests
// render, while the click has 100 frames, so a single Render(200) runs past its end.
class DSoundManagerTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        // A second of 1000 Hz at 44100 Hz, half scale, and a short click.
        Write("tone.wav", audiotest::Wav(1, 44100, 16, audiotest::Sine16(44100, 1, 1000, 44100)));
        Write("click.wav", audiotest::Wav(1, 44100, 16, audiotest::Sine16(100, 1, 1000, 44100)));
    }
    void TearDown() override {
        // A test may have installed lambdas that refer to its own local clock. That variable is
        // gone once the test body ends, so the source has to be dropped here before anything reads
        // the time again.
        SetTimeSourceForTesting(nullptr, nullptr);
        SoundTest::TearDown();
    }
};

// The curve is not the plain 20 * log10: that would give -602 for 0.5 and -2602 for 0.05, where
// -605 and -1956 are expected. The floor shows between 0.0432, which still gives -2000, and 0.04,
// which drops straight to -10000. Volumes above 1 are held at 0, and negative ones and NaN count
// as silence.
TEST(VolumeToDirectSoundTest, LogarithmicWithASilenceFloor) {
    const struct {
        double volume;
        int expected;
    } cases[] = {{1.0, 0},        {0.5, -605},    {0.05, -1956},
                 {0.0432, -2000}, {0.04, -10000}, {0.0, -10000},
                 {-1.0, -10000},  {2.0, 0},       {std::numeric_limits<double>::quiet_NaN(), -10000}};
    for (const auto& c : cases)
        EXPECT_EQ(DSoundManager::VolumeToDirectSound(c.volume), c.expected) << c.volume;
}

// Three causes lead to the same silent manager: the device cannot be created, there is no window,
// or the library is gone. Loading then reports success without storing a sound, and an instance is
// still handed out, so callers can play and adjust it without checking for null.
TEST_F(DSoundManagerTest, WithoutDirectSoundEverythingIsSilent) {
    DirectSoundFaults::sCreate = DSERR_NODRIVER;
    DSoundManager failed(FakeWindow());
    // The injected error is cleared first, so that the next manager fails because of its null
    // window and nothing else.
    DirectSoundFaults::Reset();
    DSoundManager noWindow(nullptr);
    // The library goes only after the first two managers are built, because their failures are
    // meant to have other causes. The freed handle is nulled so that it is not used again.
    FreeLibrary(mLibrary);
    mLibrary = nullptr;
    DSoundManager noLibrary(FakeWindow());
    for (DSoundManager* manager : {&failed, &noWindow, &noLibrary}) {
        EXPECT_FALSE(manager->Initialized());
        EXPECT_TRUE(manager->LoadSound(5, "tone"));
        EXPECT_EQ(manager->GetNumSounds(), 0);
        SoundInstance* instance = manager->GetSoundInstance(5);
        ASSERT_NE(instance, nullptr);
        EXPECT_FALSE(instance->Play(false, true));
        EXPECT_FALSE(instance->IsPlaying());
        instance->SetVolume(0.5);
        instance->AdjustPitch(3);
    }
}

TEST_F(DSoundManagerTest, WithoutThePriorityLevelSoundStillPlays) {
    DirectSoundFaults::sPriorityLevel = DSERR_ALLOCATED;
    DSoundManager manager(FakeWindow());
    ASSERT_TRUE(manager.Initialized());
    ASSERT_TRUE(manager.LoadSound(1, "tone"));
    SoundInstance* instance = manager.GetSoundInstance(1);
    ASSERT_TRUE(instance->Play(false, true));
    // At 44100 Hz, 441 frames hold ten full periods of the tone, enough to meet its half-scale
    // peak of about 16383.
    EXPECT_GT(audiotest::Peak(audiotest::Render(441), 0), 16000);
}

// Names take ids downwards from 1023, while GetFreeSoundId still answers 0 with two names loaded,
// so ids picked by hand and ids given to names stay at opposite ends of the table.
TEST_F(DSoundManagerTest, NamesGetIdsFromTheTopAndAreLoadedOnce) {
    DSoundManager manager(FakeWindow());
    ASSERT_TRUE(manager.Initialized());
    EXPECT_EQ(manager.LoadSoundByName("tone"), 1023);
    EXPECT_EQ(manager.LoadSoundByName("click"), 1022);
    ASSERT_EQ(std::remove("tone.wav"), 0);
    EXPECT_EQ(manager.LoadSoundByName("tone"), 1023); // the file is not read again
    EXPECT_EQ(manager.LoadSoundByName("missing"), -1);
    // The failed name is not counted, since the count covers loaded sounds and not stored names.
    EXPECT_EQ(manager.GetNumSounds(), 2);
    EXPECT_EQ(manager.GetFreeSoundId(), 0);
    // One second of mono 16-bit sound: 44100 frames of 2 bytes.
    EXPECT_EQ(manager.GetDataSize(1023), 88200u);
    manager.ReleaseSound(1023);
    EXPECT_EQ(manager.GetSoundInstance(1023), nullptr);
    EXPECT_EQ(manager.GetNumSounds(), 1);
}

TEST_F(DSoundManagerTest, IdsOutsideTheTablesAreRefused) {
    DSoundManager manager(FakeWindow());
    // Valid ids run from 0 to 1023. The list holds the nearest value beyond each end, -1 and 1024,
    // and one far beyond each.
    for (int id : {-1, -1024, 1024, 5000}) {
        EXPECT_FALSE(manager.LoadSound(id, "tone")) << id;
        EXPECT_FALSE(manager.SetBaseVolume(id, 0.5)) << id;
        EXPECT_FALSE(manager.SetBasePan(id, 100)) << id;
        EXPECT_EQ(manager.GetSoundInstance(id), nullptr) << id;
        EXPECT_EQ(manager.FindPlayingInstance(id), nullptr) << id;
        // These two calls return nothing, so the check is that they leave the tables alone and do
        // not crash.
        manager.ReleaseSound(id);
        manager.StopSound(id);
        EXPECT_FALSE(manager.LoadWav(id, "tone.wav")) << id;
        EXPECT_FALSE(manager.WriteCachedWav(id, "out.wav")) << id;
    }
    EXPECT_EQ(manager.GetNumSounds(), 0);
}

TEST_F(DSoundManagerTest, InstanceVolumePanAndPitchAreHeard) {
    DSoundManager manager(FakeWindow());
    ASSERT_TRUE(manager.LoadSound(7, "tone"));
    SoundInstance* instance = manager.GetSoundInstance(7);
    ASSERT_NE(instance, nullptr);
    // Looped and without auto-release: the test keeps adjusting this one instance through its
    // pointer and gives it back itself at the end.
    ASSERT_TRUE(instance->Play(true, false));
    const double full = audiotest::Peak(audiotest::Render(4410), 0);
    EXPECT_NEAR(full, 16383, 40);
    EXPECT_NEAR(audiotest::Frequency(audiotest::Render(8820), 0), 1000, 5);

    // The three volumes multiply: 0.5 * 1.0 * 1.0 is -605 hundredths of a decibel.
    instance->SetVolume(0.5);
    // These 256 frames are thrown away so that the measurement starts after the change of volume
    // has taken effect.
    audiotest::Render(256);
    // The attenuation is in hundredths of a decibel, so the amplitude ratio is 10 to the power of
    // value / 2000. For -605 that is about 0.498.
    EXPECT_NEAR(audiotest::Peak(audiotest::Render(4410), 0) / full, std::pow(10.0, -605 / 2000.0), 0.005);
    manager.SetVolume(0.5); // the manager's volume reaches playing instances
    audiotest::Render(256);
    // The factors are multiplied first and the product converted once: 0.5 * 0.5 = 0.25 goes
    // through the curve, which is not the same as adding -605 twice.
    EXPECT_NEAR(audiotest::Peak(audiotest::Render(4410), 0) / full,
                std::pow(10.0, DSoundManager::VolumeToDirectSound(0.25) / 2000.0), 0.005);
    manager.SetVolume(1.0);
    instance->SetVolume(1.0);

    // Pan and base pan add up, kept inside DirectSound's range.
    instance->SetBasePan(-8000);
    // The sum of -16000 is held at -10000, which is hard left: the left channel keeps its full
    // level and the right is exactly zero.
    instance->SetPan(-8000);
    audiotest::Render(256);
    auto panned = audiotest::Render(4410);
    EXPECT_NEAR(audiotest::Peak(panned, 0), full, 40);
    EXPECT_EQ(audiotest::Peak(panned, 1), 0.0);
    instance->SetPan(0);
    instance->SetBasePan(0);

    auto* dsInstance = static_cast<DSoundInstance*>(instance);
    DWORD frequency = 0;
    // The rate is 44100 * 2^(semitones / 12), held between 100 and 100000. Twelve semitones double
    // it to 88200; 36 would give 352800 and stop at the upper limit; -120 would give about 43 and
    // stop at the lower one.
    const struct {
        double semitones;
        DWORD expected;
    } pitches[] = {
        {12, 88200}, {36, 100000}, {-120, 100}, {-12, 22049} /* 22049.99..., truncated */, {0, 44100}};
    for (const auto& p : pitches) {
        instance->AdjustPitch(p.semitones);
        dsInstance->GetBuffer()->GetFrequency(&frequency);
        EXPECT_EQ(frequency, p.expected) << p.semitones;
    }
    instance->AdjustPitch(12);
    audiotest::Render(1000);
    EXPECT_NEAR(audiotest::Frequency(audiotest::Render(8820), 0), 2000, 10);
    instance->Release();
}

TEST_F(DSoundManagerTest, BaseVolumeAndPanOfAnIdReachNewInstances) {
    DSoundManager manager(FakeWindow());
    ASSERT_TRUE(manager.LoadSound(3, "tone"));
    ASSERT_TRUE(manager.SetBaseVolume(3, 0.5));
    ASSERT_TRUE(manager.SetBasePan(3, 10000));
    // The base values are set before the instance is asked for, because the test is about what a
    // new instance starts with. A base pan of 10000 is hard right, so the left channel must be
    // empty.
    SoundInstance* instance = manager.GetSoundInstance(3);
    instance->Play(true, false);
    auto s = audiotest::Render(4410);
    EXPECT_EQ(audiotest::Peak(s, 0), 0.0);
    EXPECT_NEAR(audiotest::Peak(s, 1), 16383 * std::pow(10.0, -605 / 2000.0), 60);
}

TEST_F(DSoundManagerTest, ThirtyTwoInstancesAtOnceAndNoMore) {
    DSoundManager manager(FakeWindow());
    ASSERT_TRUE(manager.LoadSound(1, "tone"));
    SoundInstance* instances[32];
    for (auto& instance : instances) {
        instance = manager.GetSoundInstance(1);
        ASSERT_NE(instance, nullptr);
        instance->Play(true, false);
    }
    EXPECT_EQ(manager.GetSoundInstance(1), nullptr);
    // All 32 instances play the same id, and the one in the first slot is the answer.
    EXPECT_EQ(manager.FindPlayingInstance(1), instances[0]);
    instances[5]->Release();
    EXPECT_FALSE(instances[5]->IsPlaying());
    EXPECT_NE(manager.GetSoundInstance(1), nullptr); // the released slot is reused
    // Only one slot was freed, and the instance just obtained holds it although it was never
    // played.
    EXPECT_EQ(manager.GetSoundInstance(1), nullptr);
    manager.ReleaseChannels();
    EXPECT_NE(manager.GetSoundInstance(1), nullptr);
}

TEST_F(DSoundManagerTest, StoppedAutoReleaseInstancesAreReclaimed) {
    DWORD now = 100000;
    // Sleeping moves the same counter as the test does, so no real time passes and the clock
    // stands still unless somebody advances it.
    SetTimeSourceForTesting([&] { return now; }, [&](DWORD ms) { now += ms; });
    DSoundManager manager(FakeWindow());
    ASSERT_TRUE(manager.LoadSound(1, "tone"));
    ASSERT_TRUE(manager.LoadSound(2, "click"));
    SoundInstance* looping = manager.GetSoundInstance(1);
    looping->Play(true, true);
    // The looping instance has one slot and these take the other 31. They are never played with
    // auto-release, so the looping one is the only candidate for reclaiming later.
    for (int i = 1; i < 32; ++i)
        ASSERT_NE(manager.GetSoundInstance(1), nullptr);
    EXPECT_EQ(manager.GetSoundInstance(2), nullptr);

    manager.StopAllSounds();
    EXPECT_FALSE(looping->IsPlaying());
    EXPECT_TRUE(static_cast<DSoundInstance*>(looping)->GetAutoRelease()); // kept through the stop
    EXPECT_NE(manager.GetSoundInstance(2), nullptr);                      // its slot was reclaimed

    // A finished one-shot with auto-release is purged once a second has passed.
    manager.ReleaseChannels();
    SoundInstance* once = manager.GetSoundInstance(2);
    once->Play(false, true);
    audiotest::Render(200);
    EXPECT_FALSE(once->IsPlaying());
    now += 1001;
    // All 32 requests can succeed only if the slot of the finished one-shot was given up as well.
    for (int i = 0; i < 32; ++i)
        EXPECT_NE(manager.GetSoundInstance(2), nullptr) << i;
}

TEST_F(DSoundManagerTest, AFailedDuplicatePlaysNothingAndTheGameGoesOn) {
    DSoundManager manager(FakeWindow());
    ASSERT_TRUE(manager.LoadSound(1, "tone"));
    for (HRESULT failure : {DSERR_OUTOFMEMORY, DSERR_INVALIDPARAM, DSERR_ALLOCATED, DSERR_INVALIDCALL,
                            DSERR_UNINITIALIZED, DSERR_GENERIC}) {
        // Whatever the error code, a failed duplicate must yield null and a line in the log, never
        // an instance without a buffer.
        DirectSoundFaults::sDuplicate = failure;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(manager.GetSoundInstance(1), nullptr);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("not played"), std::string::npos) << log;
    }
    DirectSoundFaults::Reset();
    ::testing::internal::CaptureStderr();
    manager.GetSoundInstance(1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("not played"), std::string::npos);
    // The call above took one slot, so 31 must be left. Had any of the failed attempts kept its
    // slot, this loop would run out early.
    for (int i = 1; i < 32; ++i)
        EXPECT_NE(manager.GetSoundInstance(1), nullptr); // no slot was lost
}

TEST_F(DSoundManagerTest, APlayingInstanceOutlivesTheReleaseOfItsSound) {
    DSoundManager manager(FakeWindow());
    ASSERT_TRUE(manager.LoadSound(9, "tone"));
    SoundInstance* instance = manager.GetSoundInstance(9);
    instance->Play(true, false);
    manager.ReleaseSound(9);
    manager.ReleaseSounds();
    EXPECT_TRUE(instance->IsPlaying());
    EXPECT_NEAR(audiotest::Peak(audiotest::Render(4410), 0), 16383, 40);
    ASSERT_TRUE(manager.LoadSound(9, "click")); // a new sound under the same id
    // The click was loaded but not played, so this level can come only from the old instance,
    // still looping the tone.
    EXPECT_NEAR(audiotest::Peak(audiotest::Render(4410), 0), 16383, 40);
}

TEST_F(DSoundManagerTest, MasterVolumeIsTheWaveOutVolume) {
    DSoundManager manager(FakeWindow());
    // The wave-out volume has 16 bits: 0.5 * 65535 = 32767.5 is cut to 32767. Reading it back
    // gives slightly less than 0.5, hence the tolerance.
    manager.SetMasterVolume(0.5);
    EXPECT_EQ(AudioOutput::Shared().GetWaveOutVolume(), 32767u);
    EXPECT_NEAR(manager.GetMasterVolume(), 0.5, 1e-4);
    manager.SetMasterVolume(7.0);
    EXPECT_DOUBLE_EQ(manager.GetMasterVolume(), 1.0);
}

// A name another thread is loading is answered only when that load is over: never an id
// without its sound. Loads of the name are held in the opening of its file (a named pipe)
// until the test lets them go; whichever thread came second has had every chance to
// answer too early by then.
TEST_F(DSoundManagerTest, LoaderThreadsAskingForANameBeingLoadedWaitForIt) {
    DSoundManager manager(FakeWindow());
    ASSERT_TRUE(manager.Initialized());
    ASSERT_EQ(mkfifo("held.wav", 0600), 0);
    // -2 means no answer yet, as -1 is already the answer for a failed load.
    std::atomic<int> answers[2] = {-2, -2};
    std::thread threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread([&, i] { answers[i] = manager.LoadSoundByName("held"); });
    for (int i = 0; i < 100 && answers[0] == -2 && answers[1] == -2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(answers[0], -2);
    EXPECT_EQ(answers[1], -2);
    // Opening a pipe for writing waits until a reader has it open, so this line also meets the
    // loading thread if it is late. Closing without writing gives that reader an immediate end of
    // file.
    const int writer = open("held.wav", O_WRONLY); // lets the opening go: an empty pipe
    ASSERT_GE(writer, 0);
    close(writer);
    for (std::thread& thread : threads)
        thread.join();
    // A pipe is no sound file: the load fails, and its name stays stored, so the caller that
    // waited gets the id as any later one would.
    EXPECT_EQ(std::min(answers[0].load(), answers[1].load()), -1);
    // Either thread may have come first, so the answers are compared by size and not by index.
    EXPECT_EQ(std::max(answers[0].load(), answers[1].load()), 1023);
    ASSERT_EQ(std::remove("held.wav"), 0);
}

TEST_F(DSoundManagerTest, LoaderThreadsAndTheMainThreadShareTheTables) {
    DSoundManager manager(FakeWindow());
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 0; i < 100; ++i) {
            manager.LoadSound(i % 8, i % 2 ? "tone" : "click");
            // Id (i + 3) % 8 was last loaded five rounds earlier, so the table always changes
            // under the main thread: some ids hold a sound, others have just lost theirs.
            manager.ReleaseSound((i + 3) % 8);
        }
        done = true;
    });
    while (!done) {
        for (int id = 0; id < 8; ++id) {
            // Null is a normal result here, as the loader may have released the id or not loaded
            // it yet. The test passes if nothing crashes or hangs.
            if (SoundInstance* instance = manager.GetSoundInstance(id)) {
                instance->Play(false, true);
                instance->SetVolume(0.7);
            }
        }
        audiotest::Render(64);
        manager.StopAllSounds();
    }
    loader.join();
}

} // namespace
