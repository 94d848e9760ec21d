#pragma once

#include "platform/audio/AudioSource.h"
#include "platform/audio/PcmMixer.h"
#include "platform/bass/BassDecoder.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class ModuleDecoder;

// One module or stream of the music library, playing into the shared output. Every
// operation but construction runs with the output's lock held (the mixer reads the same
// state from its own thread).
//
// Gains are linear: the channel volume (0..100), the global volume of its kind (0..10000),
// for modules the amplification (0..100, 50 = as authored), and the pan as a balance
// (-100 silences the right side, 100 the left).
class BassChannel : public AudioSource {
public:
    enum class Kind { Module, Stream };

    BassChannel(Kind kind, std::unique_ptr<BassDecoder> decoder, uint32_t flags,
                const std::atomic<bool>* outputStarted);
    ~BassChannel() override;

    bool MixInto(float* out, int frames) override;

    Kind GetKind() const { return mKind; }
    uint32_t GetState() const { return mState; }
    // restart: modules from their first order, streams from their first frame.
    void Play(bool restart);
    void Stop();
    bool Pause();
    void SetFlags(uint32_t flags);
    uint32_t GetFlags() const { return mFlags; }
    bool SetPosition(uint64_t position);
    uint64_t GetPosition() const;
    uint64_t GetLength() const;

    // -1 (frequency, volume) and -101 (pan) leave a value as it is; frequency 0 is the
    // decoder's own rate. False for a frequency outside 100..100000 (nothing changes then);
    // volume and pan are clamped to their ranges.
    bool SetAttributes(int frequency, int volume, int pan);
    uint32_t GetFrequency() const;
    int GetVolume() const { return mVolume; }
    int GetPan() const { return mPan; }
    void SetAmplify(int amplify) { mAmplify = amplify; }
    int GetAmplify() const { return mAmplify; }
    void SetGlobalGain(float gain) { mGlobalGain = gain; }

    ModuleDecoder* GetModule() const;

private:
    static constexpr int kBlockFrames = 2048;

    void ResetBlock(uint64_t frame);
    void Refill();

    Kind mKind;
    std::unique_ptr<BassDecoder> mDecoder;
    const std::atomic<bool>* mOutputStarted; // the library's BASS_Start state
    uint32_t mFlags = 0;
    uint32_t mState = 0;
    int mVolume = 100;
    int mPan = 0;
    uint32_t mFrequency = 0; // 0: the decoder's rate
    int mAmplify = 50;
    float mGlobalGain = 1.0f;

    // Decoded frames at the decoder's rate. Frame 0 is the last frame of the previous
    // block, kept so that resampling runs smoothly across the seam.
    std::vector<int16_t> mBlock;
    uint32_t mBlockFrames = 0;
    uint64_t mBlockStart = 0; // source frame of mBlock's frame 0
    bool mEndOfData = false;
    PcmVoiceState mVoice;
};
