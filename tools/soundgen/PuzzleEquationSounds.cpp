// The clock's equation puzzle: a brass tile set down in its slot, and the result tile pried out
// of the face with a chisel (scrapes, a crack, the tile's ring). Mono, 44.1 kHz.
#include "tools/soundgen/SoundSets.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// A short knock of metal on wood.
std::vector<double> PlaceSmall() {
    SoundNoise noise(919);
    std::vector<double> s = Samples(0.25);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const double knock = std::exp(-t * 60) * std::sin(2 * kPi * 220 * t);
        const double ring = std::exp(-t * 18) * std::sin(2 * kPi * 1870 * t) * 0.25;
        s[i] = 0.6 * (knock + ring + 0.2 * std::exp(-t * 90) * noise.Next());
    }
    return s;
}

// Two scrapes of a chisel, a crack, then the freed tile rings.
std::vector<double> PryTile() {
    SoundNoise noise(2713);
    std::vector<double> s = Samples(1.3);
    double low = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        low += 0.3 * (noise.Next() - low);
        double v = 0.0;
        for (double start : {0.0, 0.3}) {
            const double local = t - start;
            if (local > 0 && local < 0.22)
                v += std::sin(kPi * local / 0.22) * low * (0.6 + 0.4 * std::sin(2 * kPi * 90 * t));
        }
        if (t > 0.6) {
            const double local = t - 0.6;
            v += 1.4 * std::exp(-local * 70) * noise.Next();
            v += 0.5 * std::exp(-local * 4) *
                 (std::sin(2 * kPi * 1320 * local) + 0.5 * std::sin(2 * kPi * 3510 * local));
        }
        s[i] = 0.5 * v;
    }
    return s;
}

bool WriteEquationPuzzleSounds(const std::string& outFolder) {
    const std::string folder = outFolder + "/game-sounds/";
    bool ok = WriteWavFile(folder + "place_small.wav", PlaceSmall(), 1, kRate);
    ok = WriteWavFile(folder + "pry_tile_with_chisel_v2.wav", PryTile(), 1, kRate) && ok;
    return ok;
}

const SoundSetEntry kEquationPuzzleSounds("puzzle-equation", WriteEquationPuzzleSounds);

} // namespace
