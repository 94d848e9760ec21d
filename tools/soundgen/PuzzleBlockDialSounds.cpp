// The sounds of the cottage's shelf blocks and the harbour's tide dial: a block sliding one
// cell along the shelf and the tick of a number strip rolling behind its window (the shelf's
// gate opens with the puzzles' shared "minigame_gate_open"). Mono, 44.1 kHz.
#include "tools/soundgen/SoundSets.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Wood scraping over wood: filtered noise that swells and fades, a knock as it stops.
std::vector<double> Slide() {
    SoundNoise noise(7310);
    std::vector<double> s = Samples(0.32);
    double low = 0.0, lower = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        low += 0.18 * (noise.Next() - low);
        lower += 0.3 * (low - lower);
        const double env = t < 0.24 ? std::sin(kPi * t / 0.24) : 0.0;
        double v = 2.2 * env * lower * (0.8 + 0.2 * std::sin(2 * kPi * 31 * t));
        if (t > 0.22) v += 0.6 * std::exp(-(t - 0.22) * 55) * std::sin(2 * kPi * 170 * (t - 0.22));
        s[i] = 0.55 * v;
    }
    return s;
}

// A short dry tick of a ratchet.
std::vector<double> Tick() {
    SoundNoise noise(4455);
    std::vector<double> s = Samples(0.09);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const double click = std::exp(-t * 180) * noise.Next();
        const double body = std::exp(-t * 70) * std::sin(2 * kPi * 2300 * t);
        s[i] = 0.5 * click + 0.3 * body;
    }
    return s;
}

bool WritePuzzleSounds(const std::string& outFolder) {
    const std::string folder = outFolder + "/game-sounds/";
    bool ok = WriteWavFile(folder + "slide_rectangle.wav", Slide(), 1, kRate);
    ok = WriteWavFile(folder + "dial_tick.wav", Tick(), 1, kRate) && ok;
    return ok;
}

const SoundSetEntry kPuzzleSounds("puzzles-block-dial", WritePuzzleSounds);

} // namespace
