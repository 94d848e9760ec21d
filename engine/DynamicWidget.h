#pragma once

#include "base/Matrix4.h"
#include "base/Transform2D.h"
#include "engine/ClipRect.h"
#include "engine/PassiveWidget.h"
#include "engine/Tween.h"
#include "framework/RemovalListener.h"
#include "graphics/Rect.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class ShaderProgram;

// The animated widget every visible object of the engine and the game is made of: float
// position with depth, rotation about an axis, scale, flip, skew, pivot, opacity and alpha,
// frame strips of its image and of a mask image, clip rectangles, effects (shakes, bobbing,
// blinking, opacity waves, named oscillations and clamps), motions driven by tween records,
// its own time scale and actions when its motions end.
//
// Time: every rate, speed, period and duration counts steps of the smooth update (1.0 is one
// fixed update step) and runs through the time scale; only blinking and skew damping advance
// per fixed update. Angles are degrees; opacity 1 is fully visible.
//
// Every operation that changes a property directly takes the effects out first and puts them
// back afterwards (SuspendEffects / ReapplyEffects(0)), so oscillations and clamps stay on top
// of the value that was set.
//
// Subclasses (the scripted widget, menus, scenes, overlays) override the Widget slots below
// and call the DynamicWidget version from theirs: Update and UpdateSmoothSelf (the per-update
// and per-frame advance), Draw and DrawAll, IsPointVisible and Contains (the point tests),
// AddedToParent and RemovedFromParent (listener capture and removal notice). A subclass that
// overrides one MouseUp overload adds `using Widget::MouseUp;`.
//
// Weak references: whoever keeps a pointer to a DynamicWidget it does not own watches it as a
// RemovalListener and drops the pointer in OnWidgetRemoved, which comes when the widget leaves
// its parent or is deleted, whichever is first; or it keeps the widget id and looks it up.
//
// Main thread only.
class DynamicWidget : public PassiveWidget, public RemovalWidget {
public:
    using Widget::MouseUp;

    // As a motion or pivot target: keep the current value.
    static constexpr float kKeep = 268435456.0f;
    // As a SetClip side: keep that side.
    static constexpr int kKeepInt = 268435456;

    struct OpacityWave {
        float amplitude = 0.0f;
        float phase = 0.0f;
        float rate = 0.0f; // phase per step
    };

    struct ShakeRecord {
        float amplitudeX = 0.0f;
        float amplitudeY = 0.0f;
        float phase = 0.0f;
        float k = 0.0f; // period / pi
    };

    // A frame strip: which cel shows and how it cycles.
    struct FrameStrip {
        int frame = 0;
        int count = 0; // rounds left; 0: endless
        int step = 1;  // +1 or -1
        int mode = 0;  // 0 to and fro, 1 forward, -1 backward, 2 random
        int first = 0;
        int last = 0;
        float timer = 0.0f;
        float period = 0.0f; // steps per frame; the strip runs while it is above 0
    };

    DynamicWidget(int x, int y, Image* image, float opacity);
    ~DynamicWidget() override;

    // Widget slots.
    WidgetPoint LocalToGlobal(float x, float y) override;
    WidgetPoint GlobalToLocal(float x, float y) override;
    // Blinking and skew damping, once per fixed update; not while paused.
    void Update() override;
    // Everything else, once per drawn frame.
    void UpdateSmoothSelf(float step) override;
    void Draw(Graphics* g) override;
    void DrawAll(WidgetFlagsState* state, Graphics* g) override;
    // Forwarded to the button listener captured from the parent, with this widget's id.
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    // The press goes to the listener, then on to Widget::MouseDown as usual.
    void MouseDownCount(int x, int y, int clickCount) override;
    // The release reaches the listener only over the widget while the window has the focus.
    void MouseUp(int x, int y) override;
    bool IsPointVisible(float x, float y) override;
    void AddedToParent(WidgetContainer* parent) override;
    void RemovedFromParent(WidgetContainer* parent) override;
    // (x, y) in own coordinates; without rotation the scaled rectangle, with rotation a square
    // that holds the widget at any angle.
    bool Contains(int x, int y) override;

    // Motion.
    void MoveTo(float x, float y, float z, float dx, float dy, float dz, bool removeWhenDone, float speed);
    void SetPos(float x, float y);
    void MoveAlongCurve(int maxDy, int minDy, int targetX, int targetY, int time);
    void Orbit(int centreX, int centreY, float sweep, float speed);
    void RotateBy(float delta, float speed);
    void SetAngularVelocity(float velocity);
    void SetRotationAxis(float x, float y, float z);
    // The point about which rotation and scale act, in own coordinates.
    void SetPivot(float x, float y, float z);
    void Flip(bool vertical);
    void ScaleTo(float scale, float speed);
    void ScaleBy(float fx, float fy);
    void SetScale(float sx, float sy);
    void ScaleOverTime(float target, float rate);
    void SkewTo(float skewX, float skewY, float originX, float originY, float speed, float acceleration,
                float damping);

    // Opacity.
    void FadeTo(float target, float speed, bool removeWhenDone);
    void AlphaTo(float target, float speed);
    void SetOpacityRange(float base, float minimum, float maximum);
    void AddOpacityWave(int index, float amplitude, float period, int quarter, float phase);
    void Flicker(float amount, float period);
    void Pulse(float scale, float amplitude, float period, int quarter);

    // Effects.
    void AddShake(int index, float amplitudeX, float amplitudeY, float period, int phaseMode, float phase,
                  bool keepPlace);
    // The bob.
    void Shake(float amplitudeX, float amplitudeY, float period, bool randomPhase, bool keepPlace);
    void Blink(int halfPeriod, int count, int startCounter);

    // Frames and images.
    void PlayFrames(int count, int first, int last, int mode, float period, float timer);
    void PlayMaskFrames(int count, int first, int last, int mode, float period);
    void SetFrame(int frame);
    void SetMaskFrame(int frame);
    void CrossFadeToFrame(int frame, float duration);
    void SetImage(Image* image);

    // Clipping, time and drawing.
    void SetClip(int x1, int y1, int x2, int y2, bool relative);
    void SetTimeScale(float target, float rate);
    void SetTessellation(int rows, int columns);
    // Owns the program (null allowed) and deletes the one before; binds its "Clock".
    void SetShaderProgram(ShaderProgram* program);
    void SetUseTransform(bool on) { mUseTransform = on; }
    void SetGroupOpacity(bool on) { mGroupOpacity = on; }
    void SetUseClip(bool on) { mUseClip = on; }

    // End actions: at once when nothing is moving, else when the motions end.
    void RemoveWhenDone(bool on);
    void HideWhenDone(bool on);
    void ClearDrawFlagWhenDone(bool on);
    void ResetWhenDone(bool on);

    // Oscillations, clamps, waves, shakes, bobbing, relative tweens, the time-scale ramp and
    // endless strips never count as moving.
    bool IsMoving() const;
    // Ends every absolute and relative tween; effects and strips stay.
    void StopAll();

    // A null record is ignored; a record of the same name is replaced.
    void AddOscillation(std::unique_ptr<OscillationTween> record);
    // With undo the record's contribution is taken out of its properties first.
    void RemoveOscillation(const std::string& name, bool undo);
    void RemoveAllOscillations(bool undo);
    OscillationTween* FindOscillation(const std::string& name);
    void AddClamp(std::unique_ptr<ClampTween> record);
    void RemoveClamp(const std::string& name, bool undo);
    void RemoveAllClamps(bool undo);
    // Clamps put back their unclamped values, then oscillations take out their contributions
    // (each in name order); ReapplyEffects steps the oscillations and clamps again.
    void SuspendEffects();
    void ReapplyEffects(float step);

    // Where the shakes and the bob displace the drawing and the hit tests.
    WidgetPoint GetShakeOffset() const;
    // The float a script property name stands for, or null; transform is set for the
    // properties the transform is built from.
    float* FindProperty(const std::string& name, bool* transform);

    // Rebuilt when dirty.
    Transform2D* GetTransform();
    Matrix4* GetInverseTransform();
    void DrawFrame(Graphics* g, int cel, float opacity, float alpha);

    // A value reference (ValueReferences.h) to one of this widget's floats, given once per
    // float and withdrawn when the widget goes.
    int ValueReference(float* property);

    // Whether the widget at that address is still the live widget of that id: a holder of a
    // pointer it cannot watch checks it so. Any thread.
    static bool IsLive(const Widget* widget, int id);

    // The cached "opacity_threshold" is read again on the next pixel hit test.
    static void ForgetOpacityThreshold();

    float mZ = 0.0f;
    float mAngle = 0.0f;
    float mRotationAxis[3] = {0.0f, 0.0f, 1.0f}; // normalised
    int mFlipX = 1;                              // -1 mirrors
    int mFlipY = 1;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mDecayStart = 0.0f;
    float mDecayTarget = 0.0f;
    float mDecayRate = 0.0f; // 0: no scale decay
    float mDecayTime = 0.0f;
    float mPivotOffset[3] = {0.0f, 0.0f, 0.0f}; // widget centre minus the pivot
    float mSkewX = 0.0f;
    float mSkewY = 0.0f;
    float mSkewOriginX = 0.0f;
    float mSkewOriginY = 0.0f;
    float mSkewTargetX = 0.0f;
    float mSkewTargetY = 0.0f;
    float mSkewSpeedX = 0.0f;
    float mSkewSpeedY = 0.0f;
    float mSkewAccelerationX = 0.0f;
    float mSkewAccelerationY = 0.0f;
    float mSkewSpeedLimitX = 0.0f;
    float mSkewSpeedLimitY = 0.0f;
    float mSkewDamping = 1.0f; // per update while the acceleration is 0

    float mBaseOpacity = 1.0f;
    float mOpacity = 1.0f; // what drawing uses
    float mOpacityMinimum = 0.0f;
    float mOpacityMaximum = 100.0f;
    float mAlpha = 1.0f; // a further factor on the drawn alpha only
    std::vector<OpacityWave> mOpacityWaves;

    FrameStrip mImageStrip;
    int mPreviousFrame = 0;      // faded from during a cross-fade
    float mCrossFade = 0.0f;     // 1 at the start of a cross-fade, falling to 0
    Image* mMaskImage = nullptr; // not owned
    FrameStrip mMaskStrip;
    FRect mMaskRect;
    bool mUseMaskRect = false; // the fixed rectangle instead of the mask cel

    std::vector<ShakeRecord> mShakes;
    ShakeRecord mBob;
    int mBlinkCounter = 0;
    int mBlinkPeriod = 0;
    int mBlinkCount = 0;
    // Stepped in name order (byte order: "oscillation-10" before "oscillation-9").
    std::map<std::string, std::unique_ptr<OscillationTween>> mOscillations;
    std::map<std::string, std::unique_ptr<ClampTween>> mClamps;

    std::vector<std::unique_ptr<AbsoluteTween>> mAbsoluteTweens;
    std::vector<std::unique_ptr<RelativeTween>> mRelativeTweens;
    int mOrbitCentreX = 0;
    int mOrbitCentreY = 0;
    float mOrbitAngle = 0.0f;
    float mOrbitSpeed = 0.0f; // 0: no orbit
    float mOrbitTarget = 0.0f;
    float mOrbitRadius = 0.0f;

    float mTimeScale = 1.0f;
    float mTimeScaleTarget = 1.0f;
    float mTimeScaleRate = 0.0f;
    float mClock = 0.0f; // the sum of the scaled steps

    ClipRect mAbsClip{-1e6f, -1e6f, 1e6f, 1e6f}; // parent coordinates
    ClipRect mRelClip{-1e6f, -1e6f, 1e6f, 1e6f}; // relative to the position
    bool mPixelHitTest = true;

    int mDrawMode = 0;
    bool mCull = false;
    ShaderProgram* mShaderProgram = nullptr; // owned
    // Sent to the shader program at every draw, in name order; each points at a float of
    // this widget.
    std::map<std::string, float*> mShaderConstants;
    // Also sent at every draw, each read through its value reference (ValueReferences.h) then.
    std::map<std::string, int> mShaderConstantReferences;
    int mTessellationColumns = 1;
    int mTessellationRows = 1;
    bool mTessellated = false;
    bool mUseTransform = false; // the transform applies to the children too
    bool mGroupOpacity = false; // the widget and its children are blended as one
    bool mUseClip = false;      // the clip rectangles bound the children too
    bool mOwnsImage = false;    // mImage is deleted when replaced or destroyed

    Transform2D mTransform;
    Matrix4 mInverseTransform;
    bool mTransformDirty = true; // set by every change of what the transform is built from
    bool mInverseDirty = true;
    bool mHasTransform = false; // the last build found more than the identity

    ButtonListener* mButtonListener = nullptr; // not owned; the parent, while it is one

    std::map<const float*, int> mValueReferences; // handed out by ValueReference

    bool mRemoveWhenDone = false;
    bool mHideWhenDone = false;
    bool mClearDrawFlagWhenDone = false;
    bool mResetWhenDone = false;

private:
    // The clip rectangles in own coordinates.
    ClipRect EffectiveClip() const;
    void ClipTo(Graphics* g, const ClipRect& clip);
    void AdvanceFrame(FrameStrip& strip);
    void RecomputeOpacity();
    void RunEndActions();
    void KeepPlaceAfterShake(const WidgetPoint& before);
    // A null tween is ignored.
    void AddAbsoluteTween(std::unique_ptr<AbsoluteTween> tween);
    // The property without the oscillations' contributions and before the clamps.
    float UnderlyingValue(float* property);
};
