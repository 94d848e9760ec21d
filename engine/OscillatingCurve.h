#pragma once

// Waves for oscillations: an unbounded phase (one cycle per unit) to a value in [-1, 1].
// Owned by the oscillation that holds them.

class OscillatingCurve {
public:
    virtual ~OscillatingCurve() = default;
    virtual float Evaluate(double phase) const = 0;
};

// sin(2 pi phase) in double precision, with the slightly short pi the engine has always used.
class SineWave : public OscillatingCurve {
public:
    float Evaluate(double phase) const override;
};

// Gradient noise. Making one fills the noise tables when nothing has filled them yet, so
// noise is never flat for want of the application's start-up.
class NoiseWave : public OscillatingCurve {
public:
    NoiseWave();
    float Evaluate(double phase) const override;
};

// A triangle wave: 0, 1 at a quarter, -1 at three quarters, 0 again.
class ZigZagWave : public OscillatingCurve {
public:
    float Evaluate(double phase) const override;
};
