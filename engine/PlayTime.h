#pragma once

// The play-time clock of a profile: a started flag and hours, minutes and centiseconds
// (0..5999), advanced once per logic update by the board while a profile is selected.

#include <cstdint>
#include <string>

struct PlayTime {
    uint8_t mStarted = 0;
    int mHours = 0;
    int mMinutes = 0;
    int mCentiseconds = 0;

    void Clear() { *this = PlayTime(); }
    // The attribute text of the profile file: started="%d" hours="%d" minutes="%d" centiseconds="%d".
    std::string FormatAttributes() const;

    bool operator==(const PlayTime&) const = default;
};
