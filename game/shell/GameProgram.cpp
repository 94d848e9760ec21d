// The program's road: memory set-up, the command line, the game's application from its
// construction to its deletion.

#include "game/shell/GameProgram.h"

#include "game/shell/GameDriver.h"
#include "game/shell/MyGameApp.h"
#include "platform/win32/WinUser.h"

#include <cstddef>
#include <malloc.h>

namespace {

constexpr std::size_t kMmapThreshold = 32u << 20;

// Small pictures are decoded, copied and made into textures through buffers of a few hundred
// kilobytes (the megabytes of large ones are LargeBlocks'). Left to itself the allocator maps
// each such buffer afresh and hands it back to the system when it is freed, so every picture
// pays for the system's new zeroed pages once more; kept in the heap, the next picture reuses
// pages already mapped. One heap serves every thread, so that what the pictures decoded ahead on
// other threads free serves the main thread's next buffer.
void KeepFreedMemory() {
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMmapThreshold));
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_ARENA_MAX, 1);
}

} // namespace

int RunGameProgram(int argc, char** argv, GameDriver* driver) {
    KeepFreedMemory();
    SetCommandLineFromArgs(argc, argv);
    gHInstance = GetModuleHandleA(nullptr);
    auto* app = new MyGameApp(driver);
    if (driver) driver->BeforeInit(app);
    app->Init();
    if (driver) driver->BeforeRun(app);
    app->Start();
    if (driver) driver->AfterRun(app);
    delete app;
    return 0;
}
