#pragma once

// Measuring what the shared output would play: render on the null back end, then peak,
// RMS and frequency of one channel. Also small builders of PCM and WAV bytes for fixtures.

#include "platform/audio/AudioOutput.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace audiotest {

inline void UseNullOutput() {
    AudioOutput::Shared().SelectBackEnd(AudioOutput::BackEnd::Null);
}

// Interleaved stereo.
inline std::vector<int16_t> Render(int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    AudioOutput::Shared().Render(out.data(), frames);
    return out;
}

inline double Peak(const std::vector<int16_t>& s, int channel) {
    double peak = 0;
    for (size_t i = channel; i < s.size(); i += 2)
        peak = std::max(peak, std::fabs(static_cast<double>(s[i])));
    return peak;
}

inline double Rms(const std::vector<int16_t>& s, int channel) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = channel; i < s.size(); i += 2, ++n)
        sum += static_cast<double>(s[i]) * s[i];
    return n ? std::sqrt(sum / n) : 0.0;
}

// From the rising zero crossings, at the output rate.
inline double Frequency(const std::vector<int16_t>& s, int channel) {
    int crossings = 0;
    long first = -1, last = -1;
    for (size_t i = channel + 2; i < s.size(); i += 2) {
        if (s[i - 2] < 0 && s[i] >= 0) {
            const long frame = static_cast<long>(i / 2);
            if (first < 0) first = frame;
            last = frame;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) * static_cast<double>(AudioOutput::kRate) / (last - first);
}

// A sine of `frames` frames, 16-bit, the same on every channel, as bytes.
inline std::string Sine16(int frames, int channels, double frequency, int rate, double amplitude = 0.5) {
    std::string bytes;
    for (int i = 0; i < frames; ++i) {
        const auto v =
            static_cast<int16_t>(std::lround(amplitude * 32767 * std::sin(2 * M_PI * frequency * i / rate)));
        for (int c = 0; c < channels; ++c) {
            bytes.push_back(static_cast<char>(v & 0xFF));
            bytes.push_back(static_cast<char>((v >> 8) & 0xFF));
        }
    }
    return bytes;
}

inline std::string Le16(uint32_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
inline std::string Le32(uint32_t v) {
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}
inline std::string Be32(uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>((v >> 16) & 0xFF),
                       static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}

inline std::string Chunk(const std::string& id, const std::string& body) {
    return id + Le32(static_cast<uint32_t>(body.size())) + body;
}

inline std::string FmtChunk(int channels, int rate, int bits, int tag = 1) {
    const int align = channels * bits / 8;
    return Chunk("fmt ",
                 Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits));
}

// "RIFF" + size + "WAVE" + the chunks given.
inline std::string Riff(const std::string& chunks) {
    return "RIFF" + Le32(static_cast<uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}

inline std::string Wav(int channels, int rate, int bits, const std::string& pcm) {
    return Riff(FmtChunk(channels, rate, bits) + Chunk("data", pcm));
}

} // namespace audiotest
