// The front end's sounds: "ding", the acknowledgement of the typed code that saves the
// profiles (and the options' test sound), a small bell struck once.
#include "tools/soundgen/SoundSets.h"

#include <cmath>
#include <vector>

namespace {

// A bell of a few inharmonic partials, each dying at its own speed, half a second long.
std::vector<double> Ding(int rate) {
    const int n = rate / 2;
    std::vector<double> s(static_cast<size_t>(n));
    const double partials[][3] = {
        {1318.5, 1.0, 7.0}, {2637.0, 0.35, 11.0}, {3558.0, 0.22, 16.0}, {5012.0, 0.1, 24.0}};
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double attack = t < 0.003 ? t / 0.003 : 1.0;
        double v = 0.0;
        for (const auto& p : partials)
            v += p[1] * std::exp(-t * p[2]) * std::sin(2 * kPi * p[0] * t);
        s[static_cast<size_t>(i)] = 0.4 * attack * v;
    }
    return s;
}

bool WriteMenuSounds(const std::string& outFolder) {
    return WriteWavFile(outFolder + "/game-sounds/ding.wav", Ding(22050), 1, 22050);
}

const SoundSetEntry kMenuSounds("menus", WriteMenuSounds);

} // namespace
