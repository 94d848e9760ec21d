#pragma once

// Easing curves: progress t in [0, 1] to a progress value, used by the absolute and relative
// tweens. Every step is done in single precision, as the tweens' stored values are floats.
// The curves are small values owned by the tween that holds them; an outer curve (Out, InOut,
// OutIn) owns its inner curve.

#include <memory>

class EasingCurve {
public:
    virtual ~EasingCurve() = default;
    virtual float Evaluate(float t) const = 0;
};

class Linear : public EasingCurve {
public:
    float Evaluate(float t) const override;
};

class ParabolicCurve : public EasingCurve {
public:
    ParabolicCurve(float a, float b, float c) : mA(a), mB(b), mC(c) {}
    float Evaluate(float t) const override;

private:
    float mA;
    float mB;
    float mC;
};

// 1 - inner(1 - t).
class OutCurve : public EasingCurve {
public:
    explicit OutCurve(std::unique_ptr<EasingCurve> inner) : mInner(std::move(inner)) {}
    float Evaluate(float t) const override;

private:
    std::unique_ptr<EasingCurve> mInner;
};

// The inner curve over the first half, mirrored over the second.
class InOutCurve : public EasingCurve {
public:
    explicit InOutCurve(std::unique_ptr<EasingCurve> inner) : mInner(std::move(inner)) {}
    float Evaluate(float t) const override;

private:
    std::unique_ptr<EasingCurve> mInner;
};

// An InOutCurve around an OutCurve around the given curve.
class OutInCurve : public InOutCurve {
public:
    explicit OutInCurve(std::unique_ptr<EasingCurve> inner);
};

class InQuad : public EasingCurve {
public:
    float Evaluate(float t) const override;
};

class InCubic : public EasingCurve {
public:
    float Evaluate(float t) const override;
};

class InQuart : public EasingCurve {
public:
    float Evaluate(float t) const override;
};

class InQuint : public EasingCurve {
public:
    float Evaluate(float t) const override;
};

class InSine : public EasingCurve {
public:
    float Evaluate(float t) const override;
};

// (base^t - 1) / (base - 1).
class InExpo : public EasingCurve {
public:
    explicit InExpo(float base = 10.0f) : mBase(base) {}
    float Evaluate(float t) const override;

private:
    float mBase;
};

// sqrt(1 - (1 - t)^2): steep at the start.
class InCirc : public EasingCurve {
public:
    float Evaluate(float t) const override;
};

// Dips below 0 before rising to 1.
class InBack : public EasingCurve {
public:
    explicit InBack(float acceleration = 2.0f) : mAcceleration(acceleration) {}
    float Evaluate(float t) const override;

private:
    float mAcceleration;
};

// An exponential rise times a sine. It does not end at 1 in general: with the defaults it
// ends near -0.707, and scripts rely on the curve as it is.
class InElastic : public EasingCurve {
public:
    static constexpr float kDefaultBase = 10000.0f;
    static constexpr float kDefaultFrequency = 5.0f * 2.25f * 3.1415925f;
    static constexpr float kDefaultFraction = 1.0f;

    InElastic(float base = kDefaultBase, float frequency = kDefaultFrequency,
              float fraction = kDefaultFraction)
        : mBase(base), mFrequency(frequency), mFraction(fraction) {}
    float Evaluate(float t) const override;

private:
    float mBase;
    float mFrequency;
    float mFraction;
};

// Four parabolic arcs, the last one ending at 1.
class InBounce : public EasingCurve {
public:
    float Evaluate(float t) const override;
};
