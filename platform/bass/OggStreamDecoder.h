/*
 * Adapts Tremor's callback-driven reader to a block of memory. The static functions have the
 * signatures of its read, seek and tell callbacks, and Source carries what they need: the block,
 * its size and a position.
 */
#pragma once

#include "platform/bass/BassDecoder.h"

#include <cstddef>
#include <memory>
#include <tremor/ivorbisfile.h>

// Ogg Vorbis streams through the integer decoder, read straight from the memory block.
class OggStreamDecoder : public BassDecoder {
public:
    static std::unique_ptr<OggStreamDecoder> Open(const uint8_t* data, size_t size);
    ~OggStreamDecoder() override;

    int GetChannels() const override { return mChannels; }
    uint32_t GetRate() const override { return mRate; }
    int Decode(int16_t* out, int frames) override;
    bool Seek(uint64_t frame) override;
    uint64_t GetLength() const override { return mFrames; }

private:
    struct Source {
        // A plain pointer: Source does not own the block, which must outlive each read through it.
        const uint8_t* data;
        size_t size;
        size_t pos;
    };
    static size_t Read(void* buffer, size_t size, size_t count, void* source);
    static int SeekSource(void* source, ogg_int64_t offset, int whence);
    static long Tell(void* source);

    OggVorbis_File mFile{};
    bool mOpen = false;
    Source mSource{};
    int mChannels = 0;
    uint32_t mRate = 0;
    uint64_t mFrames = 0;
};
