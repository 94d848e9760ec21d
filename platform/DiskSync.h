#pragma once
// Flushes a file's data to the disk, timing it. A sync waits for the disk, not for the
// processor, and how long depends on the disk and what else writes to it: the route player
// counts the syncs of a frame apart from the frame's own work.

class DiskSync {
public:
    // fsync(fd); false with errno set when it failed.
    static bool File(int fd);
    // The real milliseconds the calling thread spent in File since its last call to this.
    static double TakeMs();
};
