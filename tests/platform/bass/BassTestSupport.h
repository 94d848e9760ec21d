#pragma once

// Loading our music library directly (dlopen) for tests of its entry points, and the
// content and fixtures they play.

#include "platform/bass/BassApi.h"
#include "tests/platform/audio/AudioTestSupport.h"
#include "tests/support/TestEnv.h"

#include <dlfcn.h>
#include <string>
#include <vector>

namespace basstest {

class Library {
public:
    explicit Library(const std::string& path) : mHandle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() {
        if (mHandle) dlclose(mHandle);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    bool Loaded() const { return mHandle != nullptr; }
    void* Symbol(const char* name) const { return mHandle ? dlsym(mHandle, name) : nullptr; }
    template <typename Proc> Proc Get(const char* name) const { return reinterpret_cast<Proc>(Symbol(name)); }

private:
    void* mHandle;
};

inline std::string RealLibrary() {
    return std::string(BW_GAME_DIR) + "/bass.dll";
}
// The test variants lie next to the test programs: "bass-" + name + ".dll".
inline std::string Variant(const std::string& name) {
    return std::string(BW_BINARY_DIR) + "/tests/bass-" + name + ".dll";
}

inline std::string Content(const std::string& name) {
    return ReadTestFile(std::string(BW_SOURCE_DIR) + "/content/data/" + name);
}

// MPEG-1 layer III frames (128 kbit/s, 44100 Hz, stereo) whose side information is all
// zeros: a valid stream of silence, made here rather than encoded.
inline std::string SilentMp3(int frames) {
    std::string frame(417, '\0');
    frame[0] = static_cast<char>(0xFF);
    frame[1] = static_cast<char>(0xFB);
    frame[2] = static_cast<char>(0x90);
    frame[3] = 0x00;
    std::string out;
    for (int i = 0; i < frames; ++i)
        out += frame;
    return out;
}

// An XM module of two channels, the given order list and patterns of rows empty rows each,
// one instrument without samples: silent, but enough to move through.
inline std::string Xm(const std::vector<int>& orders, int patterns, int rows) {
    auto put16 = [](std::string& out, int v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    auto put32 = [&](std::string& out, int v) {
        put16(out, v & 0xFFFF);
        put16(out, (v >> 16) & 0xFFFF);
    };
    std::string out = "Extended Module: ";
    out += std::string("test").append(16, '\0');
    out += '\x1A';
    out += std::string("tracker").append(13, '\0');
    put16(out, 0x0104);
    put32(out, 276);
    for (int v : {static_cast<int>(orders.size()), 0, 2, patterns, 1, 1, 6, 125})
        put16(out, v);
    std::string table(256, '\0');
    for (size_t i = 0; i < orders.size() && i < 256; ++i)
        table[i] = static_cast<char>(orders[i]);
    out += table;
    for (int p = 0; p < patterns; ++p) {
        put32(out, 9);
        out += '\0';
        put16(out, rows);
        put16(out, rows * 2);
        out.append(static_cast<size_t>(rows) * 2, '\x80'); // packed: no note
    }
    put32(out, 29);
    out += std::string("ins").append(19, '\0');
    out += '\0';
    put16(out, 0);
    return out;
}

} // namespace basstest
