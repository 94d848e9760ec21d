// The HUD's sound effects: the map unfolding, the inventory's page turning left and right, an
// item taken in hand and one put back. Mono, 44.1 kHz.
#include "tools/soundgen/SoundSets.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Paper: bursts of filtered noise, louder in the middle.
std::vector<double> Unfold(unsigned seed, double seconds, int bursts) {
    SoundNoise noise(seed);
    std::vector<double> s = Samples(seconds);
    double low = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double x = Time(i) / seconds;
        const double burst = std::fmod(x * bursts, 1.0);
        const double env = std::sin(kPi * x) * std::exp(-burst * 5);
        low += 0.35 * (noise.Next() - low);
        s[i] = 0.5 * env * low;
    }
    return s;
}

// A short swish whose pitch runs up (right) or down (left).
std::vector<double> Scroll(bool right) {
    SoundNoise noise(right ? 611 : 612);
    std::vector<double> s = Samples(0.18);
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double x = Time(i) / 0.18;
        const double f = right ? 500 + 700 * x : 1200 - 700 * x;
        phase += 2 * kPi * f / kRate;
        s[i] = 0.25 * std::sin(kPi * x) * (0.6 * std::sin(phase) + 0.4 * noise.Next());
    }
    return s;
}

// A soft pluck: up for taking, down for putting back.
std::vector<double> Pluck(double from, double to) {
    std::vector<double> s = Samples(0.22);
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const double f = from + (to - from) * t / 0.22;
        phase += 2 * kPi * f / kRate;
        const double attack = t < 0.003 ? t / 0.003 : 1.0;
        s[i] = 0.35 * attack * std::exp(-t * 18) * (std::sin(phase) + 0.3 * std::sin(2 * phase));
    }
    return s;
}

bool WriteHudSounds(const std::string& outFolder) {
    const std::string folder = outFolder + "/game-sounds/";
    bool ok = WriteWavFile(folder + "open_map.wav", Unfold(707, 0.5, 3), 1, kRate);
    ok = WriteWavFile(folder + "inventory_scroll_left.wav", Scroll(false), 1, kRate) && ok;
    ok = WriteWavFile(folder + "inventory_scroll_right.wav", Scroll(true), 1, kRate) && ok;
    ok = WriteWavFile(folder + "inventory_grab.wav", Pluck(520, 780), 1, kRate) && ok;
    ok = WriteWavFile(folder + "inventory_replace.wav", Pluck(700, 440), 1, kRate) && ok;
    return ok;
}

const SoundSetEntry kHudSounds("hud", WriteHudSounds);

} // namespace
