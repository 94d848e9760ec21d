#pragma once

// Loading our music library directly (dlopen) for tests of its entry points, and the
// content and fixtures they play.

#include "platform/bass/BassApi.h"
#include "tests/platform/audio/AudioTestUtil.h"
#include "tests/support/TestEnv.h"

#include <dlfcn.h>
#include <string>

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

} // namespace basstest
