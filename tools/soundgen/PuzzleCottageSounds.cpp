// The cottage puzzles' sound effects: the keeper's combination (a button's click, the buzz of a
// wrong code, the strongbox's lock springing open), the cellar door's cover sliding on its rail,
// the desk's key slider (a bar sliding, and knocking against its neighbour) and the marble
// board's ring turning. Mono, 44.1 kHz.
#include "tools/soundgen/SoundSets.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// A short metallic tick with a ring.
std::vector<double> Click(double pitch) {
    SoundNoise noise(311);
    std::vector<double> s = Samples(0.18);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        s[i] =
            0.5 * std::exp(-t * 60) * noise.Next() + 0.3 * std::exp(-t * 25) * std::sin(2 * kPi * pitch * t);
    }
    return s;
}

// Two low, rough buzzes.
std::vector<double> Wrong() {
    std::vector<double> s = Samples(0.55);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const double on = (t < 0.2 || (t > 0.28 && t < 0.5)) ? 1.0 : 0.0;
        const double square = std::sin(2 * kPi * 110 * t) > 0 ? 1.0 : -1.0;
        s[i] = 0.22 * on * (0.6 * square + 0.4 * std::sin(2 * kPi * 113 * t));
    }
    return s;
}

// A lock's bolt thrown back and a rising chime.
std::vector<double> Unlock() {
    SoundNoise noise(977);
    std::vector<double> s = Samples(1.2);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        double v = 0.6 * std::exp(-t * 40) * noise.Next();
        for (int k = 0; k < 3; ++k) {
            const double start = 0.15 + 0.12 * k;
            if (t < start) continue;
            const double local = t - start;
            v += 0.3 * std::exp(-local * 3) * std::sin(2 * kPi * (523.25 * std::pow(1.26, k)) * local);
        }
        s[i] = 0.5 * v;
    }
    return s;
}

// Metal rubbing along a rail: filtered noise with a scrape that wavers.
std::vector<double> Slide(double seconds, double brightness, unsigned seed) {
    SoundNoise noise(seed);
    std::vector<double> s = Samples(seconds);
    double low = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const double x = t / seconds;
        low += brightness * (noise.Next() - low);
        s[i] = 1.6 * std::sin(kPi * x) * low * (0.75 + 0.25 * std::sin(2 * kPi * 29 * t));
    }
    return s;
}

// A wooden knock.
std::vector<double> Knock() {
    std::vector<double> s = Samples(0.25);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        s[i] = 0.6 * std::exp(-t * 35) * std::sin(2 * kPi * (160 + 90 * std::exp(-t * 50)) * t);
    }
    return s;
}

// A ratchet: clicks quickly one after another.
std::vector<double> Ratchet() {
    SoundNoise noise(1601);
    std::vector<double> s = Samples(0.6);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = Time(i);
        const double local = std::fmod(t, 0.075);
        s[i] = std::sin(kPi * t / 0.6) * (0.5 * std::exp(-local * 120) * noise.Next() +
                                          0.2 * std::exp(-local * 60) * std::sin(2 * kPi * 1400 * local));
    }
    return s;
}

bool WriteCottagePuzzleSounds(const std::string& outFolder) {
    const std::string folder = outFolder + "/game-sounds/";
    bool ok = WriteWavFile(folder + "combination_press.wav", Click(1800), 1, kRate);
    ok = WriteWavFile(folder + "combination_wrong.wav", Wrong(), 1, kRate) && ok;
    ok = WriteWavFile(folder + "combination_open.wav", Unlock(), 1, kRate) && ok;
    ok = WriteWavFile(folder + "keyhole_cover_slide.wav", Slide(0.45, 0.3, 2003), 1, kRate) && ok;
    ok = WriteWavFile(folder + "key_bar_slide.wav", Slide(0.3, 0.12, 2111), 1, kRate) && ok;
    ok = WriteWavFile(folder + "piece_impact.wav", Knock(), 1, kRate) && ok;
    ok = WriteWavFile(folder + "throne_rotate_ring.wav", Ratchet(), 1, kRate) && ok;
    return ok;
}

const SoundSetEntry kCottagePuzzleSounds("puzzles-cottage", WriteCottagePuzzleSounds);

} // namespace
