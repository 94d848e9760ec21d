// The music the in-game host plays per scene-state, each a seamless stereo loop: the harbour by
// day (a calm harp over G major with the sea breathing), the keeper's cottage and its cellar (a
// music box over E minor by the fire) and the harbour at dusk (a low pad in D minor, rain and a
// far bell). 44.1 kHz; make-content.sh encodes them as Ogg Vorbis.
#include "tools/soundgen/SoundSets.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

double Pitch(int semitonesFromA4) {
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

// A stereo loop of the length; notes that run past its end come round to its start.
class Loop {
public:
    explicit Loop(double seconds)
        : mFrames(static_cast<size_t>(seconds * kRate)), mSamples(mFrames * 2, 0.0) {}

    // Voice 0 a plucked string, 1 a music-box tine, 2 a soft pad, 3 a bell.
    void Note(double start, double length, double frequency, double gain, double pan, int voice) {
        const size_t first = static_cast<size_t>(start * kRate);
        const size_t count = static_cast<size_t>(length * kRate);
        for (size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double p = 2 * kPi * frequency * t;
            double v = 0.0;
            switch (voice) {
            case 0:
                v = std::exp(-t * 3.0) * (std::sin(p) + 0.3 * std::sin(2 * p) * std::exp(-t * 6.0));
                break;
            case 1:
                v = std::exp(-t * 4.5) * (std::sin(p) + 0.25 * std::sin(4.0 * p) * std::exp(-t * 12.0));
                break;
            case 2: {
                const double swell = std::sin(kPi * std::fmin(t / length, 1.0));
                v = swell * (std::sin(p) + 0.4 * std::sin(p * 1.003 + 1.0) + 0.2 * std::sin(2 * p));
                break;
            }
            default:
                v = std::exp(-t * 1.2) * (std::sin(p) + 0.5 * std::sin(2.76 * p) * std::exp(-t * 3.0));
                break;
            }
            // A few milliseconds of attack and release keep the notes from clicking.
            const double edge = std::fmin(1.0, std::fmin(t / 0.004, (length - t) / 0.02));
            Add(first + i, gain * edge * v, pan);
        }
    }
    // Low-passed noise, slowly swelling (the sea) or steady (rain); run round the loop twice so
    // that it starts where it ends.
    void Noise(double gain, double smoothing, double swellPeriod, unsigned seed) {
        SoundNoise noise(seed);
        double left = 0.0, right = 0.0;
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < mFrames; ++i) {
                left += smoothing * (noise.Next() - left);
                right += smoothing * (noise.Next() - right);
                if (pass == 0) continue;
                const double t = static_cast<double>(i) / kRate;
                const double swell =
                    swellPeriod > 0 ? 0.55 + 0.45 * std::sin(2 * kPi * t / swellPeriod - kPi / 2) : 1.0;
                mSamples[i * 2] += gain * swell * left;
                mSamples[i * 2 + 1] += gain * swell * right;
            }
    }
    const std::vector<double>& Samples() const { return mSamples; }

private:
    void Add(size_t frame, double v, double pan) {
        const size_t at = frame % mFrames;
        mSamples[at * 2] += v * (1.0 - pan) * 0.5;
        mSamples[at * 2 + 1] += v * (1.0 + pan) * 0.5;
    }

    size_t mFrames;
    std::vector<double> mSamples;
};

// G, E minor, C, D; twice, the tune over the second round. 76 beats a minute, 4 beats a bar.
std::vector<double> HarbourTheme() {
    const double beat = 60.0 / 76.0;
    const int chords[4][3] = {{-14, -10, -7}, {-17, -14, -10}, {-21, -17, -14}, {-19, -15, -12}};
    Loop loop(8 * 4 * beat);
    for (int bar = 0; bar < 8; ++bar) {
        const int* c = chords[bar % 4];
        const double t0 = bar * 4 * beat;
        loop.Note(t0, 4 * beat, Pitch(c[0] - 12), 0.18, 0.0, 2);
        const int arp[8] = {c[0], c[1], c[2], c[0] + 12, c[2] + 12, c[0] + 12, c[2], c[1]};
        for (int k = 0; k < 8; ++k)
            loop.Note(t0 + k * beat / 2, 1.8, Pitch(arp[k]), 0.12, k % 2 ? 0.4 : -0.4, 0);
    }
    const int tune[] = {-2, 2, 5, 2, 3, 0, -2, 0, 2, -2, -5, -2, 0, -3, -5, -3};
    for (int k = 0; k < 16; ++k)
        loop.Note((16 + k * 2) * beat, 2 * beat + 0.3, Pitch(tune[k]), 0.11, 0.15, 1);
    loop.Noise(0.5, 0.025, 4 * beat, 7301);
    return loop.Samples();
}

// E minor, C, A minor, B: a music box in the high octave, a low pad and the fire's crackle.
std::vector<double> CottageTheme() {
    const double beat = 60.0 / 66.0;
    const int chords[4][3] = {{-17, -14, -10}, {-21, -17, -14}, {-12, -9, -5}, {-22, -18, -15}};
    Loop loop(8 * 3 * beat);
    for (int bar = 0; bar < 8; ++bar) {
        const int* c = chords[bar % 4];
        const double t0 = bar * 3 * beat;
        loop.Note(t0, 3 * beat, Pitch(c[0] - 12), 0.2, -0.1, 2);
        loop.Note(t0, 3 * beat, Pitch(c[2] - 12), 0.12, 0.1, 2);
        const int box[6] = {c[0] + 24, c[2] + 12, c[1] + 24, c[2] + 12, c[0] + 24, c[1] + 12};
        for (int k = 0; k < 6; ++k)
            loop.Note(t0 + k * beat / 2, 1.4, Pitch(box[k]), 0.07, k % 2 ? 0.3 : -0.3, 1);
    }
    loop.Noise(0.06, 0.6, 0, 911);
    return loop.Samples();
}

// A slow pad over D minor and B flat, steady rain, and a bell far off twice a round.
std::vector<double> DuskTheme() {
    const double beat = 60.0 / 54.0;
    Loop loop(8 * 4 * beat);
    const int chords[2][3] = {{-19, -16, -12}, {-23, -19, -16}};
    for (int bar = 0; bar < 8; bar += 2) {
        const int* c = chords[(bar / 2) % 2];
        const double t0 = bar * 4 * beat;
        for (int k = 0; k < 3; ++k)
            loop.Note(t0, 8 * beat, Pitch(c[k] - 12), 0.12, (k - 1) * 0.3, 2);
    }
    loop.Note(2 * beat, 6.0, Pitch(-7), 0.09, 0.5, 3);
    loop.Note(18 * beat, 6.0, Pitch(-9), 0.09, -0.5, 3);
    loop.Noise(0.16, 0.35, 0, 4417);
    return loop.Samples();
}

bool WriteHostMusic(const std::string& outFolder) {
    const std::string folder = outFolder + "/game-music/";
    bool ok = WriteWavFile(folder + "harbour_theme.wav", HarbourTheme(), 2, kRate);
    ok = WriteWavFile(folder + "cottage_theme.wav", CottageTheme(), 2, kRate) && ok;
    ok = WriteWavFile(folder + "dusk_theme.wav", DuskTheme(), 2, kRate) && ok;
    return ok;
}

const SoundSetEntry kHostMusic("host", WriteHostMusic);

} // namespace
