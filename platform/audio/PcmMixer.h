#pragma once

#include <cstdint>

// Interleaved PCM in memory: 8-bit unsigned or 16-bit signed (native order, 2-byte aligned),
// 1 or 2 channels.
struct PcmData {
    const uint8_t* bytes = nullptr;
    uint32_t frames = 0;
    int channels = 1;
    int bits = 16;
    // One more frame lies after the last playable one (the start of the next block of a
    // stream): the last frame interpolates towards it instead of holding.
    bool hasNextFrame = false;
};

// Where a voice is in its PCM and how loud it is now. Positions are in source frames as
// 32.32 fixed point, so a step of 1 << 32 plays the PCM at the output's rate.
struct PcmVoiceState {
    uint64_t position = 0;
    float gainLeft = 0.0f;  // gains now in force; they glide to the targets of the next mix
    float gainRight = 0.0f; // over kGainRampFrames so that volume and pan changes do not click
    bool gainsSet = false;  // false until the first mix, which starts at the targets at once
};

// The inner loop every voice of the output runs: reads PCM at any rate (linear
// interpolation), applies left and right gains and adds into a stereo float block.
class PcmMixer {
public:
    static constexpr int kGainRampFrames = 64;
    static constexpr uint64_t kUnitStep = uint64_t(1) << 32;

    // Adds up to `frames` output frames. Returns how many it produced: fewer than asked only
    // when a voice that does not loop reached the end of its data (the position then stays
    // at the end). A looping voice wraps around.
    static int Mix(const PcmData& data, uint64_t step, bool loop, float targetLeft, float targetRight,
                   PcmVoiceState& state, float* out, int frames);

    // The step that plays `sourceRate` Hz at `outputRate` Hz.
    static uint64_t StepFor(uint32_t sourceRate, uint32_t outputRate);
};
