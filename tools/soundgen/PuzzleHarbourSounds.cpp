// The harbour puzzles' sound effects: a buoy's bell as a light is switched (seven pitches, one
// of which plays at random), a sheet of the chart laid down (four variants) and the ratchet of
// a gear plate turning. Mono, 44.1 kHz.
#include "tools/soundgen/SoundSets.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// A small bell struck once: a fundamental with the inharmonic partials of a bell.
std::vector<double> Bell(double frequency) {
    std::vector<double> s = Samples(0.9);
    const double partials[] = {1.0, 2.0, 2.76, 5.4};
    const double levels[] = {1.0, 0.5, 0.35, 0.15};
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const double attack = t < 0.003 ? t / 0.003 : 1.0;
        double v = 0.0;
        for (int k = 0; k < 4; ++k)
            v += levels[k] * std::exp(-t * (3.0 + 2.5 * k)) * std::sin(2 * kPi * frequency * partials[k] * t);
        s[i] = 0.3 * attack * v;
    }
    return s;
}

// Paper laid on wood: a short soft burst of noise and a dull tap.
std::vector<double> Paper(unsigned seed, double length, double tap) {
    SoundNoise noise(seed);
    std::vector<double> s = Samples(length);
    double low = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        low += 0.25 * (noise.Next() - low);
        const double env = std::exp(-t * 18) * (t < 0.01 ? t / 0.01 : 1.0);
        s[i] = 0.55 * env * low + 0.3 * std::exp(-t * 60) * std::sin(2 * kPi * tap * t);
    }
    return s;
}

// Three quick clicks of a ratchet and a settling thunk.
std::vector<double> GearTurn() {
    SoundNoise noise(907);
    std::vector<double> s = Samples(0.4);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        double v = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double at = t - 0.06 * k;
            if (at >= 0) v += std::exp(-at * 300) * noise.Next();
        }
        const double thunk = t - 0.24;
        if (thunk >= 0) v += 0.8 * std::exp(-thunk * 40) * std::sin(2 * kPi * 110 * thunk);
        s[i] = 0.5 * v;
    }
    return s;
}

bool WriteHarbourPuzzleSounds(const std::string& outFolder) {
    const std::string folder = outFolder + "/game-sounds/";
    bool ok = true;
    // A pentatonic run, so any two in a row sound well together.
    const double notes[7] = {587.33, 659.25, 783.99, 880.0, 987.77, 1174.66, 1318.51};
    for (int n = 1; n <= 7; ++n)
        ok = WriteWavFile(folder + "gem_switch_var" + std::to_string(n) + ".wav", Bell(notes[n - 1]), 1,
                          kRate) &&
             ok;
    for (int n = 1; n <= 4; ++n)
        ok = WriteWavFile(folder + "place_paper" + std::to_string(n) + ".wav",
                          Paper(3100u + static_cast<unsigned>(n) * 17u, 0.25 + 0.03 * n, 90.0 + 12.0 * n), 1,
                          kRate) &&
             ok;
    ok = WriteWavFile(folder + "gear_turn.wav", GearTurn(), 1, kRate) && ok;
    return ok;
}

const SoundSetEntry kHarbourPuzzleSounds("puzzle-harbour", WriteHarbourPuzzleSounds);

} // namespace
