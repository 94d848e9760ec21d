#pragma once

// The random draws of the game's standard shuffles (the hidden-object picker's, and the
// puzzles' that shuffle): 15-bit values, as the C library's generator gives them on the system
// the game was made for. In the program they come from the C library's rand, which the
// application seeds from the tick count at start-up; tests install a generator of their own so
// that a shuffle comes out the same every time. Main thread only.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class ShuffleGenerator {
public:
    static constexpr int kMax = 0x7FFF;

    virtual ~ShuffleGenerator() = default;
    // 0 .. kMax.
    virtual int Draw() = 0;
};

// Null puts the C library's generator back. Not owned.
void SetShuffleGenerator(ShuffleGenerator* generator);
// The installed generator, else the C library's: never null.
ShuffleGenerator* GetShuffleGenerator();

// One draw for a choice among bound values: a single 15-bit draw while bound is at most
// 32767; for a larger bound the value is widened by further draws, each shifting the value
// before it left by 15 bits.
std::uint64_t ShuffleDraw(std::uint64_t bound);

// The classic forward shuffle: for i from 1 to n - 1, element i is swapped with element
// (draw mod (i + 1)).
template <typename T> void RandomShuffle(std::vector<T>& values) {
    for (size_t i = 1; i < values.size(); ++i) {
        const std::uint64_t bound = static_cast<std::uint64_t>(i) + 1;
        std::swap(values[i], values[static_cast<size_t>(ShuffleDraw(bound) % bound)]);
    }
}
