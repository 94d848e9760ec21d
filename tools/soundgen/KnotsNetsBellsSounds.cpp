// The sounds of the harbour's knots and nets and of the cottage's music box: a rope tile turned,
// the cord drawn along a net's link (and caught on one walked before), the net's gate swinging
// open, a dull knock for a wrong bell, and the music box's notes twice over: the tines of its
// comb ("keyboard_note_<n>") and the little bells the player strikes ("bell_placed_<n>"), one
// per key from the lowest up. Mono, 44.1 kHz.
#include "tools/soundgen/SoundSets.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kMusicBoxKeys = 5;
// A pentatonic run from A4: any order of them sounds like a tune.
constexpr double kKeyNotes[kMusicBoxKeys] = {440.0, 493.88, 554.37, 659.25, 739.99};

// Rope rubbing on wood: filtered noise in a short swell.
std::vector<double> KnotTurn() {
    SoundNoise noise(6007);
    std::vector<double> s = Samples(0.3);
    double low = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double x = Time(i) / 0.3;
        low += 0.15 * (noise.Next() - low);
        s[i] = 1.4 * std::sin(kPi * x) * low;
    }
    return s;
}

// A cord pulled taut: a rising pluck.
std::vector<double> PathwayCorrect() {
    std::vector<double> s = Samples(0.45);
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        phase += 2 * kPi * (330 + 220 * t) / kRate;
        const double attack = t < 0.005 ? t / 0.005 : 1.0;
        s[i] = 0.4 * attack * std::exp(-t * 7) * (std::sin(phase) + 0.3 * std::sin(2 * phase));
    }
    return s;
}

// Two low falling thuds.
std::vector<double> PathwayIncorrect() {
    std::vector<double> s = Samples(0.5);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        double v = 0.0;
        for (double start : {0.0, 0.18}) {
            if (t < start) continue;
            const double local = t - start;
            v += std::exp(-local * 18) * std::sin(2 * kPi * (160 - 120 * local) * local);
        }
        s[i] = 0.5 * v;
    }
    return s;
}

// A wooden gate on its hinge, then a soft chord.
std::vector<double> GateOpen() {
    SoundNoise noise(7919);
    std::vector<double> s = Samples(1.4);
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        double v = 0.0;
        if (t < 0.6) {
            phase += 2 * kPi * (210 + 80 * std::sin(2 * kPi * 2.3 * t)) / kRate;
            const double saw = std::fmod(phase / (2 * kPi), 1.0) * 2 - 1;
            v += 0.25 * std::sin(kPi * t / 0.6) * (0.7 * saw + 0.3 * noise.Next());
        }
        if (t > 0.5) {
            const double local = t - 0.5;
            for (double f : {392.0, 493.88, 587.33})
                v += 0.12 * std::exp(-local * 2.5) * std::sin(2 * kPi * f * local);
        }
        s[i] = v;
    }
    return s;
}

// A muffled knock.
std::vector<double> InvalidClick() {
    std::vector<double> s = Samples(0.2);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        s[i] = 0.5 * std::exp(-t * 40) * std::sin(2 * kPi * 120 * t);
    }
    return s;
}

// A music box tine: a pure tone with a bright, quickly fading overtone.
std::vector<double> Tine(double f) {
    std::vector<double> s = Samples(1.0);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const double attack = t < 0.002 ? t / 0.002 : 1.0;
        s[i] = 0.3 * attack *
               (std::exp(-t * 3.5) * std::sin(2 * kPi * f * t) +
                0.4 * std::exp(-t * 12) * std::sin(2 * kPi * 3.0 * f * t));
    }
    return s;
}

// A small bell: inharmonic partials that ring longer.
std::vector<double> Bell(double f) {
    std::vector<double> s = Samples(1.3);
    const double partials[] = {1.0, 2.4, 3.9};
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const double attack = t < 0.003 ? t / 0.003 : 1.0;
        double v = 0.0;
        for (int k = 0; k < 3; ++k)
            v += std::exp(-t * (2.2 + 2.0 * k)) * std::sin(2 * kPi * f * partials[k] * t) / (1.0 + k);
        s[i] = 0.28 * attack * v;
    }
    return s;
}

bool WriteKnotsNetsBellsSounds(const std::string& outFolder) {
    const std::string folder = outFolder + "/game-sounds/";
    bool ok = WriteWavFile(folder + "knot_turn.wav", KnotTurn(), 1, kRate);
    ok = WriteWavFile(folder + "pathway_correct.wav", PathwayCorrect(), 1, kRate) && ok;
    ok = WriteWavFile(folder + "pathway_incorrect.wav", PathwayIncorrect(), 1, kRate) && ok;
    ok = WriteWavFile(folder + "minigame_gate_open.wav", GateOpen(), 1, kRate) && ok;
    ok = WriteWavFile(folder + "general_invalid_click.wav", InvalidClick(), 1, kRate) && ok;
    for (int key = 0; key < kMusicBoxKeys; ++key) {
        const std::string number = std::to_string(key + 1);
        ok = WriteWavFile(folder + "keyboard_note_" + number + ".wav", Tine(kKeyNotes[key]), 1, kRate) && ok;
        ok =
            WriteWavFile(folder + "bell_placed_" + number + ".wav", Bell(kKeyNotes[key] / 2), 1, kRate) && ok;
    }
    return ok;
}

const SoundSetEntry kKnotsNetsBellsSounds("knots-nets-bells", WriteKnotsNetsBellsSounds);

} // namespace
