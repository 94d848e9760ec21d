/*
 * Reads saved words behind one length check: the constructor decides whether the vector fits, and
 * the other readings go through Word, so an unusable vector reads as zeros.
 */
#include "game/minigames/ProgressReader.h"

#include <algorithm>

ProgressReader::ProgressReader(const MinigameProgress& progress, size_t length, bool acceptShorter)
    : mProgress(&progress), mUsable(!progress.empty() && (progress.size() == length ||
                                                          (acceptShorter && progress.size() < length))) {}

uint32_t ProgressReader::Word(size_t index) const {
    return mUsable && index < mProgress->size() ? (*mProgress)[index] : 0u;
}

int32_t ProgressReader::Signed(size_t index) const {
    return static_cast<int32_t>(Word(index));
}

int ProgressReader::Clamped(size_t index, int low, int high) const {
    if (high < low) return low;
    return std::clamp<int>(Signed(index), low, high);
}

int ProgressReader::Wrapped(size_t index, int count) const {
    if (count < 1) return 0;
    // The remainder keeps the word's sign: -1 with a count of 4 stays -1, and adding the count
    // gives 3.
    const long long value = Signed(index) % static_cast<long long>(count);
    return static_cast<int>(value < 0 ? value + count : value);
}
