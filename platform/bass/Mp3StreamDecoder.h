#pragma once

#include "platform/bass/BassDecoder.h"

#include <cstddef>
#include <memory>

struct mpg123_handle_struct;

// MPEG audio streams through libmpg123, read straight from the memory block. The output
// format is fixed at the first frame's rate and channels.
class Mp3StreamDecoder : public BassDecoder {
public:
    static std::unique_ptr<Mp3StreamDecoder> Open(const uint8_t* data, size_t size);
    ~Mp3StreamDecoder() override;

    int GetChannels() const override { return mChannels; }
    uint32_t GetRate() const override { return mRate; }
    int Decode(int16_t* out, int frames) override;
    bool Seek(uint64_t frame) override;
    uint64_t GetLength() const override { return mFrames; }

    struct Source {
        const uint8_t* data;
        size_t size;
        size_t pos;
    };

private:
    mpg123_handle_struct* mHandle = nullptr;
    Source mSource{};
    int mChannels = 0;
    uint32_t mRate = 0;
    uint64_t mFrames = 0;
};
