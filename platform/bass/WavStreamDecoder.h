#pragma once

#include "platform/bass/BassDecoder.h"

#include <cstddef>
#include <memory>

// RIFF WAVE streams: PCM, 8 or 16 bits, mono or stereo. Chunks are walked as the format
// defines them (odd sizes padded); every size is checked against the block.
class WavStreamDecoder : public BassDecoder {
public:
    // Null when the block is not a WAV file this decoder plays.
    static std::unique_ptr<WavStreamDecoder> Open(const uint8_t* data, size_t size);

    int GetChannels() const override { return mChannels; }
    uint32_t GetRate() const override { return mRate; }
    int Decode(int16_t* out, int frames) override;
    bool Seek(uint64_t frame) override;
    uint64_t GetLength() const override { return mFrames; }

private:
    const uint8_t* mSamples = nullptr;
    uint64_t mFrames = 0;
    uint64_t mPosition = 0;
    int mChannels = 0;
    int mBits = 0;
    uint32_t mRate = 0;
};
