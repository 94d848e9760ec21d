// The per-frame and per-update advance of an animated widget, and the arithmetic of the motions
// that need more than one tween: the arc and the orbit.

#include "base/MTRand.h"
#include "engine/DynamicWidget.h"
#include "engine/EasingCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// Below this a damped skew speed is taken for stopped.
constexpr float kSkewRest = 0.0001f;

// Whether a value moving in the direction of rate has reached or passed target.
bool Reached(float value, float rate, float target) {
    return (rate > 0.0f && value >= target) || (rate < 0.0f && value <= target);
}

void DampSkew(float& speed, float acceleration, float damping) {
    if (speed == 0.0f || acceleration != 0.0f) return;
    speed *= damping;
    if (speed > -kSkewRest && speed < kSkewRest) speed = 0.0f;
}

void AccelerateSkew(float& speed, float& acceleration, float limit, float s) {
    if (acceleration == 0.0f) return;
    speed += acceleration * s;
    if (Reached(speed, acceleration, limit)) {
        speed = limit;
        acceleration = 0.0f;
    }
}

// True when the skew moved.
bool StepSkew(float& skew, float& speed, float& acceleration, float target, float s) {
    if (speed == 0.0f) return false;
    skew += speed * s;
    if (Reached(skew, speed, target)) {
        skew = target;
        acceleration = 0.0f;
        speed = 0.0f;
    }
    return true;
}

} // namespace

void DynamicWidget::UpdateSmoothSelf(float step) {
    if (mTimeScaleRate != 0.0f) {
        mTimeScale += mTimeScaleRate * step;
        if (Reached(mTimeScale, mTimeScaleRate, mTimeScaleTarget)) {
            mTimeScale = mTimeScaleTarget;
            mTimeScaleRate = 0.0f;
        }
    }
    const float s = step * mTimeScale;
    mClock += s;

    const bool effects = !mOscillations.empty() || !mClamps.empty();
    if (effects) SuspendEffects();
    if (!mAbsoluteTweens.empty()) {
        for (size_t i = 0; i < mAbsoluteTweens.size();) {
            if (mAbsoluteTweens[i]->Step(s))
                mAbsoluteTweens.erase(mAbsoluteTweens.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
        MarkDirty();
    }
    if (!mRelativeTweens.empty()) {
        for (auto& tween : mRelativeTweens)
            tween->Step(s);
        MarkDirty();
    }
    if (effects) ReapplyEffects(s);

    if (!mOpacityWaves.empty()) {
        for (OpacityWave& wave : mOpacityWaves)
            wave.phase += wave.rate * s;
        RecomputeOpacity();
    }
    if (!mShakes.empty()) {
        for (ShakeRecord& shake : mShakes)
            shake.phase += s;
        MarkDirty();
    }
    if (mBob.amplitudeX != 0.0f || mBob.amplitudeY != 0.0f) {
        mBob.phase += s;
        MarkDirty();
    }
    for (FrameStrip* strip : {&mImageStrip, &mMaskStrip}) {
        if (!(strip->period > 0.0f)) continue;
        strip->timer += s;
        // One frame per frame drawn, however far behind the timer is.
        if (strip->timer >= strip->period) {
            MarkDirty();
            strip->timer -= strip->period;
            AdvanceFrame(*strip);
        }
    }

    if (mDecayRate != 0.0f) {
        mDecayTime += s;
        const float oldScale = mScaleX;
        const float denominator = 1.0f + mDecayRate * mDecayTime;
        mScaleX = mScaleY = mDecayStart / denominator;
        mTransformDirty = true;
        MarkDirty();
        // Growing, the curve runs off to infinity where the denominator reaches 0: past that
        // point the target has been passed, though the value has turned negative.
        if ((mDecayRate < 0.0f && (mScaleX >= mDecayTarget || denominator <= 0.0f)) ||
            (mDecayRate > 0.0f && mScaleX <= mDecayTarget))
            mScaleX = mScaleY = mDecayTarget;
        if (mPivotOffset[0] != 0.0f || mPivotOffset[1] != 0.0f) {
            // Over the whole decay the widget shifts by exactly the pivot offset; a decay that
            // starts at its target has no way to go.
            const float span = mDecayTarget - mDecayStart;
            const float f = span != 0.0f ? (mScaleX - oldScale) / span : 0.0f;
            mX += f * mPivotOffset[0];
            mY += f * mPivotOffset[1];
        }
        if (mScaleX == mDecayTarget) mDecayRate = 0.0f;
    }

    if (!IsMoving()) {
        RunEndActions();
        if (mShaderProgram != nullptr) MarkDirty();
        return;
    }

    if (mOrbitSpeed != 0.0f) {
        mOrbitAngle += mOrbitSpeed * s;
        if (Reached(mOrbitAngle, mOrbitSpeed, mOrbitTarget)) {
            mOrbitAngle = mOrbitTarget;
            mOrbitSpeed = 0.0f;
        }
        const double a = -static_cast<double>(mOrbitAngle) / kDegreesPerRadian;
        MoveTo(static_cast<float>(mOrbitCentreX + mOrbitRadius * std::cos(a)),
               static_cast<float>(mOrbitCentreY + mOrbitRadius * std::sin(a)), kKeep, 0.0f, 0.0f, 0.0f, false,
               0.0f);
    }
    AccelerateSkew(mSkewSpeedX, mSkewAccelerationX, mSkewSpeedLimitX, s);
    AccelerateSkew(mSkewSpeedY, mSkewAccelerationY, mSkewSpeedLimitY, s);
    if (StepSkew(mSkewX, mSkewSpeedX, mSkewAccelerationX, mSkewTargetX, s)) mTransformDirty = true;
    if (StepSkew(mSkewY, mSkewSpeedY, mSkewAccelerationY, mSkewTargetY, s)) mTransformDirty = true;
    MarkDirty();
}

void DynamicWidget::Update() {
    PassiveWidget::Update();
    if (IsPaused()) return;
    if (mBlinkPeriod > 0) {
        ++mBlinkCounter;
        const int half = mBlinkPeriod / 2;
        if (mBlinkCounter % half == 0) {
            if (mBlinkCounter >= mBlinkPeriod) {
                mBlinkCounter = 0;
                if (mBlinkCount != 0 && --mBlinkCount == 0) mBlinkPeriod = 0;
            }
            SetVisible(mBlinkPeriod == 0 || (mBlinkCounter >= 0 && mBlinkCounter < half));
        }
    }
    DampSkew(mSkewSpeedX, mSkewAccelerationX, mSkewDamping);
    DampSkew(mSkewSpeedY, mSkewAccelerationY, mSkewDamping);
}

void DynamicWidget::AdvanceFrame(FrameStrip& strip) {
    if (strip.mode == 2) {
        // A different frame needs at least two in the range (and a range whose end can be
        // passed to the generator).
        if (strip.last <= strip.first || strip.last == std::numeric_limits<int>::max()) return;
        int frame = strip.frame;
        while (frame == strip.frame)
            frame = RandomIntRange(strip.first, strip.last + 1);
        strip.frame = frame;
        return;
    }
    const int before = strip.frame;
    strip.frame += strip.step;
    bool roundDone = false;
    if (strip.mode == 0) {
        if ((strip.step > 0 && strip.frame == strip.last) || (strip.step < 0 && strip.frame == strip.first)) {
            strip.step = -strip.step;
            roundDone = true;
        }
    } else if (strip.mode == 1) {
        roundDone = strip.frame > strip.last;
    } else if (strip.mode == -1) {
        roundDone = strip.frame < strip.first;
    }
    if (roundDone && strip.count != 0 && --strip.count == 0) {
        strip.period = 0.0f;
        if (strip.mode != 0) strip.frame = before;
    }
    if (strip.frame < strip.first)
        strip.frame = strip.last;
    else if (strip.frame > strip.last)
        strip.frame = strip.first;
}

void DynamicWidget::MoveAlongCurve(int maxDy, int minDy, int targetX, int targetY, int time) {
    if (minDy == 0 || time < 1) return;
    const float duration = static_cast<float>(time);
    const float fromX = UnderlyingValue(&mX);
    const float fromY = UnderlyingValue(&mY);
    AddAbsoluteTween(MakeAbsoluteTween(std::make_unique<Linear>(), this, duration,
                                       {{&mX, fromX, static_cast<float>(targetX)}}, false));

    // Wide enough for any pair of script integers.
    const long long y0 = std::isnan(fromY) ? 0 : static_cast<long long>(std::clamp(fromY, -2e9f, 2e9f));
    const long long low = std::min<long long>(y0, targetY);
    const long long high = std::max<long long>(y0, targetY);
    std::unique_ptr<EasingCurve> curve;
    if (high == low) {
        // No height to span: y has nowhere to go, x still moves.
        curve = std::make_unique<Linear>();
    } else {
        const long long apex =
            minDy > 0 ? std::max(low + maxDy, high + minDy) : std::min(high + maxDy, low + minDy);
        // The apex's height along the y tween, which runs from the start to the target: so the
        // arc bows toward the apex whichever end is lower.
        const float h = static_cast<float>(apex - y0) / static_cast<float>(targetY - y0);
        // The parabola through (0, 0) and (1, 1) whose vertex has height h, by refining the
        // vertex position m.
        float m = h / (2.0f * h - 1.0f);
        float a = 0.0f;
        float b = 0.0f;
        for (int i = 0; i < 10; ++i) {
            a = (m - h) / (m * (1.0f - m));
            b = (h - m * m) / (m * (1.0f - m));
            if (i < 9) m = (m - b / (2.0f * a)) / 2.0f;
        }
        curve = std::make_unique<ParabolicCurve>(a, b, 0.0f);
    }
    AddAbsoluteTween(MakeAbsoluteTween(std::move(curve), this, duration,
                                       {{&mY, fromY, static_cast<float>(targetY)}}, false));
}

void DynamicWidget::Orbit(int centreX, int centreY, float sweep, float speed) {
    mOrbitCentreX = centreX;
    mOrbitCentreY = centreY;
    const double dx = static_cast<double>(mX) - centreX;
    const double dy = static_cast<double>(mY) - centreY;
    mOrbitRadius = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    mOrbitAngle = static_cast<float>(-std::atan2(dy, dx) * kDegreesPerRadian);
    mOrbitTarget = mOrbitAngle + sweep;
    if (speed < 0.0f) speed = 1.0f;
    mOrbitSpeed = sweep > 0.0f ? speed : -speed;
}
