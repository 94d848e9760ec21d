// The last door's sounds: stone grinding as a ring turns, the click and ring of a gem set in
// its socket, and the chord of the gems lighting up over the rumble of the door. Mono,
// 44.1 kHz.
#include "tools/soundgen/SoundSets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A repeatable noise source.
class Noise {
public:
    explicit Noise(uint32_t seed) : mState(seed) {}
    double Next() {
        mState = mState * 1664525u + 1013904223u;
        return static_cast<double>(mState >> 8) / 8388608.0 - 1.0;
    }

private:
    uint32_t mState;
};

// Low rumbling noise, swelling and fading, with a slow judder.
std::vector<double> Grind(double seconds, double level, uint32_t seed) {
    std::vector<double> s = Samples(seconds);
    Noise noise(seed);
    double low = 0.0, lower = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        low += 0.04 * (noise.Next() - low);
        lower += 0.02 * (low - lower);
        const double envelope = std::sin(kPi * t / seconds);
        const double judder = 0.7 + 0.3 * std::sin(2 * kPi * 11 * t);
        s[i] = level * 9.0 * lower * envelope * judder;
    }
    return s;
}

// A short click, then a bright ring.
std::vector<double> GemSet() {
    std::vector<double> s = Samples(0.7);
    Noise noise(77);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const double click = t < 0.01 ? noise.Next() * (1 - t / 0.01) : 0.0;
        const double ring =
            std::exp(-t * 7) * (std::sin(2 * kPi * 1760 * t) + 0.4 * std::sin(2 * kPi * 2637 * t));
        s[i] = 0.3 * click + 0.22 * ring;
    }
    return s;
}

// Three notes rising into a chord over the door's rumble.
std::vector<double> Lightup() {
    std::vector<double> s = Grind(2.4, 0.5, 919);
    const double notes[] = {523.25, 659.25, 783.99};
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        double v = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double start = 0.2 * k;
            if (t < start) continue;
            const double local = t - start;
            v += std::min(1.0, local / 0.02) * std::exp(-local * 1.4) * std::sin(2 * kPi * notes[k] * local);
        }
        s[i] += 0.16 * v;
    }
    return s;
}

bool WriteThroneDoorSounds(const std::string& outFolder) {
    const std::string folder = outFolder + "/game-sounds/";
    bool ok = WriteWavFile(folder + "stone_grind.wav", Grind(0.5, 0.8, 311), 1, kRate);
    ok = WriteWavFile(folder + "gem_set.wav", GemSet(), 1, kRate) && ok;
    ok = WriteWavFile(folder + "all_gems_lightup_door_open.wav", Lightup(), 1, kRate) && ok;
    return ok;
}

const SoundSetEntry kThroneDoorSounds("throne-door", WriteThroneDoorSounds);

} // namespace
