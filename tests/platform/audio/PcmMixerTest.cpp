/*
 * Mixes small hand-made sample arrays through PcmMixer::Mix and compares the interleaved stereo
 * floats with values worked out by hand. The tests go through MixAll, which supplies a zeroed
 * buffer, so frames the mixer does not produce read as silence. What carries over from one mix to
 * the next sits in PcmVoiceState: the position, with whole source frames in its upper 32 bits, and
 * the gains last reached. A test that reuses a state continues a voice.
 */
#include "platform/audio/PcmMixer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<float> MixAll(const PcmData& data, uint64_t step, bool loop, float left, float right,
                          PcmVoiceState& state, int frames, int* produced = nullptr) {
    std::vector<float> out(static_cast<size_t>(frames) * 2, 0.0f);
    const int n = PcmMixer::Mix(data, step, loop, left, right, state, out.data(), frames);
    if (produced) *produced = n;
    return out;
}

TEST(PcmMixerTest, EveryFormatReadsFullScaleExactly) {
    // Each array serves as four mono or two stereo frames, hence 4 / channels below. 16-bit
    // samples are divided by 32768, so 32767 comes just short of 1; 8-bit ones are unsigned around
    // 128, so 192 gives (192 - 128) / 128 = 0.5 and 0 gives -1.
    const int16_t s16[] = {16384, -16384, 0, 32767};
    const uint8_t u8[] = {192, 64, 128, 0};
    struct Case {
        const void* bytes;
        int channels;
        int bits;
        float left0, right0, left1, right1;
    } cases[] = {
        {s16, 1, 16, 0.5f, 0.5f, -0.5f, -0.5f},
        {s16, 2, 16, 0.5f, -0.5f, 0.0f, 32767 / 32768.0f},
        {u8, 1, 8, 0.5f, 0.5f, -0.5f, -0.5f},
        {u8, 2, 8, 0.5f, -0.5f, 0.0f, -1.0f},
    };
    for (const Case& c : cases) {
        PcmData data{static_cast<const uint8_t*>(c.bytes), static_cast<uint32_t>(4 / c.channels), c.channels,
                     c.bits};
        PcmVoiceState state;
        auto out = MixAll(data, PcmMixer::kUnitStep, false, 1.0f, 1.0f, state, 2);
        EXPECT_FLOAT_EQ(out[0], c.left0) << c.bits << " bits, " << c.channels << " channels";
        EXPECT_FLOAT_EQ(out[1], c.right0);
        EXPECT_FLOAT_EQ(out[2], c.left1);
        EXPECT_FLOAT_EQ(out[3], c.right1);
    }
}

TEST(PcmMixerTest, HalfRateInterpolatesBetweenFrames) {
    const int16_t s[] = {0, 16384, 0};
    PcmData data{reinterpret_cast<const uint8_t*>(s), 3, 1, 16};
    PcmVoiceState state;
    int produced = 0;
    auto out = MixAll(data, PcmMixer::StepFor(22050, 44100), false, 1.0f, 1.0f, state, 8, &produced);
    EXPECT_EQ(produced, 6); // 3 source frames at half speed
    // Output frame i reads source position i / 2, so frame 1 lies halfway between 0 and 0.5.
    const float expected[] = {0.0f, 0.25f, 0.5f, 0.25f, 0.0f, 0.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(out[i * 2], expected[i]) << i;
    EXPECT_EQ(out[12], 0.0f); // nothing past the end
}

TEST(PcmMixerTest, OneShotStopsAtTheEndAndLoopWraps) {
    const int16_t s[] = {1000, 2000, 3000};
    PcmData data{reinterpret_cast<const uint8_t*>(s), 3, 1, 16};
    PcmVoiceState once;
    int produced = 0;
    MixAll(data, PcmMixer::kUnitStep, false, 1.0f, 1.0f, once, 5, &produced);
    EXPECT_EQ(produced, 3);
    EXPECT_EQ(once.position >> 32, 3u);

    PcmVoiceState looped;
    auto out = MixAll(data, PcmMixer::kUnitStep, true, 1.0f, 1.0f, looped, 7, &produced);
    EXPECT_EQ(produced, 7);
    EXPECT_FLOAT_EQ(out[3 * 2], 1000 / 32768.0f);
    EXPECT_FLOAT_EQ(out[6 * 2], 1000 / 32768.0f);
    EXPECT_EQ(looped.position >> 32, 1u);
}

TEST(PcmMixerTest, FollowingFrameIsUsedAcrossABlockSeam) {
    const int16_t s[] = {0, 16384, 32000}; // the third frame belongs to the next block
    // The last field lets the mixer read one frame beyond the count of 2. Output frame 3 sits at
    // 1.5 and blends 16384 with 32000, yet only the two counted frames are played, which gives
    // four outputs.
    PcmData data{reinterpret_cast<const uint8_t*>(s), 2, 1, 16, true};
    PcmVoiceState state;
    int produced = 0;
    auto out = MixAll(data, PcmMixer::StepFor(22050, 44100), false, 1.0f, 1.0f, state, 8, &produced);
    EXPECT_EQ(produced, 4);
    EXPECT_FLOAT_EQ(out[3 * 2], (16384 + 32000) / 2 / 32768.0f);
}

TEST(PcmMixerTest, GainChangesGlideThenHold) {
    std::vector<int16_t> s(400, 16384);
    PcmData data{reinterpret_cast<const uint8_t*>(s.data()), 400, 1, 16};
    PcmVoiceState state;
    auto first = MixAll(data, PcmMixer::kUnitStep, false, 1.0f, 1.0f, state, 10);
    EXPECT_FLOAT_EQ(first[0], 0.5f); // the first mix starts at its gains at once
    // The state holds gains of 1 from the first mix, so this one glides from there to 0 and 0.5.
    // kGainRampFrames has to stay below 200, or the checks index past the buffer.
    auto second = MixAll(data, PcmMixer::kUnitStep, false, 0.0f, 0.5f, state, 200);
    EXPECT_GT(second[0], 0.4f);
    EXPECT_LT(second[(PcmMixer::kGainRampFrames / 2) * 2], 0.4f);
    EXPECT_FLOAT_EQ(second[PcmMixer::kGainRampFrames * 2], 0.0f);
    EXPECT_FLOAT_EQ(second[PcmMixer::kGainRampFrames * 2 + 1], 0.25f);
    EXPECT_FLOAT_EQ(second[199 * 2 + 1], 0.25f);
}

} // namespace
