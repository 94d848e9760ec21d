// Writes the sample game's sound effects (WAV) and its small tracker module (4-channel
// "M.K." module) into a folder: soundgen OUTPUT_FOLDER. Everything is synthesised here, so
// the content carries no outside recording. make-content.sh turns some of the WAV files
// into Ogg Vorbis and Sun audio with sox.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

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
    return ok ? 0 : 1;
}
