/*
 * Picks a decoder by content. Recognize tests the spelled-out signatures first and a bare MPEG
 * header last, and Open hands the same block, unchanged, to the decoder that fits the answer.
 */
#include "platform/bass/StreamRecognizer.h"

#include "platform/bass/Mp3StreamDecoder.h"
#include "platform/bass/OggStreamDecoder.h"
#include "platform/bass/WavStreamDecoder.h"

#include <cstring>

bool StreamRecognizer::IsMpegFrameHeader(const uint8_t* p) {
    // Eleven set bits open a header. FF FB 90 passes: version 3, layer 1, bitrate 9, rate 0.
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    const int version = (p[1] >> 3) & 3; // 1 is reserved
    const int layer = (p[1] >> 1) & 3;   // 0 is reserved
    const int bitrate = p[2] >> 4;       // 15 is invalid
    const int rate = (p[2] >> 2) & 3;    // 3 is reserved
    return version != 1 && layer != 0 && bitrate != 15 && rate != 3;
}

StreamRecognizer::Kind StreamRecognizer::Recognize(const uint8_t* data, size_t size) {
    if (!data) return Kind::Unknown;
    // Each size test comes before its compare, so a short block is never read past its end.
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0)
        return Kind::Wav;
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) return Kind::Ogg;
    // An ID3v2 tag: "ID3", a version below 0xFF, then a size of four 7-bit bytes.
    if (size >= 10 && std::memcmp(data, "ID3", 3) == 0 && data[3] != 0xFF && data[4] != 0xFF &&
        ((data[6] | data[7] | data[8] | data[9]) & 0x80) == 0)
        return Kind::Mp3;
    // Comes last because a few bit fields prove less than a signature does.
    if (size >= 4 && IsMpegFrameHeader(data)) return Kind::Mp3;
    return Kind::Unknown;
}

std::unique_ptr<BassDecoder> StreamRecognizer::Open(const uint8_t* data, size_t size) {
    switch (Recognize(data, size)) {
    case Kind::Wav:
        return WavStreamDecoder::Open(data, size);
    case Kind::Ogg:
        return OggStreamDecoder::Open(data, size);
    case Kind::Mp3:
        return Mp3StreamDecoder::Open(data, size);
    case Kind::Unknown:
        break;
    }
    return nullptr;
}
