#pragma once

// The sound file formats, read from bytes in memory into PCM and its format. They open no
// file and make no buffer: the caller reads the file, and the format is checked when a
// buffer is made of it. Each checks every size the bytes claim against what they
// hold, so the PCM never outgrows what the input decodes to. Safe on any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DecodedSound {
    int channels = 0;
    uint32_t rate = 0;
    int bits = 0;
    std::vector<uint8_t> pcm;
};

// A WAV file made from another file names it and that file's write time (a Windows file
// time) as it was when the WAV was made: a "dep " chunk.
struct WavDependency {
    std::string name;
    uint64_t writeTime = 0;
};

// RIFF WAVE with uncompressed PCM; without a "fmt " chunk, 22050 Hz mono 16-bit. An
// "xor " chunk's key is undone. The "dep " chunks before the data go to *dependencies
// (may be null) for the caller to check.
bool ReadWav(const uint8_t* bytes, size_t size, DecodedSound* sound,
             std::vector<WavDependency>* dependencies);
// Ogg Vorbis of one or two channels and a known length, decoded whole to 16-bit PCM.
bool ReadOgg(const uint8_t* bytes, size_t size, DecodedSound* sound);
// Sun audio (".snd"): 8-bit mu-law becomes 16-bit PCM, 8-bit signed linear becomes unsigned.
bool ReadSnd(const uint8_t* bytes, size_t size, DecodedSound* sound);
