// The sounds of the cottage's shelf blocks and the harbour's tide dial: a block sliding one
// cell along the shelf, the little gate of the shelf's nook swinging open, and the tick of a
// number strip rolling behind its window. Mono, 44.1 kHz.
#include "tools/soundgen/SoundSets.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 44100;

std::vector<double> Samples(double seconds) {
    return std::vector<double>(static_cast<size_t>(seconds * kRate));
}
double Time(size_t i) {
    return static_cast<double>(i) / kRate;
}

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

// A latch clicks, then small hinges creak as the gate swings, and a bright chime says it is open.
std::vector<double> GateOpen() {
    SoundNoise noise(9021);
    std::vector<double> s = Samples(1.2);
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        double v = 0.0;
        if (t < 0.03) v += (1 - t / 0.03) * noise.Next();
        if (t > 0.08 && t < 0.7) {
            const double x = (t - 0.08) / 0.62;
            const double f = 520 + 180 * std::sin(2 * kPi * 2.3 * t) - 120 * x;
            phase += 2 * kPi * f / kRate;
            const double saw = std::fmod(phase / (2 * kPi), 1.0) * 2 - 1;
            v += 0.3 * std::sin(kPi * x) * (0.6 * saw + 0.2 * noise.Next());
        }
        if (t > 0.6) {
            const double local = t - 0.6;
            v += 0.45 * std::exp(-local * 4.5) *
                 (std::sin(2 * kPi * 1046.5 * local) + 0.4 * std::sin(2 * kPi * 1568 * local));
        }
        s[i] = 0.5 * v;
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
    ok = WriteWavFile(folder + "minigame_gate_open.wav", GateOpen(), 1, kRate) && ok;
    ok = WriteWavFile(folder + "dial_tick.wav", Tick(), 1, kRate) && ok;
    return ok;
}

const SoundSetEntry kPuzzleSounds("puzzles-block-dial", WritePuzzleSounds);

} // namespace
