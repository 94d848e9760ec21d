#pragma once

// The sample game's sounds and music come in sets, one file of soundgen each (menus, a scene,
// the HUD, a puzzle). A file enters its sets with a static SoundSetEntry, so a new set needs no
// change anywhere else. A set writes its effects as WAV into "<out>/game-sounds/" (copied into
// content/data/sounds as they are) and its music as WAV into "<out>/game-music/" (encoded as
// Ogg Vorbis into content/data/music by make-content.sh).

#include <cstddef>
#include <string>
#include <vector>

// Writes the set's files below the output folder and says whether all were written.
using SoundSetWriter = bool (*)(const std::string& outFolder);

struct SoundSetEntry {
    SoundSetEntry(const char* name, SoundSetWriter writer);
};

// Every entered set; false when any failed (each failure is named on standard error).
bool WriteSoundSets(const std::string& outFolder);

// 16-bit PCM WAV of interleaved samples in -1..1, its folder made.
bool WriteWavFile(const std::string& path, const std::vector<double>& samples, int channels, int rate);

// The sounds' own rate: mono effects and stereo music at 44.1 kHz.
inline constexpr int kRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;

// Room for that many seconds of mono samples, all 0; and the time of sample i.
inline std::vector<double> Samples(double seconds) {
    return std::vector<double>(static_cast<size_t>(seconds * kRate));
}
inline double Time(size_t i) {
    return static_cast<double>(i) / kRate;
}

// The same pseudo-random sequence on every run: values in -1..1.
class SoundNoise {
public:
    explicit SoundNoise(unsigned seed = 22222) : mState(seed) {}
    double Next();

private:
    unsigned mState;
};
