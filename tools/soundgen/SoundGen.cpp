// Writes the sample game's sound effects (WAV), its title music (WAV, a seamless loop) and its
// small tracker module (4-channel "M.K." module) into a folder: soundgen OUTPUT_FOLDER.
// Everything is synthesised here, so the content carries no outside recording. The game's own
// sounds and music come after these, from the sets entered in SoundSets.h.
// make-content.sh turns some of the WAV files into Ogg Vorbis and Sun audio with sox.
#include "tools/soundgen/SoundSets.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A fixed-seed generator, so every run writes the same bytes.
struct Noise {
    uint32_t state = 22222;
    double Next() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 8388608.0 - 1.0;
    }
};

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// 16-bit PCM WAV; `samples` interleaved, -1..1.
bool WriteWav(const std::string& path, const std::vector<double>& samples, int channels, int rate) {
    std::vector<uint8_t> out;
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    Put32(out, dataSize + 36);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, channels);
    Put32(out, rate);
    Put32(out, rate * channels * 2);
    Put16(out, channels * 2);
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, dataSize);
    for (double s : samples) {
        const double c = s < -1.0 ? -1.0 : s > 1.0 ? 1.0 : s;
        Put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767.0))));
    }
    return WriteFile(path, out);
}

std::vector<double> Click(int rate) {
    Noise noise;
    const int n = rate * 40 / 1000;
    std::vector<double> s(n);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double env = std::exp(-t * 120.0);
        s[i] = 0.7 * env * (0.6 * std::sin(2 * kPi * 2000 * t) + 0.4 * noise.Next());
    }
    return s;
}

std::vector<double> Chime(int rate) {
    const int n = rate * 800 / 1000;
    std::vector<double> s(n);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double attack = t < 0.005 ? t / 0.005 : 1.0;
        s[i] = 0.5 * attack *
               (std::exp(-t * 4.0) * std::sin(2 * kPi * 880 * t) +
                0.5 * std::exp(-t * 6.0) * std::sin(2 * kPi * 1320 * t) +
                0.25 * std::exp(-t * 9.0) * std::sin(2 * kPi * 1760 * t));
    }
    return s;
}

std::vector<double> Whoosh(int rate) {
    Noise noise;
    const int n = rate * 500 / 1000;
    std::vector<double> s(n);
    double low = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / n;
        const double env = std::sin(kPi * x) * std::sin(kPi * x);
        const double cutoff = 0.02 + 0.2 * env; // a one-pole low pass opening and closing
        low += cutoff * (noise.Next() - low);
        s[i] = 1.6 * env * low;
    }
    return s;
}

std::vector<double> Page(int rate) {
    Noise noise;
    const int n = rate * 300 / 1000;
    std::vector<double> s(n);
    double low = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double env = (t < 0.03 ? t / 0.03 : std::exp(-(t - 0.03) * 12.0));
        low += 0.3 * (noise.Next() - low);
        s[i] = 0.8 * env * (noise.Next() - low);
    }
    return s;
}

// Six seconds of stereo pad over four chords; it ends where it begins, so it loops.
std::vector<double> Theme(int rate) {
    const double chords[4][3] = {
        {220.0, 277.18, 329.63}, {196.0, 246.94, 293.66}, {174.61, 220.0, 261.63}, {196.0, 246.94, 293.66}};
    const int n = rate * 6;
    const int perChord = n / 4;
    std::vector<double> s(static_cast<size_t>(n) * 2);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const int c = i / perChord;
        const double local = static_cast<double>(i % perChord) / perChord;
        const double env = std::sin(kPi * local); // each chord swells and fades
        double left = 0.0, right = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double f = chords[c][k];
            left += std::sin(2 * kPi * f * t) * (k == 0 ? 0.5 : 0.3);
            right += std::sin(2 * kPi * f * 1.003 * t) * (k == 2 ? 0.5 : 0.3);
        }
        s[static_cast<size_t>(i) * 2] = 0.3 * env * left;
        s[static_cast<size_t>(i) * 2 + 1] = 0.3 * env * right;
    }
    return s;
}

// A rubber ball on a wooden letter: a short tone whose pitch drops, with a soft knock.
std::vector<double> Bounce(int rate) {
    Noise noise;
    const int n = rate * 260 / 1000;
    std::vector<double> s(n);
    double phase = 0.0, low = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double f = 170.0 + 260.0 * std::exp(-t * 28.0);
        phase += 2 * kPi * f / rate;
        const double env = (t < 0.004 ? t / 0.004 : 1.0) * std::exp(-t * 14.0);
        low += 0.25 * (noise.Next() - low);
        s[i] = 0.75 * env * std::sin(phase) + 0.5 * std::exp(-t * 90.0) * low;
    }
    return s;
}

// The ball's last landing: a low thump and a small rising two-note bell.
std::vector<double> Land(int rate) {
    const int n = rate * 900 / 1000;
    std::vector<double> s(n);
    double phase = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        phase += 2 * kPi * (95.0 + 120.0 * std::exp(-t * 30.0)) / rate;
        double v = 0.8 * std::exp(-t * 18.0) * std::sin(phase);
        for (const double start : {0.09, 0.2}) {
            if (t < start) continue;
            const double u = t - start;
            const double f = start < 0.1 ? 1046.5 : 1568.0;
            const double attack = u < 0.003 ? u / 0.003 : 1.0;
            v += 0.28 * attack * std::exp(-u * 5.5) *
                 (std::sin(2 * kPi * f * u) + 0.3 * std::sin(2 * kPi * 2.76 * f * u));
        }
        s[i] = v;
    }
    return s;
}

// A button press: a short wooden tock.
std::vector<double> ButtonPress(int rate) {
    Noise noise;
    const int n = rate * 90 / 1000;
    std::vector<double> s(n);
    double low = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        low += 0.35 * (noise.Next() - low);
        s[i] =
            std::exp(-t * 70.0) * (0.55 * std::sin(2 * kPi * 620 * t) + 0.3 * std::sin(2 * kPi * 1270 * t)) +
            0.35 * std::exp(-t * 300.0) * low;
    }
    return s;
}

// The pointer over a button: a quiet glassy tick.
std::vector<double> Highlight(int rate) {
    const int n = rate * 140 / 1000;
    std::vector<double> s(n);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double attack = t < 0.002 ? t / 0.002 : 1.0;
        s[i] = 0.3 * attack * std::exp(-t * 38.0) *
               (std::sin(2 * kPi * 1760 * t) + 0.4 * std::sin(2 * kPi * 2637 * t));
    }
    return s;
}

// Adds a note into a stereo loop; what rings past the end comes in again at its start, so the
// track loops without a seam.
void AddNote(std::vector<double>& loop, int rate, double start, double length, double freq, double gain,
             double pan, int voice) {
    const size_t frames = loop.size() / 2;
    const int n = static_cast<int>(length * rate);
    const size_t first = static_cast<size_t>(start * rate);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0.0;
        if (voice == 0) { // plucked harp: bright attack, partials dying at their own speed
            v = std::exp(-t * 3.0) * std::sin(2 * kPi * freq * t) +
                0.35 * std::exp(-t * 6.0) * std::sin(4 * kPi * freq * t) +
                0.12 * std::exp(-t * 11.0) * std::sin(6 * kPi * freq * t);
            v *= t < 0.003 ? t / 0.003 : 1.0;
        } else if (voice == 1) { // soft flute-like lead with a slow vibrato
            const double env = std::min(1.0, t / 0.12) * std::min(1.0, (length - t) / 0.25);
            const double vib = 1.0 + 0.004 * std::sin(2 * kPi * 5.0 * t) * std::min(1.0, t / 0.4);
            v = env * (std::sin(2 * kPi * freq * vib * t) + 0.15 * std::sin(4 * kPi * freq * vib * t));
        } else { // warm pad: detuned pair, swelling in and out
            const double env = std::sin(kPi * t / length);
            v = env * env *
                (std::sin(2 * kPi * freq * t) + std::sin(2 * kPi * freq * 1.004 * t) +
                 0.3 * std::sin(4 * kPi * freq * t));
        }
        const size_t frame = (first + static_cast<size_t>(i)) % frames;
        loop[frame * 2] += gain * v * (1.0 - pan);
        loop[frame * 2 + 1] += gain * v * (1.0 + pan);
    }
}

double Pitch(int semitonesFromA4) {
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

// The title theme: a slow waltz over D minor, B flat, F, C | D minor, B flat, G minor, A, with a
// harp, a flute-like tune, a pad and the sea breathing underneath. Sixteen bars at 84 beats a
// minute, about 34 seconds, looping without a seam.
std::vector<double> TitleTheme(int rate) {
    const double beat = 60.0 / 84.0;
    const int bars = 16;
    std::vector<double> loop(static_cast<size_t>(bars * 3 * beat * rate) * 2, 0.0);
    // Chord roots and their triads in semitones from A4.
    const int chords[8][3] = {{-7, -4, 0}, {-11, -7, -4}, {-4, 0, 3},     {-9, -5, -2},
                              {-7, -4, 0}, {-11, -7, -4}, {-14, -11, -7}, {-12, -8, -5}};
    for (int bar = 0; bar < bars; ++bar) {
        const int* c = chords[bar % 8];
        const double t0 = bar * 3 * beat;
        AddNote(loop, rate, t0, 3 * beat + 0.6, Pitch(c[0] - 12), 0.05, 0.0, 2);
        AddNote(loop, rate, t0, 3 * beat + 0.6, Pitch(c[1] - 12), 0.035, -0.3, 2);
        AddNote(loop, rate, t0, 3 * beat + 0.6, Pitch(c[2] - 12), 0.035, 0.3, 2);
        AddNote(loop, rate, t0, 2.5, Pitch(c[0] - 24), 0.16, 0.0, 0);
        // Harp: root, third, fifth, octave, fifth, third in eighths.
        const int arp[6] = {c[0], c[1], c[2], c[0] + 12, c[2], c[1]};
        for (int k = 0; k < 6; ++k)
            AddNote(loop, rate, t0 + k * beat / 2, 1.6, Pitch(arp[k]), 0.08, k % 2 ? 0.35 : -0.35, 0);
    }
    // The tune enters in the second half, over the same eight chords.
    const struct {
        int bar;
        double beatInBar, beats;
        int note;
    } tune[] = {{8, 0, 2, 0},   {8, 2, 1, 5},  {9, 0, 2, 8},  {9, 2, 1, 5},  {10, 0, 3, 3},
                {11, 0, 2, -2}, {11, 2, 1, 3}, {12, 0, 2, 5}, {12, 2, 1, 7}, {13, 0, 2, 8},
                {13, 2, 1, 5},  {14, 0, 2, 5}, {14, 2, 1, 1}, {15, 0, 3, 4}};
    for (const auto& note : tune)
        AddNote(loop, rate, (note.bar * 3 + note.beatInBar) * beat, note.beats * beat + 0.2, Pitch(note.note),
                0.09, 0.1, 1);
    // The sea: low-passed noise swelling twice a bar; its filter runs round the loop twice so
    // that it starts where it ends.
    Noise noise;
    const size_t frames = loop.size() / 2;
    double low = 0.0, lower = 0.0;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < frames; ++i) {
            low += 0.03 * (noise.Next() - low);
            lower += 0.03 * (low - lower);
            if (pass == 0) continue;
            const double t = static_cast<double>(i) / rate;
            const double swell = 0.5 + 0.5 * std::sin(2 * kPi * t / (1.5 * beat) - kPi / 2);
            loop[i * 2] += 0.5 * swell * lower;
            loop[i * 2 + 1] += 0.5 * swell * low * 0.9;
        }
    return loop;
}

// The standard three-octave period table of 4-channel modules, C-1 to B-3.
const int kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                          428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                          214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

struct Note {
    int note = -1; // index into kPeriods, -1 for none
    int sample = 0;
    int effect = 0;
    int param = 0;
};

std::vector<uint8_t> Module() {
    std::vector<uint8_t> out;
    auto putName = [&](const char* name, size_t size) {
        std::string s(name);
        s.resize(size, '\0');
        out.insert(out.end(), s.begin(), s.end());
    };
    auto putBe16 = [&](int v) {
        out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        out.push_back(static_cast<uint8_t>(v & 0xFF));
    };

    // Two single-cycle looped instruments of 64 samples: a soft lead and a triangle bass.
    std::vector<int8_t> lead(64), bass(64);
    for (int i = 0; i < 64; ++i) {
        const double p = 2 * kPi * i / 64.0;
        lead[i] = static_cast<int8_t>(std::lround(90.0 * std::sin(p) + 25.0 * std::sin(2 * p)));
        const double tri = i < 32 ? -1.0 + i / 16.0 : 3.0 - i / 16.0;
        bass[i] = static_cast<int8_t>(std::lround(110.0 * tri));
    }

    putName("brindlewick tune", 20);
    for (int i = 0; i < 31; ++i) {
        const std::vector<int8_t>* data = i == 0 ? &lead : i == 1 ? &bass : nullptr;
        putName(i == 0 ? "lead" : i == 1 ? "bass" : "", 22);
        putBe16(data ? static_cast<int>(data->size() / 2) : 0);
        out.push_back(0);                                       // finetune
        out.push_back(data ? 48 : 0);                           // volume
        putBe16(0);                                             // loop start (words)
        putBe16(data ? static_cast<int>(data->size() / 2) : 1); // loop length (words; 1 = none)
    }
    const int orders = 2;
    out.push_back(orders);
    out.push_back(127);
    for (int i = 0; i < 128; ++i)
        out.push_back(i < orders ? static_cast<uint8_t>(i) : 0);
    out.insert(out.end(), {'M', '.', 'K', '.'});

    // Pattern 0 climbs an arpeggio, pattern 1 answers it a step lower.
    const int arps[2][4] = {{12, 16, 19, 24}, {10, 14, 17, 22}};
    const int roots[2][4] = {{0, 0, 5, 7}, {-2, -2, 3, 5}};
    for (int p = 0; p < 2; ++p) {
        for (int row = 0; row < 64; ++row) {
            Note ch[4];
            if (row % 4 == 0) {
                ch[0] = Note{arps[p][(row / 4) % 4] + ((row / 16) % 2) * 12 - 12 + 12, 1, 0xA, 0x02};
            }
            if (row % 16 == 0) ch[1] = Note{roots[p][row / 16] + 12, 2, 0xA, 0x01};
            if (row % 8 == 2) ch[2] = Note{arps[p][(row / 8) % 4] + 12, 1, 0xC, 20};
            for (const Note& n : ch) {
                const int period = n.note >= 0 && n.note < 36 ? kPeriods[n.note] : 0;
                out.push_back(static_cast<uint8_t>((n.sample & 0xF0) | ((period >> 8) & 0x0F)));
                out.push_back(static_cast<uint8_t>(period & 0xFF));
                out.push_back(static_cast<uint8_t>(((n.sample & 0x0F) << 4) | (n.effect & 0x0F)));
                out.push_back(static_cast<uint8_t>(n.param));
            }
        }
    }
    for (int8_t v : lead)
        out.push_back(static_cast<uint8_t>(v));
    for (int8_t v : bass)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    bool ok = WriteWav(dir + "click.wav", Click(44100), 1, 44100);
    ok = WriteWav(dir + "whoosh.wav", Whoosh(22050), 1, 22050) && ok;
    ok = WriteWav(dir + "chime.wav", Chime(44100), 1, 44100) && ok;
    ok = WriteWav(dir + "page.wav", Page(22050), 1, 22050) && ok;
    ok = WriteWav(dir + "theme.wav", Theme(44100), 2, 44100) && ok;
    ok = WriteFile(dir + "tune.mod", Module()) && ok;
    ok = WriteWav(dir + "bounce.wav", Bounce(22050), 1, 22050) && ok;
    ok = WriteWav(dir + "land.wav", Land(22050), 1, 22050) && ok;
    ok = WriteWav(dir + "Button.wav", ButtonPress(22050), 1, 22050) && ok;
    ok = WriteWav(dir + "Highlight.wav", Highlight(22050), 1, 22050) && ok;
    ok = WriteWav(dir + "title.wav", TitleTheme(44100), 2, 44100) && ok;
    ok = WriteSoundSets(argv[1]) && ok;
    return ok ? 0 : 1;
}
