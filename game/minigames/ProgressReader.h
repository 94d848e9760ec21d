#pragma once

// The one checked reading of a minigame's saved words. The vector comes from the profile file,
// which another version of the data (or a damaged file) may have written: a vector whose length
// is not the puzzle's layout counts as empty, so the puzzle keeps its scripted start, unless the
// layout takes a shorter one as its first words (the rest then reads as 0). Every word read back
// is clamped or wrapped to what it indexes, so no word can reach outside a board. The words are
// unsigned as the file keeps them; a word the puzzle stores negative (-1, an offset) is read
// through its signed value, which FromSigned writes. Main thread only.

#include "game/shell/Universe.h"

#include <cstddef>
#include <cstdint>

class ProgressReader {
public:
    // The layout has length words; acceptShorter takes a shorter, non-empty vector too.
    ProgressReader(const MinigameProgress& progress, size_t length, bool acceptShorter = false);

    // Whether the vector holds a board to restore.
    bool IsUsable() const { return mUsable; }
    // The word; 0 beyond the vector and for every word of an unusable one.
    uint32_t Word(size_t index) const;
    int32_t Signed(size_t index) const;
    // The signed word within [low, high]; low when high is below it.
    int Clamped(size_t index, int low, int high) const;
    // The signed word wrapped into [0, count) (-1 is count - 1); 0 for a count below 1.
    int Wrapped(size_t index, int count) const;
    bool Flag(size_t index) const { return Word(index) != 0; }

    // The word that stores a signed value.
    static uint32_t FromSigned(int value) { return static_cast<uint32_t>(value); }

private:
    const MinigameProgress* mProgress; // the caller's, for the reader's life
    bool mUsable;
};
