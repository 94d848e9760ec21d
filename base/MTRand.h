#pragma once

// The program's random numbers: one global MT19937 generator, seeded with 4357 before the
// program's entry runs. Every value it hands out has its top bit cleared (0 .. 2^31 - 1).
// Unguarded: main thread only.

#include <cstdint>

class MTRand {
public:
    static constexpr int kStateSize = 624;
    static constexpr std::uint32_t kDefaultSeed = 4357;

    MTRand() { Seed(kDefaultSeed); }

    // A seed of 0 means the default seed.
    void Seed(std::uint32_t seed);
    // The next value, 0 .. 2^31 - 1.
    std::uint32_t Next();

private:
    void Regenerate();

    std::uint32_t mState[kStateSize] = {};
    int mIndex = kStateSize;
};

// The one generator behind the functions below.
MTRand& GetGlobalRandom();

void SeedRandom(unsigned seed);
// 0 .. n - 1; 0 without drawing when n is 0; a negative n gives the raw 31-bit value.
int RandomInt(int n);
// a .. b - 1 for b > a; a when b == a.
int RandomIntRange(int a, int b);
// 0 .. x, both ends included; x without drawing when x is 0.
float RandomFloat(float x);
float RandomDouble(double x);
// a .. b.
float RandomFloatRange(float a, float b);
