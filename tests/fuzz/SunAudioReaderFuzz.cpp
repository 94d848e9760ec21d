// The sound loader's Sun audio reader over arbitrary bytes: it loads or refuses, and its
// PCM is at most twice the file (mu-law widens to 16 bits).
#include "platform/audio/AudioOutput.h"
#include "platform/win32/WinBase.h"
#include "sound/DSoundManager.h"
#include "tests/fuzz/FuzzFile.h"

#include <cstdint>

namespace {
DSoundManager& Manager() {
    static DSoundManager* manager = [] {
        AudioOutput::Shared().SelectBackEnd(AudioOutput::BackEnd::Null);
        RegisterDirectSoundModule();
        LoadLibraryA("dsound.dll");
        return new DSoundManager(reinterpret_cast<HWND>(0x1234));
    }();
    return *manager;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DSoundManager& manager = Manager();
    FuzzFile input(data, size);
    if (!input.Ok()) return 0;
    if (manager.LoadSnd(1, input.Path()) && manager.GetDataSize(1) > 2 * size) __builtin_trap();
    manager.ReleaseSound(1);
    return 0;
}
