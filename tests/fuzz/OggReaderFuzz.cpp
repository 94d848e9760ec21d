// The Ogg Vorbis reader over arbitrary bytes: it decodes or refuses, and what it decodes is
// whole 16-bit frames of one or two channels.
#include "sound/SoundFileReaders.h"

#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Tremor is built without frame pointers, so the fast unwinder stops inside it and its known
// leak on a damaged file's headers (suppressed by the caller's name) would show as unknown.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
#endif
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodedSound sound;
    if (!ReadOgg(data, size, &sound)) return 0;
    if (sound.bits != 16 || sound.channels < 1 || sound.channels > 2 ||
        sound.pcm.size() % (static_cast<size_t>(sound.channels) * 2) != 0)
        __builtin_trap();
    return 0;
}
