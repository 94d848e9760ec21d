#include "engine/OscillatingCurve.h"

#include "engine/Noise.h"

#include <cmath>

float SineWave::Evaluate(double phase) const {
    return static_cast<float>(std::sin(phase * 3.1415926 * 2.0));
}

NoiseWave::NoiseWave() {
    InitNoiseTablesOnce();
}

float NoiseWave::Evaluate(double phase) const {
    return Noise1(phase);
}

float ZigZagWave::Evaluate(double phase) const {
    // The fraction is taken towards minus infinity, so negative phases stay on the same
    // triangle instead of running down to -3.
    const double x = 4.0 * (phase - std::floor(phase));
    if (x < 1.0) return static_cast<float>(x);
    if (x < 3.0) return static_cast<float>(2.0 - x);
    return static_cast<float>(x - 4.0);
}
