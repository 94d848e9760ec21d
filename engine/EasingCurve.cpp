/*
 * Turns a tween's progress into eased progress by closed formulas that keep no state between
 * calls. The wrapping curves remap t, ask their inner curve and flip or halve its answer, so they
 * nest. No curve clamps its input or result.
 */
#include "engine/EasingCurve.h"

#include <cmath>

namespace {

// Pi as the curves have always used it, in single precision.
constexpr float kPi = 3.1415925f;

} // namespace

float Linear::Evaluate(float t) const {
    return t;
}

float ParabolicCurve::Evaluate(float t) const {
    return mA * t * t + mB * t + mC;
}

float OutCurve::Evaluate(float t) const {
    return 1.0f - mInner->Evaluate(1.0f - t);
}

float InOutCurve::Evaluate(float t) const {
    const float u = 2.0f * t;
    if (u < 1.0f) return mInner->Evaluate(u) * 0.5f;
    // The halves meet at 0.5 only if the inner curve ends at 1; a default InElastic jumps here
    // from about -0.35 to 1.35.
    return 1.0f - mInner->Evaluate(2.0f - u) * 0.5f;
}

OutInCurve::OutInCurve(std::unique_ptr<EasingCurve> inner)
    : InOutCurve(std::make_unique<OutCurve>(std::move(inner))) {}

float InQuad::Evaluate(float t) const {
    return t * t;
}

float InCubic::Evaluate(float t) const {
    return t * t * t;
}

float InQuart::Evaluate(float t) const {
    const float square = t * t;
    return square * square;
}

float InQuint::Evaluate(float t) const {
    const float square = t * t;
    return t * (square * square);
}

float InSine::Evaluate(float t) const {
    return 1.0f - std::cos(t * kPi * 0.5f);
}

float InExpo::Evaluate(float t) const {
    // A base of 1 would give 0/0, hence NaN.
    return (std::pow(mBase, t) - 1.0f) / (mBase - 1.0f);
}

float InCirc::Evaluate(float t) const {
    const float d = 1.0f - t;
    return std::sqrt(1.0f - d * d);
}

float InBack::Evaluate(float t) const {
    const float q = t * t;
    // Negative until t = a / (a + 1), which is 2/3 for the default 2.
    return (mAcceleration + 1.0f) * q * t - mAcceleration * q;
}

float InElastic::Evaluate(float t) const {
    const float rise = (std::pow(mBase, t) - 1.0f) / (mBase - 1.0f);
    return rise * (1.0f - mFraction + mFraction * std::sin(mFrequency * t));
}

float InBounce::Evaluate(float t) const {
    // Tested from the last arc down, so each needs only its lower bound; the peaks are 0.027,
    // 0.0625, 0.25 and 1.
    float d;
    if (t > 0.646f) {
        d = t - 1.0f;
        return 1.0f - 8.0f * d * d;
    }
    if (t > 0.293f) {
        d = t - 0.46967f;
        return 0.25f - 8.0f * d * d;
    }
    if (t > 0.116f) {
        d = t - 0.204505f;
        return 0.0625f - 8.0f * d * d;
    }
    d = t - 0.0603075f;
    return 0.027f - 8.0f * d * d;
}
