// The screens' sound: the chord of a completed hidden-object screen, a rising run of plucked
// notes that rings out. Mono, 44.1 kHz.
#include "tools/soundgen/SoundSets.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Sums four decaying notes sample by sample, each on its own clock from its start.
std::vector<double> ScreenComplete() {
    std::vector<double> s(static_cast<size_t>(2.0 * kRate));
    const double notes[] = {523.25, 659.25, 783.99, 1046.50};
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0.0;
        for (int k = 0; k < 4; ++k) {
            // Starts fall at 0, 0.09, 0.18 and 0.27 s, so the last note has 1.73 s left and fades
            // to about 2% before the buffer ends.
            const double start = k * 0.09;
            if (t < start) continue;
            const double local = t - start;
            const double attack = local < 0.003 ? local / 0.003 : 1.0;
            const double f = notes[k];
            v += attack * std::exp(-local * 2.2) *
                 (std::sin(2 * kPi * f * local) +
                  0.25 * std::sin(2 * kPi * 2 * f * local) * std::exp(-local * 5));
        }
        // Even if all peaks met as the fourth note enters, v would stay below 3.6, so 0.22 keeps
        // the mix under WriteWavFile's clamp.
        s[i] = 0.22 * v;
    }
    return s;
}

bool WriteScreenSounds(const std::string& outFolder) {
    return WriteWavFile(outFolder + "/game-sounds/HO_screen_complete.wav", ScreenComplete(), 1, kRate);
}

const SoundSetEntry kScreenSounds("screens", WriteScreenSounds);

} // namespace
