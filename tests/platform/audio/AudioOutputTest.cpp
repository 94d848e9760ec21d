/*
 * Checks how the shared output sums its sources, applies the volume and converts to 16-bit stereo.
 * Where sound is measured, a test pulls blocks itself through audiotest::Render on the null back
 * end, so results do not depend on timing; the device test instead waits for the back end to pull.
 * AudioOutput::Shared outlives each test, so SetUp resets back end and volume, and a source that
 * has not finished must be removed by its test before it goes out of scope.
 */
#include "platform/audio/AudioOutput.h"

#include "platform/audio/WaveOutMixer.h"
#include "tests/platform/audio/AudioTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <thread>
#include <vector>

extern "C" AudioOutput* BwSharedAudioOutput();

namespace {

// A constant level on both channels for a number of frames, then done.
class ConstantSource : public AudioSource {
public:
    ConstantSource(float level, int frames) : mLevel(level), mLeft(frames) {}
    // Adds to the block instead of overwriting it, so that sources can sum up. With 300 frames to
    // play, a second call for 200 adds the last 100, leaves the rest alone and already returns
    // false.
    bool MixInto(float* out, int frames) override {
        mCalls++;
        mLastFrames = frames;
        const int n = std::min(frames, mLeft);
        for (int i = 0; i < n * 2; ++i)
            out[i] += mLevel;
        mLeft -= n;
        return mLeft > 0;
    }
    // Atomic because the device back end may call MixInto on another thread while the test reads.
    std::atomic<int> mCalls{0};
    std::atomic<int> mLastFrames{0};

private:
    float mLevel;
    int mLeft;
};

class AudioOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        audiotest::UseNullOutput();
        AudioOutput::Shared().SetWaveOutVolume(AudioOutput::kMaxWaveOutVolume);
    }
};

TEST_F(AudioOutputTest, TheProgramPublishesItsOutput) {
    EXPECT_EQ(BwSharedAudioOutput(), &AudioOutput::Shared());
}

TEST_F(AudioOutputTest, SourcesAddUpSaturateAndAreDroppedWhenDone) {
    AudioOutput& output = AudioOutput::Shared();
    ConstantSource quarter(0.25f, 100000), loud(0.9f, 300);
    output.AddSource(&quarter);
    output.AddSource(&quarter); // once only
    output.AddSource(&loud);
    EXPECT_EQ(output.GetSourceCount(), 2);

    // 0.25 + 0.9 is 1.15, or 37683 in 16-bit steps; wrapped instead of saturated it would turn
    // negative.
    auto mixed = audiotest::Render(200);
    EXPECT_EQ(mixed[0], 32767); // 1.15 saturates
    auto rest = audiotest::Render(200);
    // Samples interleave left and right, so this is the left one of frame 99, the last frame with
    // the loud source in it. Later frames hold 0.25 * 32768 = 8192.
    EXPECT_EQ(rest[2 * 99], 32767); // the loud one plays 100 more frames
    EXPECT_EQ(rest[2 * 199], 8192);
    EXPECT_EQ(output.GetSourceCount(), 1); // the loud one finished and was dropped
    EXPECT_FALSE(output.HasSource(&loud));

    output.SetWaveOutVolume(AudioOutput::kMaxWaveOutVolume / 2);
    EXPECT_NEAR(audiotest::Render(10)[0], 4096, 1);

    output.RemoveSource(&quarter);
    EXPECT_EQ(audiotest::Peak(audiotest::Render(10), 0), 0.0);
}

// Levels that meet every edge of the conversion to 16 bits, one per frame and channel. Far
// too loud levels (1e30, infinity) once came out as -32768, a click of the wrong sign.
class TableSource : public AudioSource {
public:
    explicit TableSource(std::vector<float> levels) : mLevels(std::move(levels)) {}
    // Starts from the first level at each call and never ends. The expected values below rely on
    // Render asking for its frames in one call.
    bool MixInto(float* out, int frames) override {
        for (int i = 0; i < frames * 2; ++i)
            out[i] += mLevels[static_cast<std::size_t>(i) % mLevels.size()];
        return true;
    }

private:
    std::vector<float> mLevels;
};

TEST_F(AudioOutputTest, LevelsRoundToNearestEvenAndSaturate) {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> levels = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 -1.0f,
                                 2.0f,
                                 -2.0f,
                                 inf,
                                 -inf,
                                 1e30f,
                                 -1e30f,
                                 std::numeric_limits<float>::quiet_NaN(),
                                 65536.0f};
    for (int k = -4; k <= 4; ++k) // ties, and the floats either side of them
        for (const float base : {0.0f, 100.0f, 32766.0f, -32767.0f}) {
            // At full volume, base 0 with k 0 lands on 0.5 and rounds to the even 0, k 1 lands on
            // 1.5 and rounds to 2. The large bases carry ties across both ends of the 16-bit
            // range.
            const float tie = (base + static_cast<float>(k) + 0.5f) / 32768.0f;
            levels.insert(levels.end(), {tie, std::nextafter(tie, -inf), std::nextafter(tie, inf)});
        }
    levels.push_back(0.25f); // an odd count, so that the vector loop leaves a tail
    TableSource table(levels);
    AudioOutput& output = AudioOutput::Shared();
    output.AddSource(&table);
    for (const int volume : {AudioOutput::kMaxWaveOutVolume, AudioOutput::kMaxWaveOutVolume / 3}) {
        output.SetWaveOutVolume(volume);
        const float scale = 32768.0f * static_cast<float>(volume) / AudioOutput::kMaxWaveOutVolume;
        // 12 fixed levels, 108 around ties and one more make 121, so 126 frames or 252 samples go
        // through the table twice; the odd count puts each level on both channels.
        const int frames = static_cast<int>(levels.size()) + 5;
        const auto mixed = audiotest::Render(frames);
        for (int i = 0; i < frames * 2; ++i) {
            const float level = levels[static_cast<std::size_t>(i) % levels.size()];
            const float v = level * scale;
            // NaN compares false with both limits and would reach lrintf, which has no defined
            // result for it, so it is tested first. lrintf rounds ties to even in the default
            // rounding mode.
            const long expected = std::isnan(v)    ? -32768
                                  : v >= 32767.0f  ? 32767
                                  : v <= -32768.0f ? -32768
                                                   : std::lrintf(v);
            ASSERT_EQ(mixed[static_cast<std::size_t>(i)], expected)
                << "level " << level << " at volume " << volume;
        }
    }
    output.RemoveSource(&table);
}

TEST_F(AudioOutputTest, TheMixerVolumeIsTheWaveOutVolume) {
    HMIXER mixer = nullptr;
    ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER), MMSYSERR_NOERROR);
    MIXERLINEA line{};
    line.cbStruct = sizeof(line);
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    // Each step feeds the next: the component type finds the line, the line's ID finds its volume
    // control, and the control's ID addresses the value.
    ASSERT_EQ(mixerGetLineInfoA(mixer, &line, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_NOERROR);
    MIXERCONTROLA control{};
    MIXERLINECONTROLSA controls{sizeof(controls), line.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, 1,
                                sizeof(control),  &control};
    ASSERT_EQ(mixerGetLineControlsA(mixer, &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE), MMSYSERR_NOERROR);
    MIXERCONTROLDETAILS_UNSIGNED value{20000};
    MIXERCONTROLDETAILS details{sizeof(details), control.dwControlID, 1, 0, sizeof(value), &value};
    ASSERT_EQ(mixerSetControlDetails(mixer, &details, MIXER_SETCONTROLDETAILSF_VALUE), MMSYSERR_NOERROR);
    EXPECT_EQ(AudioOutput::Shared().GetWaveOutVolume(), 20000u);
    // Cleared so that 20000 can only come from the read below.
    value.dwValue = 0;
    ASSERT_EQ(mixerGetControlDetailsA(mixer, &details, MIXER_GETCONTROLDETAILSF_VALUE), MMSYSERR_NOERROR);
    EXPECT_EQ(value.dwValue, 20000u);
    EXPECT_EQ(mixerClose(mixer), MMSYSERR_NOERROR);

    // Closed, foreign and missing handles are refused, other mixers and lines do not exist.
    EXPECT_EQ(mixerGetControlDetailsA(mixer, &details, MIXER_GETCONTROLDETAILSF_VALUE), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mixerClose(mixer), MMSYSERR_INVALHANDLE);
    HMIXER other = nullptr;
    EXPECT_EQ(mixerOpen(&other, 1, 0, 0, MIXER_OBJECTF_MIXER), MMSYSERR_BADDEVICEID);
    ASSERT_EQ(mixerOpen(&other, 0, 0, 0, MIXER_OBJECTF_MIXER), MMSYSERR_NOERROR);
    line.dwComponentType = 0x1234;
    EXPECT_EQ(mixerGetLineInfoA(other, &line, MIXER_GETLINEINFOF_COMPONENTTYPE), MIXERR_INVALLINE);
    mixerClose(other);
}

// Silenced for a crash, the output plays nothing from the next block on, without waiting
// for the lock that the crashed thread may hold or touching its sources: true when so.
bool SilenceForCrashHolds() {
    AudioOutput& output = AudioOutput::Shared();
    ConstantSource source(0.5f, 1 << 30);
    output.AddSource(&source);
    // Proves the source is heard first, 0.5 * 32768 = 16384; silence later would mean nothing
    // without it.
    const bool playing = audiotest::Peak(audiotest::Render(64), 0) == 16384;
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::thread crashed([&] {
        AudioOutputLock lock(output);
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!held)
        std::this_thread::yield();
    // Called only once the other thread holds the lock. If this or Render waited for it, the
    // function would hang, as release is set after both.
    AudioOutput::SilenceForCrash();
    const int callsBefore = source.mCalls;
    const std::vector<int16_t> block = audiotest::Render(64);
    const bool silent =
        audiotest::Peak(block, 0) == 0 && audiotest::Peak(block, 1) == 0 && source.mCalls == callsBefore;
    release = true;
    // Joined before the locals that the thread uses by reference go away.
    crashed.join();
    output.RemoveSource(&source);
    return playing && silent && AudioOutput::IsSilencedForCrash();
}

// In a child process: the silence is for good.
TEST_F(AudioOutputTest, SilencedForACrashEveryBlockIsSilenceAtOnce) {
    EXPECT_EXIT(std::exit(SilenceForCrashHolds() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    // The flag was set in the child process only, so this one can still play.
    EXPECT_FALSE(AudioOutput::IsSilencedForCrash());
}

TEST_F(AudioOutputTest, TheDeviceBackEndPullsSourcesAndClosesCleanly) {
    AudioOutput& output = AudioOutput::Shared();
    output.SelectBackEnd(AudioOutput::BackEnd::Device); // SDL's dummy driver under tests
    output.Acquire();
    ConstantSource source(0.1f, 1 << 30);
    output.AddSource(&source);
    // Waits at most 200 * 10 ms, 2 seconds, for the first pull and goes on as soon as it comes.
    for (int i = 0; i < 200 && source.mCalls == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(source.mCalls.load(), 0);
    // Nothing is heard from the silent driver: it takes long blocks, waking its thread less.
    EXPECT_EQ(source.mLastFrames.load(), AudioOutput::kSilentBlockFrames);
    output.RemoveSource(&source);
    output.Release();
    EXPECT_EQ(output.GetUserCount(), 0);
    output.SelectBackEnd(AudioOutput::BackEnd::Null);
}

} // namespace
