#pragma once

#include "platform/bass/BassApi.h"

#include <cstdint>
#include <memory>
#include <vector>

// One loaded song of a BassMusicInterface: a module or a stream of the music library, and
// the memory block the library reads it from (kept as long as the song exists).
struct MusicInfo {
    BASSHANDLE mHMusic = 0;  // set for modules
    BASSHANDLE mHStream = 0; // set for streams; exactly one of the two is non-zero
    double mVolume = 0.0;    // 0..cap
    double mVolumeAdd = 0.0; // change per update; 0 = no fade
    double mVolumeCap = 1.0;
    bool mStopOnFade = false; // stop the channel when a fade-out reaches 0
    std::shared_ptr<std::vector<uint8_t>> mData;

    BASSHANDLE GetHandle() const { return mHMusic ? mHMusic : mHStream; }
};
