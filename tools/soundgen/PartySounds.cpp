// The construction panel's and the party's sound effects: the build bar sliding up behind the
// inventory, and a chime when someone joins the party. Mono, 44.1 kHz.
#include "tools/soundgen/SoundSets.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Wood on wood: low filtered noise that swells and stops with a knock.
std::vector<double> Slide() {
    SoundNoise noise(811);
    std::vector<double> s = Samples(0.45);
    double low = 0.0;
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const double x = t / 0.45;
        low += 0.08 * (noise.Next() - low);
        const double slide = x < 0.8 ? std::sin(kPi * x / 1.6) : 0.0;
        phase += 2 * kPi * 140 / kRate;
        const double knock = x >= 0.8 ? std::exp(-(t - 0.36) * 40) * std::sin(phase) : 0.0;
        s[i] = 0.9 * slide * low + 0.4 * knock;
    }
    return s;
}

// Two bell notes, a fifth apart.
std::vector<double> Chime() {
    std::vector<double> s = Samples(0.7);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const double first = std::exp(-t * 6) * std::sin(2 * kPi * 660 * t);
        const double second =
            t > 0.12 ? std::exp(-(t - 0.12) * 5) * std::sin(2 * kPi * 990 * (t - 0.12)) : 0.0;
        s[i] = 0.22 * (first + second);
    }
    return s;
}

bool WritePartySounds(const std::string& outFolder) {
    const std::string folder = outFolder + "/game-sounds/";
    bool ok = WriteWavFile(folder + "construct_slide_in.wav", Slide(), 1, kRate);
    ok = WriteWavFile(folder + "party_join.wav", Chime(), 1, kRate) && ok;
    return ok;
}

const SoundSetEntry kPartySounds("party", WritePartySounds);

} // namespace
