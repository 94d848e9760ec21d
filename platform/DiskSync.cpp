#include "platform/DiskSync.h"

#include <cerrno>
#include <chrono>
#include <unistd.h>

namespace {

// Per thread: a frame's syncs are those of the thread that works the frame.
thread_local double tSyncMs = 0;

} // namespace

bool DiskSync::File(int fd) {
    const auto from = std::chrono::steady_clock::now();
    const bool ok = fsync(fd) == 0;
    const int error = errno;
    tSyncMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
    errno = error;
    return ok;
}

double DiskSync::TakeMs() {
    const double ms = tSyncMs;
    tSyncMs = 0;
    return ms;
}
