// The WAV reader over arbitrary bytes: it reads or refuses, and its PCM is never more than
// the file holds.
#include "sound/SoundFileReaders.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodedSound sound;
    std::vector<WavDependency> dependencies;
    if (ReadWav(data, size, &sound, &dependencies) && sound.pcm.size() > size) __builtin_trap();
    return 0;
}
