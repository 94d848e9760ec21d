/*
 * Moves, turns, scales, skews, fades, shakes and clips a widget and plays its frames. A call
 * either writes its value at once or sets up a gradual change, for many properties a tween in
 * mAbsoluteTweens. Oscillations and clamps lie on top of the plain values, so code that reads or
 * writes such a value first takes them off with SuspendEffects and puts them back with
 * ReapplyEffects. End actions such as removal or hiding wait until IsMoving answers false. A
 * locked table of live widgets lets other code check a remembered pointer before using it.
 */
#include "engine/DynamicWidget.h"

#include "base/MTRand.h"
#include "engine/EasingCurve.h"
#include "engine/Noise.h"
#include "engine/OscillatingCurve.h"
#include "engine/ValueReferences.h"
#include "framework/WidgetFlagsState.h"
#include "framework/WidgetManager.h"
#include "graphics/Image.h"
#include "graphics/ShaderProgram.h"

#include <cmath>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace {

// Every DynamicWidget alive, by id; widgets are also made and deleted on loader threads. Never
// destroyed, so a widget that outlives the program's statics can still leave it.
std::mutex& LiveWidgetsLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::unordered_map<int, const Widget*>& LiveWidgets() {
    static auto* widgets = new std::unordered_map<int, const Widget*>;
    return *widgets;
}

constexpr float kPi = 3.14159265358979f;

// Waves and shakes without a period of their own.
constexpr float kDefaultPeriod = 100.0f;

// Opacity waves and shakes live in vectors addressed by a script's index; an index beyond
// this would only grow the vector to no purpose, so it addresses nothing.
constexpr int kMaxEffectIndex = 1024;

// Without an image there is one cel, so a last frame of -1 still resolves to frame 0.
int CelCount(const Image* image) {
    return image != nullptr ? image->mRows * image->mColumns : 1;
}

// A tween at constant speed. The callers that take a speed pass distance / speed as the duration;
// transform is true for the angle and the scales.
std::unique_ptr<AbsoluteTween> LinearTween(DynamicWidget* owner, float duration,
                                           std::vector<AbsoluteTween::Entry> entries, bool transform) {
    return MakeAbsoluteTween(std::make_unique<Linear>(), owner, duration, std::move(entries), transform);
}

} // namespace

// A negative opacity starts as 0. mOpacity is copied from mBaseOpacity, so mBaseOpacity has to
// stay declared before it in the class.
DynamicWidget::DynamicWidget(int x, int y, Image* image, float opacity)
    : PassiveWidget(x, y, image, false), mBaseOpacity(opacity > 0.0f ? opacity : 0.0f),
      mOpacity(mBaseOpacity) {
    mTransform.Reset();
    std::lock_guard<std::mutex> lock(LiveWidgetsLock());
    LiveWidgets()[mId] = this;
}

// A property is published on its first request and the same reference is handed out afterwards; 0
// in the map marks one not published yet. The destructor withdraws them.
int DynamicWidget::ValueReference(float* property) {
    int& reference = mValueReferences[property];
    if (reference == 0) reference = PublishValueReference(property);
    return reference;
}

// The pointer is compared but not followed, so it may point to a deleted widget. Both id and
// pointer must match, because a later widget can be given the same address. The answer holds for
// the moment of the call: a loader thread may delete the widget right after.
bool DynamicWidget::IsLive(const Widget* widget, int id) {
    std::lock_guard<std::mutex> lock(LiveWidgetsLock());
    const auto found = LiveWidgets().find(id);
    return found != LiveWidgets().end() && found->second == widget;
}

DynamicWidget::~DynamicWidget() {
    {
        // The lock is released before NotifyRemoval below: a watcher that asks IsLive takes the
        // same lock, and holding it here would block the thread for good. By then the widget
        // already counts as gone.
        std::lock_guard<std::mutex> lock(LiveWidgetsLock());
        LiveWidgets().erase(mId);
    }
    for (const auto& [property, reference] : mValueReferences)
        WithdrawValueReference(reference);
    // A watcher also learns of a widget deleted without ever leaving a parent.
    NotifyRemoval(mId);
    // The image is deleted only when owned, while the shader program belongs to the widget from
    // SetShaderProgram on.
    if (mOwnsImage) delete mImage;
    mImage = nullptr;
    delete mShaderProgram;
    mShaderProgram = nullptr;
    StopAll();
}

// Motion --------------------------------------------------------------------------------

float DynamicWidget::UnderlyingValue(float* property) {
    // With an angle of 10 and an oscillation adding 3, the field holds 13 and this answers 10.
    // Without effects the field itself is the plain value, which saves the round trip and the
    // redraw that ReapplyEffects asks for.
    if (mOscillations.empty() && mClamps.empty()) return *property;
    SuspendEffects();
    const float value = *property;
    ReapplyEffects(0.0f);
    return value;
}

void DynamicWidget::AddAbsoluteTween(std::unique_ptr<AbsoluteTween> tween) {
    if (tween) mAbsoluteTweens.push_back(std::move(tween));
}

// The target on each axis is the given coordinate, or the present one for kKeep, plus the delta.
// Speed 0 moves at once, and tweens queued earlier stay in the list.
void DynamicWidget::MoveTo(float x, float y, float z, float dx, float dy, float dz, bool removeWhenDone,
                           float speed) {
    // Keep and the motion's start both mean the value under the oscillations and clamps, so
    // that an effect's contribution is never baked into the position.
    SuspendEffects();
    const float fromX = mX;
    const float fromY = mY;
    const float fromZ = mZ;
    const float toX = (x == kKeep ? fromX : x) + dx;
    const float toY = (y == kKeep ? fromY : y) + dy;
    const float toZ = (z == kKeep ? fromZ : z) + dz;
    if (speed == 0.0f) {
        if (toZ != mZ) mTransformDirty = true;
        mX = toX;
        mY = toY;
        mZ = toZ;
    }
    ReapplyEffects(0.0f);

    if (speed != 0.0f) {
        std::vector<AbsoluteTween::Entry> entries;
        // Axes that do not change get no entry. With no entry left there is no tween, which also
        // keeps a distance of 0 out of the logarithm and the division below.
        if (toX != fromX) entries.push_back({&mX, fromX, toX});
        if (toY != fromY) entries.push_back({&mY, fromY, toY});
        if (toZ != fromZ) entries.push_back({&mZ, fromZ, toZ});
        if (!entries.empty()) {
            const float ddx = toX - fromX;
            const float ddy = toY - fromY;
            const float ddz = toZ - fromZ;
            const float d = std::sqrt(ddx * ddx + ddy * ddy + ddz * ddz);
            // A negative speed asks for one that grows with the logarithm of the distance: for 100
            // units it is about 8.19, which gives a duration of about 12.2.
            if (speed < 0.0f) speed = 1.8f * std::log(d) - 0.1f;
            AddAbsoluteTween(LinearTween(this, d / speed, std::move(entries), false));
        }
    }

    // A removal asked for earlier stays in force. When nothing is moving there is no end of motion
    // to wait for, so the widget goes now; with a request pending, even a plain SetPos can
    // therefore remove it.
    mRemoveWhenDone = mRemoveWhenDone || removeWhenDone;
    if (mRemoveWhenDone && !IsMoving()) {
        mRemoveWhenDone = false;
        Remove();
    }
}

void DynamicWidget::SetPos(float x, float y) {
    MoveTo(x, y, kKeep, 0.0f, 0.0f, 0.0f, false, 0.0f);
}

// The ends of the tween are fixed at the call: from 30 by -90 at speed 2 it runs from 30 to -60
// with a duration of 45. A negative speed means 1.
void DynamicWidget::RotateBy(float delta, float speed) {
    if (speed == 0.0f) {
        SuspendEffects();
        mAngle += delta;
        mTransformDirty = true;
        ReapplyEffects(0.0f);
        return;
    }
    if (speed < 0.0f) speed = 1.0f;
    const float from = UnderlyingValue(&mAngle);
    AddAbsoluteTween(LinearTween(this, std::fabs(delta) / speed, {{&mAngle, from, from + delta}}, true));
}

// Adds a relative tween and takes none out. IsMoving does not look at mRelativeTweens, so a widget
// that merely turns counts as at rest for the end actions.
void DynamicWidget::SetAngularVelocity(float velocity) {
    std::unique_ptr<RelativeTween> tween =
        MakeRelativeTween(this, 1.0f, 0.0f, std::make_unique<Linear>(), {{&mAngle, velocity}}, true);
    if (tween) mRelativeTweens.push_back(std::move(tween));
}

void DynamicWidget::SetRotationAxis(float x, float y, float z) {
    mRotationAxis[0] = x;
    mRotationAxis[1] = y;
    mRotationAxis[2] = z;
    NormalizeVector3(mRotationAxis);
    mTransformDirty = true;
    MarkDirty();
}

// The pivot is given from the top left corner and kept as the way from it to the centre: with a
// width of 100, x = 20 is stored as 30 and x = 50 as 0. The size at the time of the call is used,
// and kKeep leaves a component alone.
void DynamicWidget::SetPivot(float x, float y, float z) {
    if (x != kKeep) mPivotOffset[0] = static_cast<float>(mWidth) * 0.5f - x;
    if (y != kKeep) mPivotOffset[1] = static_cast<float>(mHeight) * 0.5f - y;
    if (z != kKeep) mPivotOffset[2] = -z;
    mTransformDirty = true;
    MarkDirty();
}

void DynamicWidget::Flip(bool vertical) {
    if (vertical)
        mFlipY = -mFlipY;
    else
        mFlipX = -mFlipX;
    mTransformDirty = true;
    MarkDirty();
}

void DynamicWidget::ScaleTo(float scale, float speed) {
    // A negative speed sets the scale at once here, where MoveTo, RotateBy and FadeTo would choose
    // a speed.
    if (speed <= 0.0f) {
        SetScale(scale, scale);
        return;
    }
    const float fromX = UnderlyingValue(&mScaleX);
    const float fromY = UnderlyingValue(&mScaleY);
    // The x scale alone decides the duration, and y covers its own distance in the same time: from
    // 1 and 2 to 3 at speed 0.5 both take 4.
    AddAbsoluteTween(LinearTween(this, std::fabs(fromX - scale) / speed,
                                 {{&mScaleX, fromX, scale}, {&mScaleY, fromY, scale}}, true));
}

void DynamicWidget::ScaleBy(float fx, float fy) {
    // The factors apply to the plain scale; with the effects still on, an oscillation's share
    // would be multiplied and stay in the scale.
    SuspendEffects();
    mScaleX *= fx;
    mScaleY *= fy;
    mTransformDirty = true;
    ReapplyEffects(0.0f);
}

void DynamicWidget::SetScale(float sx, float sy) {
    SuspendEffects();
    mScaleX = sx;
    mScaleY = sy;
    mTransformDirty = true;
    ReapplyEffects(0.0f);
}

void DynamicWidget::ScaleOverTime(float target, float rate) {
    mDecayStart = mScaleX;
    mDecayTarget = target;
    // The sign records the direction: with rate 0.1, going from 2 to 1 stores 0.1 and going from 1
    // to 2 stores -0.1. A value other than 0 counts as motion in IsMoving, so rate 0 ends it.
    mDecayRate = target < mScaleX ? rate : -rate;
    mDecayTime = 0.0f;
}

// Skew has its own speed and acceleration fields instead of a tween. Damping and origin are taken
// over even when the skew is already at its target.
void DynamicWidget::SkewTo(float skewX, float skewY, float originX, float originY, float speed,
                           float acceleration, float damping) {
    mSkewDamping = damping;
    mSkewOriginX = originX;
    mSkewOriginY = originY;
    const float tx = skewX == kKeep ? mSkewX : skewX;
    const float ty = skewY == kKeep ? mSkewY : skewY;
    if (speed == 0.0f) {
        // Setting the skew at once also clears speed and acceleration, or a skew still under way
        // would carry it off again.
        mTransformDirty = true;
        mSkewX = tx;
        mSkewY = ty;
        mSkewSpeedX = mSkewSpeedY = 0.0f;
        mSkewAccelerationX = mSkewAccelerationY = 0.0f;
        MarkDirty();
        return;
    }
    const float dx = tx - mSkewX;
    const float dy = ty - mSkewY;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Nothing to cover; going on would divide by a distance of 0. Written this way round, the test
    // also stops a distance that is not a number.
    if (!(d > 0.0f)) return;
    if (speed < 0.0f) speed = 0.01f;
    mSkewTargetX = tx;
    mSkewTargetY = ty;
    // The speed is split along the direction of travel so that both axes arrive together: for
    // distances 3 and 4 and speed 0.5, d is 5 and the limits are 0.3 and 0.4.
    mSkewSpeedLimitX = dx * speed / d;
    mSkewSpeedLimitY = dy * speed / d;
    if (acceleration == 0.0f) {
        mSkewSpeedX = mSkewSpeedLimitX;
        mSkewSpeedY = mSkewSpeedLimitY;
        mSkewAccelerationX = mSkewAccelerationY = 0.0f;
    } else {
        // With an acceleration the skew starts from rest, and an axis with a negative distance
        // gets a negative acceleration.
        mSkewSpeedX = mSkewSpeedY = 0.0f;
        mSkewAccelerationX = dx < 0.0f ? -acceleration : acceleration;
        mSkewAccelerationY = dy < 0.0f ? -acceleration : acceleration;
    }
}

// Opacity -------------------------------------------------------------------------------

void DynamicWidget::FadeTo(float target, float speed, bool removeWhenDone) {
    if (speed == 0.0f) {
        SuspendEffects();
        // The base follows as well, because RecomputeOpacity rebuilds mOpacity from it and would
        // bring the old opacity back.
        mBaseOpacity = target;
        mOpacity = target;
        ReapplyEffects(0.0f);
    } else {
        // At this speed a fade from 1 to 0 has a duration of 50.
        if (speed < 0.0f) speed = 0.02f;
        const float from = UnderlyingValue(&mOpacity);
        AddAbsoluteTween(
            LinearTween(this, std::fabs(from - target) / speed, {{&mOpacity, from, target}}, false));
    }
    // Here the request is just noted; RunEndActions, or a later MoveTo that finds nothing moving,
    // carries it out.
    mRemoveWhenDone = mRemoveWhenDone || removeWhenDone;
}

// mAlpha is a value of its own, outside the opacity waves and the opacity range. From 1 to 0.25 at
// speed 0.05 the duration is 15.
void DynamicWidget::AlphaTo(float target, float speed) {
    if (speed == 0.0f) {
        SuspendEffects();
        mAlpha = target;
        ReapplyEffects(0.0f);
        return;
    }
    const float from = UnderlyingValue(&mAlpha);
    AddAbsoluteTween(LinearTween(this, std::fabs(from - target) / speed, {{&mAlpha, from, target}}, false));
}

// Stores the numbers alone; mOpacity takes them up at the next RecomputeOpacity.
void DynamicWidget::SetOpacityRange(float base, float minimum, float maximum) {
    mBaseOpacity = base;
    mOpacityMinimum = minimum;
    mOpacityMaximum = maximum;
}

// A negative index appends a wave, or clears them all when the amplitude is 0. Another index
// replaces that wave, and the vector grows to reach it.
void DynamicWidget::AddOpacityWave(int index, float amplitude, float period, int quarter, float phase) {
    if (index < 0 && amplitude == 0.0f) {
        mOpacityWaves.clear();
        return;
    }
    if (index > kMaxEffectIndex) return;
    if (index < 0) index = static_cast<int>(mOpacityWaves.size());
    if (index >= static_cast<int>(mOpacityWaves.size())) mOpacityWaves.resize(static_cast<size_t>(index) + 1);
    OpacityWave& wave = mOpacityWaves[static_cast<size_t>(index)];
    wave.amplitude = amplitude;
    // An explicit phase comes first. Otherwise quarter picks the starting point: -1 the trough, 0
    // the middle on the way up, 1 the crest; below -1 the phase is random.
    if (phase != kKeep)
        wave.phase = phase;
    else if (quarter >= -1)
        wave.phase = static_cast<float>(quarter) * kPi / 2.0f;
    else
        wave.phase = RandomDouble(2.0 * kPi);
    if (period <= 0.0f) period = kDefaultPeriod;
    // A full cycle takes twice the period.
    wave.rate = kPi / period;
    RecomputeOpacity();
}

// The waves are added up before the limits apply: base 0.5 with a wave of 0.25 at its crest gives
// 0.75, which a maximum of 0.6 cuts to 0.6. The maximum is tested last, so it wins over a larger
// minimum.
void DynamicWidget::RecomputeOpacity() {
    float opacity = mBaseOpacity;
    for (const OpacityWave& wave : mOpacityWaves) {
        if (wave.amplitude != 0.0f) opacity += wave.amplitude * std::sin(wave.phase);
    }
    if (opacity < mOpacityMinimum) opacity = mOpacityMinimum;
    if (opacity > mOpacityMaximum) opacity = mOpacityMaximum;
    mOpacity = opacity;
    MarkDirty();
}

void DynamicWidget::Flicker(float amount, float period) {
    if (period == 0.0f) period = kDefaultPeriod;
    // A random starting point keeps widgets that begin together from flickering in step.
    const double phase = RandomInt(100);
    AddOscillation(MakeOscillationTween(this, "", period, phase, std::make_unique<NoiseWave>(), true,
                                        {{&mOpacity, amount}}));
}

void DynamicWidget::Pulse(float scale, float amplitude, float period, int quarter) {
    SetScale(scale, scale);
    if (period == 0.0f) period = kDefaultPeriod;
    // The doubled period matches the opacity waves: period 50 makes a cycle of 100. The phase
    // counts in cycles, so quarter 1 becomes 0.25.
    AddOscillation(MakeOscillationTween(this, "", 2.0f * period, quarter * 0.25, std::make_unique<SineWave>(),
                                        true, {{&mScaleX, amplitude}, {&mScaleY, amplitude}}));
}

// Effects -------------------------------------------------------------------------------

void DynamicWidget::KeepPlaceAfterShake(const WidgetPoint& before) {
    // Moves the lost offset into the position: if the shake gave 5 before and gives 2 now, the
    // widget moves by 3 and stays where it was seen. This goes through MoveTo, so a pending
    // removal can take place here.
    const WidgetPoint after = GetShakeOffset();
    MoveTo(kKeep, kKeep, kKeep, before.x - after.x, before.y - after.y, 0.0f, false, 0.0f);
}

// A shake's angle is phase / k with k = period / pi, so a full cycle is 2 * pi * k, twice the
// period. A negative index appends, and with both amplitudes 0 it clears all shakes instead.
void DynamicWidget::AddShake(int index, float amplitudeX, float amplitudeY, float period, int phaseMode,
                             float phase, bool keepPlace) {
    if (index > kMaxEffectIndex) return;
    // Measured before the record changes, since KeepPlaceAfterShake needs the offset that was on
    // screen.
    const WidgetPoint before = GetShakeOffset();
    if (period <= 0.0f) period = kDefaultPeriod;
    const float k = period / kPi;
    const bool append = index < 0;
    if (append) index = static_cast<int>(mShakes.size());
    if (index >= static_cast<int>(mShakes.size())) mShakes.resize(static_cast<size_t>(index) + 1);
    // Taken after the resize, which may move the records in memory.
    ShakeRecord* shake = &mShakes[static_cast<size_t>(index)];
    const float previousK = shake->k;
    shake->k = k;
    shake->amplitudeX = amplitudeX;
    shake->amplitudeY = amplitudeY;
    const bool silent = amplitudeX == 0.0f && amplitudeY == 0.0f;
    if (append && silent) {
        mShakes.clear();
        // The record is gone with the vector. This happens only for a silent shake, so the branch
        // below that uses the pointer unchecked is not reached.
        shake = nullptr;
    }
    if (phaseMode > 0 || silent) {
        if (shake != nullptr) {
            if (phaseMode == 1)
                shake->phase = RandomDouble(2.0 * kPi * k);
            else if (phaseMode == 2)
                shake->phase = phase / kPi;
        }
        if (keepPlace) KeepPlaceAfterShake(before);
    } else {
        // The wave goes on smoothly with the new period.
        shake->phase = keepPlace && previousK != 0.0f ? shake->phase * k / previousK : 0.0f;
    }
    MarkDirty();
}

// The same scheme as AddShake for the single record mBob, which GetShakeOffset adds to the list of
// shakes.
void DynamicWidget::Shake(float amplitudeX, float amplitudeY, float period, bool randomPhase,
                          bool keepPlace) {
    const WidgetPoint before = GetShakeOffset();
    if (period <= 0.0f) period = kDefaultPeriod;
    const float k = period / kPi;
    const float previousK = mBob.k;
    mBob.k = k;
    mBob.amplitudeX = amplitudeX;
    mBob.amplitudeY = amplitudeY;
    MarkDirty();
    if (!randomPhase) {
        if (!keepPlace) {
            mBob.phase = 0.0f;
            return;
        }
        if (amplitudeX != 0.0f || amplitudeY != 0.0f) {
            // Scaling the phase by k / previousK keeps the angle: going from period 100 to 200
            // turns phase 50 into 100, still a quarter of the cycle. The test keeps a k that was
            // not set yet out of the division.
            mBob.phase = previousK != 0.0f ? mBob.phase * k / previousK : 0.0f;
            return;
        }
    }
    // Also reached without randomPhase when a shake is switched off with keepPlace: the offset
    // drops to 0 and the position takes over what it was.
    mBob.phase = RandomDouble(2.0 * kPi * k);
    if (keepPlace) KeepPlaceAfterShake(before);
}

void DynamicWidget::Blink(int halfPeriod, int count, int startCounter) {
    // A cycle is shown for its first half and hidden for the second: with halfPeriod 10, a counter
    // of 5 starts visible and 12 hidden. A negative counter starts hidden, and halfPeriod 0 leaves
    // the widget visible.
    mBlinkPeriod = 2 * halfPeriod;
    mBlinkCount = count;
    mBlinkCounter = startCounter;
    SetVisible(mBlinkPeriod == 0 || (startCounter >= 0 && startCounter < halfPeriod));
}

WidgetPoint DynamicWidget::GetShakeOffset() const {
    WidgetPoint offset;
    // The vertical part uses the absolute sine, so mBob swings to both sides but moves to one side
    // vertically: at the angle -pi/2, amplitudes of 10 give x -10 and y 10. Testing the amplitudes
    // first keeps an unset k out of the division.
    if (mBob.amplitudeX != 0.0f || mBob.amplitudeY != 0.0f) {
        const float s = std::sin(mBob.phase / mBob.k);
        offset.x += s * mBob.amplitudeX;
        offset.y += std::fabs(s) * mBob.amplitudeY;
    }
    for (const ShakeRecord& shake : mShakes) {
        if (shake.amplitudeX == 0.0f && shake.amplitudeY == 0.0f) continue;
        const float s = std::sin(shake.phase / shake.k);
        offset.x += s * shake.amplitudeX;
        offset.y += s * shake.amplitudeY;
    }
    return offset;
}

// Frames and images ---------------------------------------------------------------------

void DynamicWidget::PlayFrames(int count, int first, int last, int mode, float period, float timer) {
    // A negative last counts from the end: with 12 cels, -1 is frame 11. The frame now showing is
    // left alone, and a count other than 0 makes IsMoving answer true.
    if (last < 0) last += CelCount(mImage);
    mImageStrip.count = count;
    mImageStrip.first = first;
    mImageStrip.last = last;
    mImageStrip.mode = mode;
    mImageStrip.period = period;
    mImageStrip.timer = timer;
    mImageStrip.step = mode == -1 ? -1 : 1;
}

void DynamicWidget::PlayMaskFrames(int count, int first, int last, int mode, float period) {
    // Counts from the end of the mask's own cels, which need not be as many as the image's.
    if (last < 0) last += CelCount(mMaskImage);
    mMaskStrip.count = count;
    mMaskStrip.first = first;
    mMaskStrip.last = last;
    mMaskStrip.mode = mode;
    mMaskStrip.period = period;
    mMaskStrip.timer = 0.0f;
    mMaskStrip.step = mode == -1 ? -1 : 1;
}

void DynamicWidget::SetFrame(int frame) {
    // The timer restarts even when the frame is already showing.
    mImageStrip.timer = 0.0f;
    if (frame == mImageStrip.frame) return;
    mImageStrip.frame = frame;
    MarkDirty();
}

void DynamicWidget::SetMaskFrame(int frame) {
    mMaskStrip.timer = 0.0f;
    if (frame == mMaskStrip.frame) return;
    mMaskStrip.frame = frame;
    MarkDirty();
}

void DynamicWidget::CrossFadeToFrame(int frame, float duration) {
    mImageStrip.timer = 0.0f;
    if (frame == mImageStrip.frame) return;
    // The old frame is remembered before it is replaced, and mCrossFade runs from 1 to 0. The
    // tween counts as motion, so end actions wait for the fade.
    mPreviousFrame = mImageStrip.frame;
    mImageStrip.frame = frame;
    mCrossFade = 1.0f;
    AddAbsoluteTween(LinearTween(this, duration, {{&mCrossFade, 1.0f, 0.0f}}, false));
    MarkDirty();
}

// The widget takes the size of one cel: a 256x128 image with 4 columns and 2 rows makes it 64x64.
// Null keeps the size. A different image comes in as not owned, so mOwnsImage has to be set after
// this call to hand it over.
void DynamicWidget::SetImage(Image* image) {
    if (image != nullptr && image->mColumns > 0 && image->mRows > 0)
        Resize(mX, mY, image->mWidth / image->mColumns, image->mHeight / image->mRows);
    // Handing the owned image in again keeps it.
    if (image != mImage) {
        if (mOwnsImage) delete mImage;
        mOwnsImage = false;
    }
    mImage = image;
    // An image with fewer cels could leave the frame number past its end.
    if (image != nullptr && mImageStrip.frame >= CelCount(image)) mImageStrip.frame = 0;
    MarkDirty();
}

// Clipping, time and drawing ------------------------------------------------------------

void DynamicWidget::SetClip(int x1, int y1, int x2, int y2, bool relative) {
    // Oscillations and clamps can act on the position and on the clip corners, so both are read
    // and written without them.
    SuspendEffects();
    ClipRect& clip = relative ? mRelClip : mAbsClip;
    // A relative clip is stored as a distance from the widget: x1 = 150 with the widget at 100
    // becomes 50. kKeepInt leaves a corner as it is.
    const float offsetX = relative ? mX : 0.0f;
    const float offsetY = relative ? mY : 0.0f;
    if (x1 != kKeepInt) clip.x1 = static_cast<float>(x1) - offsetX;
    if (y1 != kKeepInt) clip.y1 = static_cast<float>(y1) - offsetY;
    if (x2 != kKeepInt) clip.x2 = static_cast<float>(x2) - offsetX;
    if (y2 != kKeepInt) clip.y2 = static_cast<float>(y2) - offsetY;
    ReapplyEffects(0.0f);
}

void DynamicWidget::SetTimeScale(float target, float rate) {
    if (mTimeScale == target) return;
    if (rate == 0.0f) {
        mTimeScale = target;
        // A ramp still running would carry the scale away again.
        mTimeScaleRate = 0.0f;
        return;
    }
    if (rate < 0.0f) rate = 0.01f;
    mTimeScaleTarget = target;
    // The rate carries the direction: going from 1 to 0.5 at the default rate stores -0.01.
    // IsMoving does not count this ramp.
    mTimeScaleRate = mTimeScale < target ? rate : -rate;
}

void DynamicWidget::SetTessellation(int rows, int columns) {
    mTessellationRows = rows;
    mTessellationColumns = columns;
    mTessellated = columns > 1 || rows > 1;
    MarkDirty();
}

// The widget takes ownership and deletes the program it replaces; handing in the same one again
// keeps it. "Clock" is bound to the address of mClock, so it follows the field without being set
// again.
void DynamicWidget::SetShaderProgram(ShaderProgram* program) {
    if (program != mShaderProgram) delete mShaderProgram;
    mShaderProgram = program;
    mShaderConstants["Clock"] = &mClock;
    MarkDirty();
}

// End actions ---------------------------------------------------------------------------

void DynamicWidget::RemoveWhenDone(bool on) {
    if (on && !IsMoving()) {
        // Cleared before Remove, or a widget put back into a parent later would still carry the
        // request. Passing false withdraws a request that is waiting.
        mRemoveWhenDone = false;
        Remove();
        return;
    }
    mRemoveWhenDone = on;
}

void DynamicWidget::HideWhenDone(bool on) {
    if (on && !IsMoving()) {
        mHideWhenDone = false;
        SetVisible(false);
        return;
    }
    mHideWhenDone = on;
}

void DynamicWidget::ClearDrawFlagWhenDone(bool on) {
    if (on && !IsMoving()) {
        mClearDrawFlagWhenDone = false;
        mFlagsAddMask &= ~kWidgetFlagOffscreen;
        MarkDirty();
        return;
    }
    mClearDrawFlagWhenDone = on;
}

void DynamicWidget::ResetWhenDone(bool on) {
    // Switches off the use of the transform; the angle and the scales keep their values.
    if (on && !IsMoving()) {
        mResetWhenDone = false;
        mUseTransform = false;
        mGroupOpacity = false;
        MarkDirty();
        return;
    }
    mResetWhenDone = on;
}

void DynamicWidget::RunEndActions() {
    // Removal comes first and ends the call, so the other requests stay pending on the removed
    // widget. Each flag is cleared before its action, which makes the action happen once per
    // request.
    if (mRemoveWhenDone) {
        mRemoveWhenDone = false;
        Remove();
        return;
    }
    if (mHideWhenDone) {
        mHideWhenDone = false;
        SetVisible(false);
    }
    if (mClearDrawFlagWhenDone) {
        mClearDrawFlagWhenDone = false;
        mFlagsAddMask &= ~kWidgetFlagOffscreen;
        MarkDirty();
    }
    if (mResetWhenDone) {
        mResetWhenDone = false;
        mUseTransform = false;
        mGroupOpacity = false;
        mUseClip = false;
        MarkDirty();
    }
}

// Decides when the end actions may run. Relative tweens, oscillations, opacity waves and shakes
// are left out, so a widget that merely shakes counts as at rest. A negative blink or frame count
// is motion too.
bool DynamicWidget::IsMoving() const {
    return !mAbsoluteTweens.empty() || mOrbitSpeed != 0.0f || mDecayRate != 0.0f || mSkewSpeedX != 0.0f ||
           mSkewSpeedY != 0.0f || mSkewAccelerationX != 0.0f || mSkewAccelerationY != 0.0f ||
           mBlinkCount != 0 || mImageStrip.count != 0 || mMaskStrip.count != 0;
}

// Drops the tweens and leaves the values where they are. Orbit, decay, skew, blinking and frames
// go on, as do oscillations and clamps, so IsMoving may still answer true.
void DynamicWidget::StopAll() {
    mAbsoluteTweens.clear();
    mRelativeTweens.clear();
}

// Oscillations and clamps ---------------------------------------------------------------

// Oscillations and clamps are kept alike: by name, and changed only between a suspend and a
// reapply of the effects.
namespace {

template <class Record>
void AddNamed(DynamicWidget* widget, std::map<std::string, std::unique_ptr<Record>>& records,
              std::unique_ptr<Record> record) {
    if (!record) return;
    // A record of the same name is replaced, so its share has to be taken off while it still
    // exists. The new one joins during the suspension and starts from the plain value.
    widget->SuspendEffects();
    std::string name = record->name;
    records[std::move(name)] = std::move(record);
    widget->ReapplyEffects(0.0f);
}

// Every record when name is null.
template <class Records>
void RemoveNamed(DynamicWidget* widget, Records& records, const std::string* name, bool undo) {
    // With undo the effect's share leaves the value first: x at 100 with an oscillation adding 7
    // goes back to 100. Without it the record goes while its share stays in the field, so x
    // remains 107.
    if (undo) widget->SuspendEffects();
    if (name != nullptr)
        records.erase(*name);
    else
        records.clear();
    if (undo) widget->ReapplyEffects(0.0f);
}

} // namespace

void DynamicWidget::AddOscillation(std::unique_ptr<OscillationTween> record) {
    AddNamed(this, mOscillations, std::move(record));
}

void DynamicWidget::RemoveOscillation(const std::string& name, bool undo) {
    RemoveNamed(this, mOscillations, &name, undo);
}

void DynamicWidget::RemoveAllOscillations(bool undo) {
    RemoveNamed(this, mOscillations, nullptr, undo);
}

// The widget keeps ownership; the pointer is good until the record is replaced or removed.
OscillationTween* DynamicWidget::FindOscillation(const std::string& name) {
    auto it = mOscillations.find(name);
    return it != mOscillations.end() ? it->second.get() : nullptr;
}

void DynamicWidget::AddClamp(std::unique_ptr<ClampTween> record) {
    AddNamed(this, mClamps, std::move(record));
}

void DynamicWidget::RemoveClamp(const std::string& name, bool undo) {
    RemoveNamed(this, mClamps, &name, undo);
}

void DynamicWidget::RemoveAllClamps(bool undo) {
    RemoveNamed(this, mClamps, nullptr, undo);
}

// Takes the effects off in the reverse of the order ReapplyEffects puts them on: the clamps first,
// then the oscillations beneath them. The methods here follow it with ReapplyEffects before they
// suspend again.
void DynamicWidget::SuspendEffects() {
    // Backwards through the names: two clamps on one property give back what the first of
    // them saved, the value before any clamp.
    for (auto it = mClamps.rbegin(); it != mClamps.rend(); ++it)
        it->second->Restore();
    for (auto& [name, oscillation] : mOscillations)
        oscillation->Undo();
}

// Step 0 puts the effects back without moving them on in time. The clamps come last so that they
// see the value with the oscillations in it. MarkDirty here is why callers do not ask for a redraw
// themselves.
void DynamicWidget::ReapplyEffects(float step) {
    for (auto& [name, oscillation] : mOscillations)
        oscillation->Step(step);
    for (auto& [name, clamp] : mClamps)
        clamp->Save();
    MarkDirty();
}

// Gives the address of the named field, or null for an unknown name; it is good as long as the
// widget lives. transform is set to true for z, the angle and the scales, whose change affects the
// transform.
float* DynamicWidget::FindProperty(const std::string& name, bool* transform) {
    struct Property {
        const char* name;
        float DynamicWidget::*field;
        bool transform;
    };
    if (transform != nullptr) *transform = false;
    static const Property kProperties[] = {
        {"z", &DynamicWidget::mZ, true},
        {"angle", &DynamicWidget::mAngle, true},
        {"scale-x", &DynamicWidget::mScaleX, true},
        {"scale-y", &DynamicWidget::mScaleY, true},
        {"opacity", &DynamicWidget::mOpacity, false},
        {"alpha", &DynamicWidget::mAlpha, false},
        {"clock", &DynamicWidget::mClock, false},
    };
    if (name == "x") return &mX;
    if (name == "y") return &mY;
    if (name == "frame-rate") return &mImageStrip.period;
    if (name == "mask-frame-rate") return &mMaskStrip.period;
    if (name.starts_with("abs-clip-") || name.starts_with("rel-clip-")) {
        ClipRect& clip = name[0] == 'a' ? mAbsClip : mRelClip;
        // Both prefixes are 9 characters long, so "rel-clip-x2" leaves "x2".
        const std::string corner = name.substr(9);
        if (corner == "x1") return &clip.x1;
        if (corner == "y1") return &clip.y1;
        if (corner == "x2") return &clip.x2;
        if (corner == "y2") return &clip.y2;
        return nullptr;
    }
    for (const Property& property : kProperties) {
        if (name != property.name) continue;
        if (transform != nullptr) *transform = property.transform;
        return &(this->*property.field);
    }
    return nullptr;
}

// Listeners ------------------------------------------------------------------------------

void DynamicWidget::MouseEnter() {
    if (mButtonListener != nullptr) mButtonListener->ButtonMouseEnter(mId);
}

void DynamicWidget::MouseLeave() {
    if (mButtonListener != nullptr) mButtonListener->ButtonMouseLeave(mId);
}

void DynamicWidget::MouseMove(int x, int y) {
    if (mButtonListener != nullptr) mButtonListener->ButtonMouseMove(mId, x, y);
}

void DynamicWidget::MouseDownCount(int x, int y, int clickCount) {
    if (mButtonListener != nullptr) mButtonListener->ButtonPress(mId, clickCount);
    Widget::MouseDownCount(x, y, clickCount);
}

void DynamicWidget::MouseUp(int, int) {
    // A release counts only over the widget and while the window has the focus, so a listener can
    // get a press with no matching ButtonDepress.
    if (mButtonListener == nullptr || !mIsOver || mManager == nullptr || !mManager->mHasFocus) return;
    mButtonListener->ButtonDepress(mId);
}

void DynamicWidget::AddedToParent(WidgetContainer* parent) {
    PassiveWidget::AddedToParent(parent);
    // A listener set beforehand is kept. Otherwise the parent is used if it is a ButtonListener,
    // and the cast gives null if it is not.
    if (mButtonListener == nullptr) mButtonListener = dynamic_cast<ButtonListener*>(parent);
}

void DynamicWidget::RemovedFromParent(WidgetContainer* parent) {
    NotifyRemoval(mId);
    // This drops a listener that was set by hand as well, so it has to be set again before the
    // widget joins another parent.
    mButtonListener = nullptr;
    PassiveWidget::RemovedFromParent(parent);
}
