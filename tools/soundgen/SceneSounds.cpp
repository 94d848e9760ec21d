// The scenes' sound effects: the chime of a cleared area, the creak of wood (the mended ferry,
// the attic hatch), the rope picked up and tied, the harbour cat's hiss, the rustle of nets and
// the keeper's drawer sliding out. Mono, 44.1 kHz.
#include "tools/soundgen/SoundSets.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Three bell notes rising into a chord.
std::vector<double> AreaComplete() {
    std::vector<double> s = Samples(1.6);
    const double notes[] = {659.25, 830.61, 987.77};
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        double v = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double start = k * 0.16;
            if (t < start) continue;
            const double local = t - start;
            const double attack = local < 0.004 ? local / 0.004 : 1.0;
            const double f = notes[k];
            v += attack * std::exp(-local * 2.6) *
                 (std::sin(2 * kPi * f * local) +
                  0.35 * std::sin(2 * kPi * 2.76 * f * local) * std::exp(-local * 6));
        }
        s[i] = 0.28 * v;
    }
    return s;
}

// A slow wooden groan: a low tone whose pitch and loudness wobble, with grit.
std::vector<double> Creak() {
    SoundNoise noise(4101);
    std::vector<double> s = Samples(0.9);
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const double x = t / 0.9;
        const double f = 180 + 60 * std::sin(2 * kPi * 3.1 * t) + 40 * x;
        phase += 2 * kPi * f / kRate;
        const double env = std::sin(kPi * x) * (0.6 + 0.4 * std::sin(2 * kPi * 23 * t));
        const double saw = std::fmod(phase / (2 * kPi), 1.0) * 2 - 1;
        s[i] = 0.35 * env * (0.7 * saw + 0.3 * noise.Next());
    }
    return s;
}

// Filtered noise swelling and falling: a rope lifted, or nets shaken.
std::vector<double> Rustle(double seconds, double brightness, unsigned seed, int bursts) {
    SoundNoise noise(seed);
    std::vector<double> s = Samples(seconds);
    double low = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double x = Time(i) / seconds;
        const double burst = std::pow(std::fabs(std::sin(kPi * x * bursts)), 1.5);
        const double env = std::sin(kPi * x) * burst;
        low += brightness * (noise.Next() - low);
        s[i] = 1.2 * env * low;
    }
    return s;
}

// Two tugs on a rope: thuds with a creak of fibre.
std::vector<double> RopeTie() {
    SoundNoise noise(733);
    std::vector<double> s = Samples(0.8);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        double v = 0.0;
        for (double start : {0.05, 0.42}) {
            if (t < start) continue;
            const double local = t - start;
            v += std::exp(-local * 30) * std::sin(2 * kPi * (90 + 40 * std::exp(-local * 20)) * local);
            v += 0.25 * std::exp(-local * 12) * noise.Next();
        }
        s[i] = 0.6 * v;
    }
    return s;
}

// A cat's hiss: bright noise, sharp at the start, with a breathy tail.
std::vector<double> CatHiss() {
    SoundNoise noise(911);
    std::vector<double> s = Samples(0.7);
    double low = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const double env = (t < 0.03 ? t / 0.03 : 1.0) * std::exp(-t * 3.2);
        const double n = noise.Next();
        low += 0.5 * (n - low);
        s[i] = 0.55 * env * (n - low);
    }
    return s;
}

// Wood sliding on wood, ending in a knock.
std::vector<double> Drawer() {
    SoundNoise noise(1207);
    std::vector<double> s = Samples(0.55);
    double low = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const double slide = t < 0.4 ? std::sin(kPi * t / 0.4) : 0.0;
        low += 0.08 * (noise.Next() - low);
        double v = 2.0 * slide * low * (0.7 + 0.3 * std::sin(2 * kPi * 37 * t));
        if (t > 0.4) v += std::exp(-(t - 0.4) * 40) * std::sin(2 * kPi * 140 * (t - 0.4));
        s[i] = 0.6 * v;
    }
    return s;
}

bool WriteSceneSounds(const std::string& outFolder) {
    const std::string folder = outFolder + "/game-sounds/";
    bool ok = WriteWavFile(folder + "area_complete.wav", AreaComplete(), 1, kRate);
    ok = WriteWavFile(folder + "creak.wav", Creak(), 1, kRate) && ok;
    ok = WriteWavFile(folder + "rope_pick.wav", Rustle(0.35, 0.25, 301, 1), 1, kRate) && ok;
    ok = WriteWavFile(folder + "rope_tie.wav", RopeTie(), 1, kRate) && ok;
    ok = WriteWavFile(folder + "cat_hiss.wav", CatHiss(), 1, kRate) && ok;
    ok = WriteWavFile(folder + "net_rustle.wav", Rustle(0.8, 0.4, 557, 3), 1, kRate) && ok;
    ok = WriteWavFile(folder + "drawer.wav", Drawer(), 1, kRate) && ok;
    return ok;
}

const SoundSetEntry kSceneSounds("scenes", WriteSceneSounds);

} // namespace
