// The cellar puzzles' sound effects: the click of an oil lamp's wick catching or going out, a
// rune stone lifted off the beam and set into a socket, the chord of the last stone, a valve
// wheel turned, the lever's clank and the steam let out of the pipes. Mono, 44.1 kHz.
#include "tools/soundgen/SoundSets.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// A short metallic tick, then the soft whoomph of a flame.
std::vector<double> LanternClick() {
    SoundNoise noise(7301);
    std::vector<double> s = Samples(0.45);
    double low = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        low += 0.05 * (noise.Next() - low);
        const double tick = std::exp(-t * 90) * std::sin(2 * kPi * 2400 * t);
        const double flame =
            t > 0.04 ? std::exp(-(t - 0.04) * 9) * std::sin(kPi * std::fmin(1.0, (t - 0.04) / 0.05)) : 0.0;
        s[i] = 0.4 * tick + 1.6 * flame * low;
    }
    return s;
}

// Stone on wood: a dull knock with grit; heavier when the stone is set.
std::vector<double> StoneKnock(double pitch, double length, unsigned seed) {
    SoundNoise noise(seed);
    std::vector<double> s = Samples(length);
    double low = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        low += 0.2 * (noise.Next() - low);
        const double env = std::exp(-t * 30 / length * 0.25);
        s[i] = 0.5 * env * (std::sin(2 * kPi * pitch * t) * std::exp(-t * 25) + 0.6 * low);
    }
    return s;
}

// Three clear tones rising over a low hum: the beam's runes light up.
std::vector<double> RuneChord() {
    std::vector<double> s = Samples(2.0);
    const double notes[] = {392.0, 587.33, 783.99};
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        double v = 0.3 * std::sin(2 * kPi * 98 * t) * std::exp(-t * 1.2);
        for (int k = 0; k < 3; ++k) {
            const double start = k * 0.22;
            if (t < start) continue;
            const double local = t - start;
            v += std::fmin(1.0, local / 0.02) * std::exp(-local * 1.8) * std::sin(2 * kPi * notes[k] * local);
        }
        s[i] = 0.25 * v;
    }
    return s;
}

// A squeal of metal on metal with a ratchet under it.
std::vector<double> ValveTurn() {
    SoundNoise noise(8807);
    std::vector<double> s = Samples(0.5);
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        phase += 2 * kPi * (620 + 180 * std::sin(2 * kPi * 4 * t)) / kRate;
        const double ratchet = std::fmod(t, 0.06) < 0.006 ? noise.Next() : 0.0;
        s[i] = std::sin(kPi * t / 0.5) * (0.12 * std::sin(phase) + 0.5 * ratchet);
    }
    return s;
}

// A heavy clank that rings a little.
std::vector<double> LeverClank() {
    SoundNoise noise(9901);
    std::vector<double> s = Samples(0.7);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const double hit = std::exp(-t * 60) * noise.Next();
        const double ring =
            std::exp(-t * 6) * (std::sin(2 * kPi * 310 * t) + 0.5 * std::sin(2 * kPi * 757 * t));
        s[i] = 0.5 * hit + 0.22 * ring;
    }
    return s;
}

// Steam let out: hiss that swells and dies.
std::vector<double> SteamRelease() {
    SoundNoise noise(3113);
    std::vector<double> s = Samples(1.4);
    double previous = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const double white = noise.Next();
        const double high = white - previous;
        previous = white;
        const double env = std::fmin(1.0, t / 0.08) * std::exp(-t * 2.2);
        s[i] = 0.35 * env * high;
    }
    return s;
}

bool WriteCellarSounds(const std::string& outFolder) {
    const std::string folder = outFolder + "/game-sounds/";
    bool ok = WriteWavFile(folder + "lantern_click.wav", LanternClick(), 1, kRate);
    ok = WriteWavFile(folder + "rune_grab.wav", StoneKnock(180, 0.25, 4421), 1, kRate) && ok;
    ok = WriteWavFile(folder + "rune_place.wav", StoneKnock(120, 0.4, 4423), 1, kRate) && ok;
    ok = WriteWavFile(folder + "rune_place_final.wav", RuneChord(), 1, kRate) && ok;
    ok = WriteWavFile(folder + "valve_turn.wav", ValveTurn(), 1, kRate) && ok;
    ok = WriteWavFile(folder + "lever_clank.wav", LeverClank(), 1, kRate) && ok;
    ok = WriteWavFile(folder + "steam_release.wav", SteamRelease(), 1, kRate) && ok;
    return ok;
}

const SoundSetEntry kCellarSounds("cellar", WriteCellarSounds);

} // namespace
