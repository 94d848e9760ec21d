#pragma once

#include <cstdint>

// The decoded sound of one music channel: 16-bit signed PCM, interleaved, at the
// decoder's own rate. Decoders read from a memory block the caller keeps alive.
class BassDecoder {
public:
    virtual ~BassDecoder() {}

    virtual int GetChannels() const = 0; // 1 or 2
    virtual uint32_t GetRate() const = 0;
    // Up to `frames` frames; fewer (0 included) only at the end of the data or on damage.
    virtual int Decode(int16_t* out, int frames) = 0;
    // Moves to a frame of the decoded output; false (position unchanged) when it lies past the end.
    virtual bool Seek(uint64_t frame) = 0;
    // In frames; 0 when unknown.
    virtual uint64_t GetLength() const = 0;
};
