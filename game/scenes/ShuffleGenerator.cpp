/*
 * Supplies the random numbers behind RandomShuffle, from the installed generator or, when none is
 * set, from the C library's.
 */
#include "game/scenes/ShuffleGenerator.h"

#include <cstdlib>

namespace {

class LibraryGenerator : public ShuffleGenerator {
public:
    // Some C libraries return more than 15 bits; the mask keeps the low 15.
    int Draw() override { return std::rand() & kMax; }
};

LibraryGenerator gLibrary;
ShuffleGenerator* gInstalled = nullptr;

} // namespace

void SetShuffleGenerator(ShuffleGenerator* generator) {
    gInstalled = generator;
}

ShuffleGenerator* GetShuffleGenerator() {
    return gInstalled != nullptr ? gInstalled : &gLibrary;
}

std::uint64_t ShuffleDraw(std::uint64_t bound) {
    ShuffleGenerator* generator = GetShuffleGenerator();
    std::uint64_t value = static_cast<std::uint64_t>(generator->Draw() & ShuffleGenerator::kMax);
    std::uint64_t limit = ShuffleGenerator::kMax;
    // Three widenings reach 60 bits, more than any vector can hold.
    for (int widened = 0; bound > limit && widened < 3; ++widened) {
        // A bound of 40000 exceeds 32767, so a second draw follows: draws 1 and 2 give 1 * 32768 +
        // 2 = 32770.
        value = value << 15 | static_cast<std::uint64_t>(generator->Draw() & ShuffleGenerator::kMax);
        limit = limit << 15 | ShuffleGenerator::kMax;
    }
    return value;
}
