// The sounds of the harbour's storm of gulls: the wind rushing in at the start of a wave and
// away at its end, a wooden knock when something crashes into the shed, a gull's cry when one is
// caught, and Wren's three cheers when a wave's gulls are all caught (played as voices: a
// rising run of hummed notes, a little higher each wave). Mono, 44.1 kHz.
#include "tools/soundgen/SoundSets.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Wind: noise through a low-pass whose opening follows the swell; rising or falling.
std::vector<double> Whoosh(bool in, unsigned seed) {
    SoundNoise noise(seed);
    std::vector<double> s = Samples(1.2);
    double low = 0.0, lower = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double x = Time(i) / 1.2;
        const double swell = in ? std::sin(kPi * std::pow(x, 0.6)) : std::sin(kPi * std::pow(x, 1.6));
        const double open = 0.02 + 0.18 * swell;
        low += open * (noise.Next() - low);
        lower += open * (low - lower);
        s[i] = 2.2 * swell * lower;
    }
    return s;
}

// A thump on planks: a low falling tone and a burst of noise.
std::vector<double> Crash() {
    SoundNoise noise(4243);
    std::vector<double> s = Samples(0.5);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        s[i] = 0.6 * std::exp(-t * 14) * std::sin(2 * kPi * (120 - 60 * t) * t) +
               0.25 * std::exp(-t * 40) * noise.Next();
    }
    return s;
}

// A gull's cry: a bright tone that slides down twice.
std::vector<double> Cry() {
    std::vector<double> s = Samples(0.6);
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const double local = std::fmod(t, 0.3);
        phase += 2 * kPi * (1500 - 900 * local / 0.3) / kRate;
        const double envelope = std::sin(kPi * local / 0.3);
        s[i] = 0.22 * envelope * (std::sin(phase) + 0.4 * std::sin(2 * phase) + 0.2 * std::sin(3 * phase));
    }
    return s;
}

// A cheer: three hummed notes rising from the base.
std::vector<double> Cheer(double base) {
    std::vector<double> s = Samples(0.9);
    const double steps[3] = {1.0, 1.25, 1.5};
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const int note = std::min(2, static_cast<int>(t / 0.3));
        const double local = t - note * 0.3;
        const double f = base * steps[note];
        const double envelope = std::sin(kPi * std::fmin(local / 0.3, 1.0));
        const double vibrato = 1.0 + 0.01 * std::sin(2 * kPi * 5.5 * t);
        s[i] = 0.3 * envelope *
               (std::sin(2 * kPi * f * vibrato * t) + 0.5 * std::sin(4 * kPi * f * vibrato * t));
    }
    return s;
}

bool WriteTornadoSounds(const std::string& outFolder) {
    const std::string folder = outFolder + "/game-sounds/";
    bool ok = WriteWavFile(folder + "tornado_whoosh_in.wav", Whoosh(true, 1201), 1, kRate);
    ok = WriteWavFile(folder + "tornado_whoosh_out.wav", Whoosh(false, 2203), 1, kRate) && ok;
    ok = WriteWavFile(folder + "tornado_crash.wav", Crash(), 1, kRate) && ok;
    ok = WriteWavFile(folder + "tornado_gull_cry.wav", Cry(), 1, kRate) && ok;
    const double bases[3] = {262.0, 294.0, 330.0};
    for (int wave = 1; wave <= 3; ++wave)
        ok = WriteWavFile(folder + "mg_tornado_reaction" + std::to_string(wave) + ".wav",
                          Cheer(bases[wave - 1]), 1, kRate) &&
             ok;
    return ok;
}

const SoundSetEntry kTornadoSounds("tornado", WriteTornadoSounds);

} // namespace
