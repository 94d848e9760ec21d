#pragma once

#include "platform/bass/BassDecoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Tells a stream's format by its first bytes, whatever its file was called, and opens the
// matching decoder.
class StreamRecognizer {
public:
    enum class Kind { Unknown, Wav, Ogg, Mp3 };

    static Kind Recognize(const uint8_t* data, size_t size);
    // Null when the bytes are no stream of a known kind or the decoder refuses them.
    static std::unique_ptr<BassDecoder> Open(const uint8_t* data, size_t size);

    // An MPEG audio frame header (layer I, II or III) at `p`, with 4 bytes readable.
    static bool IsMpegFrameHeader(const uint8_t* p);
};
