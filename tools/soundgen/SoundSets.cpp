/*
 * Keeps a table of named sound-set writers and runs them all for one output folder. SoundSetEntry
 * constructors fill the table during static initialisation, and WriteSoundSets later walks it in
 * name order, whatever order the entries were made in. Writers hand their samples to WriteWavFile,
 * whose false result travels back up through them.
 */
#include "tools/soundgen/SoundSets.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>

namespace {

// Filled by static constructors before main runs; a function-local table so its own
// construction comes first.
std::map<std::string, SoundSetWriter>& Sets() {
    static std::map<std::string, SoundSetWriter> sets;
    return sets;
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

SoundSetEntry::SoundSetEntry(const char* name, SoundSetWriter writer) {
    // A name entered twice keeps only the later writer, so set names must differ.
    Sets()[name] = writer;
}

bool WriteSoundSets(const std::string& outFolder) {
    bool ok = true;
    for (const auto& [name, writer] : Sets()) {
        if (!writer(outFolder)) {
            std::fprintf(stderr, "soundgen: the set \"%s\" could not be written\n", name.c_str());
            ok = false;
        }
    }
    return ok;
}

bool WriteWavFile(const std::string& path, const std::vector<double>& samples, int channels, int rate) {
    std::error_code ec;
    // An error here is not reported itself; a folder that is still missing makes fopen fail below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::vector<uint8_t> out;
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // 36 counts the header bytes after this field: 88200 mono samples give 176400 data bytes and
    // 176436 here.
    Put32(out, dataSize + 36);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(channels));
    Put32(out, static_cast<uint32_t>(rate));
    Put32(out, static_cast<uint32_t>(rate * channels * 2));
    Put16(out, static_cast<uint32_t>(channels * 2));
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, dataSize);
    for (double s : samples) {
        // Louder samples flatten at full scale; unclamped, they would not fit 16 bits.
        const double c = s < -1.0 ? -1.0 : s > 1.0 ? 1.0 : s;
        Put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767.0))));
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // Closing comes first so the file is closed even after a short write, and a failed final flush
    // counts too.
    return std::fclose(f) == 0 && ok;
}

double SoundNoise::Next() {
    mState = mState * 1664525u + 1013904223u;
    // The top 24 bits, 0 to 16777215, map to -1 up to just below 1.
    return (mState >> 8) / 8388608.0 - 1.0;
}
