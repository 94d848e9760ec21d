/*
 * Plays PCM straight out of a WAV block without copying it. Open walks the chunks until it has a
 * format and then the data, and leaves a pointer into the caller's block, which must therefore
 * outlive the decoder. Decode and Seek share mPosition, counted in frames, not bytes.
 */
#include "platform/bass/WavStreamDecoder.h"

#include <cstring>

namespace {
uint32_t Le32(const uint8_t* p) {
    // The top byte is widened to unsigned first: shifted as an int, 0x80 and above would reach the
    // sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
} // namespace

std::unique_ptr<WavStreamDecoder> WavStreamDecoder::Open(const uint8_t* data, size_t size) {
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return nullptr;
    bool haveFormat = false;
    int channels = 0, bits = 0;
    uint32_t rate = 0;
    size_t pos = 12;
    // Cannot wrap: pos never exceeds size here, as the loop leaves when it would.
    while (size - pos >= 8) {
        const uint8_t* chunk = data + pos;
        const uint32_t chunkSize = Le32(chunk + 4);
        const size_t body = pos + 8;
        if (chunkSize > size - body) return nullptr; // a chunk running past the end: damaged
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16) return nullptr;
            const uint8_t* f = data + body;
            if (Le16(f) != 1) return nullptr; // PCM only
            channels = Le16(f + 2);
            rate = Le32(f + 4);
            bits = Le16(f + 14);
            if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate < 100 || rate > 192000)
                return nullptr;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Without a format the frame size is unknown, so data ahead of it is refused.
            if (!haveFormat) return nullptr;
            auto decoder = std::unique_ptr<WavStreamDecoder>(new WavStreamDecoder());
            decoder->mSamples = data + body;
            decoder->mChannels = channels;
            decoder->mBits = bits;
            decoder->mRate = rate;
            // A partial last frame is dropped: 10 bytes of 16-bit stereo, 4 bytes a frame, give 2
            // frames.
            decoder->mFrames = chunkSize / (static_cast<uint32_t>(channels) * bits / 8);
            return decoder;
        }
        // A chunk of 5 bytes takes 6. If the pad byte is absent at the end of the block, pos
        // passes size and the walk stops.
        pos = body + chunkSize + (chunkSize & 1);
        if (pos > size) break;
    }
    return nullptr;
}

int WavStreamDecoder::Decode(int16_t* out, int frames) {
    if (frames <= 0 || mPosition >= mFrames) return 0;
    const uint64_t left = mFrames - mPosition;
    const int count = static_cast<int>(left < static_cast<uint64_t>(frames) ? left : frames);
    const size_t samples = static_cast<size_t>(count) * mChannels;
    if (mBits == 16) {
        // The block may sit at any address: copy bytes, no aligned loads.
        std::memcpy(out, mSamples + mPosition * mChannels * 2, samples * 2);
    } else {
        const uint8_t* src = mSamples + mPosition * mChannels;
        // Unsigned bytes centre on 128: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
        for (size_t i = 0; i < samples; ++i)
            out[i] = static_cast<int16_t>((src[i] - 128) << 8);
    }
    mPosition += count;
    return count;
}

bool WavStreamDecoder::Seek(uint64_t frame) {
    if (frame > mFrames) return false;
    mPosition = frame;
    return true;
}
