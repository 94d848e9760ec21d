// The Sun audio reader over arbitrary bytes: it reads or refuses, and its PCM is at most
// twice the file (mu-law widens to 16 bits).
#include "sound/SoundFileReaders.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodedSound sound;
    if (ReadSnd(data, size, &sound) && sound.pcm.size() > 2 * size) __builtin_trap();
    return 0;
}
