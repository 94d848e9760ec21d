// The music library's stream recogniser and its decoders over arbitrary bytes: a stream
// opens or is refused; an open one decodes, seeks and decodes again without reading
// outside the block.
#include "platform/bass/StreamRecognizer.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so any read past it is caught.
    std::unique_ptr<uint8_t[]> block(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(block.get(), data, size);
    StreamRecognizer::Recognize(block.get(), size);
    std::unique_ptr<BassDecoder> decoder = StreamRecognizer::Open(block.get(), size);
    if (!decoder) return 0;
    const int channels = decoder->GetChannels();
    if (channels != 1 && channels != 2) __builtin_trap();
    std::vector<int16_t> pcm(4096 * 2);
    int total = 0;
    for (int i = 0; i < 16; ++i) {
        const int got = decoder->Decode(pcm.data(), 4096);
        if (got < 0 || got > 4096) __builtin_trap();
        if (got == 0) break;
        total += got;
    }
    decoder->Seek(static_cast<uint64_t>(total / 2));
    decoder->Decode(pcm.data(), 1024);
    decoder->Seek(0);
    decoder->Decode(pcm.data(), 1024);
    return 0;
}
