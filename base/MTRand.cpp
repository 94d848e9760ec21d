/*
 * Runs a Mersenne Twister whose one shared instance feeds the free random functions. Seed fills
 * the state and marks it used up, so the first Next calls Regenerate; later calls walk through the
 * state until mIndex reaches its end again.
 */
#include "base/MTRand.h"

namespace {
constexpr int kShift = 397;
constexpr std::uint32_t kMatrixA = 0x9908B0DFu;
constexpr std::uint32_t kUpperMask = 0x80000000u;
constexpr std::uint32_t kLowerMask = 0x7FFFFFFFu;

// Constructed before anything else runs, so static initialisers elsewhere may draw numbers.
MTRand& Global() {
    static MTRand generator;
    return generator;
}

// Seeded at static initialisation even when nothing draws before the entry runs.
[[maybe_unused]] const bool gSeeded = (Global(), true);
} // namespace

void MTRand::Seed(std::uint32_t seed) {
    if (seed == 0) seed = kDefaultSeed;
    mState[0] = seed;
    for (int i = 1; i < kStateSize; ++i)
        mState[i] = 1812433253u * (mState[i - 1] ^ (mState[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    mIndex = kStateSize;
}

void MTRand::Regenerate() {
    for (int i = 0; i < kStateSize; ++i) {
        const std::uint32_t y = (mState[i] & kUpperMask) | (mState[(i + 1) % kStateSize] & kLowerMask);
        // The update works in place and must run upwards: from i = 227 on, the index wraps to
        // words already renewed in this pass.
        mState[i] = mState[(i + kShift) % kStateSize] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    mIndex = 0;
}

std::uint32_t MTRand::Next() {
    if (mIndex >= kStateSize) Regenerate();
    std::uint32_t y = mState[mIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y & kLowerMask;
}

MTRand& GetGlobalRandom() {
    return Global();
}

void SeedRandom(unsigned seed) {
    Global().Seed(seed);
}

int RandomInt(int n) {
    if (n == 0) return 0;
    // As unsigned, a negative n is at least 2^31, above anything Next returns, so the remainder
    // changes nothing.
    return static_cast<int>(Global().Next() % static_cast<std::uint32_t>(n));
}

int RandomIntRange(int a, int b) {
    // Wrapping arithmetic: far-apart bounds must not overflow.
    const int span = static_cast<int>(static_cast<std::uint32_t>(b) - static_cast<std::uint32_t>(a));
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(RandomInt(span)));
}

float RandomFloat(float x) {
    if (x == 0.0f) return x;
    // The largest draws round to 2^31 as floats, as the divisor does, so the quotient can be
    // exactly 1.
    return x * (static_cast<float>(Global().Next()) / 2147483647.0f);
}

float RandomDouble(double x) {
    return RandomFloat(static_cast<float>(x));
}

float RandomFloatRange(float a, float b) {
    return a + RandomFloat(b - a);
}
