#include "engine/Noise.h"

#include "base/MTRand.h"

#include <cmath>
#include <utility>

int gNoisePermutation[kNoiseTableExtent];
float gNoiseGradient[kNoiseTableExtent];

namespace {

// Keeps t positive for the phases that occur.
constexpr float kNoiseOffset = 4096.0f;

} // namespace

void InitNoiseTables() {
    for (int i = 0; i < kNoiseTableSize; ++i) {
        gNoisePermutation[i] = i;
        gNoiseGradient[i] = RandomFloatRange(-1.0f, 1.0f);
    }
    for (int i = kNoiseTableSize - 1; i > 0; --i) {
        std::swap(gNoisePermutation[i], gNoisePermutation[RandomInt(kNoiseTableSize)]);
    }
    for (int i = 0; i < kNoiseTableSize + 2; ++i) {
        gNoisePermutation[kNoiseTableSize + i] = gNoisePermutation[i];
        gNoiseGradient[kNoiseTableSize + i] = gNoiseGradient[i];
    }
}

void InitNoiseTablesOnce() {
    // A permutation never holds one value twice, so equal first entries mean the tables are
    // still as the program started.
    if (gNoisePermutation[0] == gNoisePermutation[1]) InitNoiseTables();
}

float Noise1(double x) {
    const float t = static_cast<float>(x) + kNoiseOffset;
    // That far out a float has no fraction left, so the answer is the lattice value 0; the
    // check keeps the conversion below inside int's range.
    if (!std::isfinite(t) || std::fabs(t) >= 2147483520.0f) return 0.0f;
    // Floor, not truncation: the same for every t >= 0, and below -4096 it keeps f in [0, 1)
    // and the noise continuous; the mask keeps a negative lattice index inside the table.
    const int i = static_cast<int>(std::floor(t));
    const float f = t - static_cast<float>(i);
    const float u = f * gNoiseGradient[gNoisePermutation[i & 255]];
    const float w = (f - 1.0f) * gNoiseGradient[gNoisePermutation[(i + 1) & 255]];
    const float s = f * f * (3.0f - 2.0f * f);
    return u + s * (w - u);
}

void NormalizeVector2(float* v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (length == 0.0f) return;
    v[0] /= length;
    v[1] /= length;
}

void NormalizeVector3(float* v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0f) return;
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}
