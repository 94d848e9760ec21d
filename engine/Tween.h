#pragma once

// The four tween records behind every timed change of an animated widget's float
// properties: absolute (from -> to along a curve), relative (a curve-shaped amount that keeps
// growing), oscillation (a periodic wave added on top) and clamp (bounds). The widget that
// holds a record owns it; a record owns its curve. The property pointers point into the owner
// and stay valid for as long as the owner keeps the record. A record whose transform flag is
// set marks its owner's transform dirty whenever it changes its properties (a record without
// an owner marks nothing). A missing curve is taken for Linear, a missing wave for SineWave.
// Main thread only.

#include "engine/EasingCurve.h"
#include "engine/OscillatingCurve.h"

#include <memory>
#include <string>
#include <vector>

class DynamicWidget;

struct AbsoluteTween {
    struct Entry {
        float* property;
        float from;
        float to;
    };

    // Advances by s update steps and sets every property; true once t has reached 1.
    bool Step(float s);

    std::unique_ptr<EasingCurve> curve;
    DynamicWidget* owner = nullptr;
    float t = 0.0f;
    float rate = 1.0f;
    std::vector<Entry> entries;
    bool transform = false;
};

struct RelativeTween {
    struct Entry {
        float* property;
        float weight;
    };

    // Adds the change of curve(t) x weight since the last step; t has no upper bound.
    void Step(float s);

    std::unique_ptr<EasingCurve> curve;
    DynamicWidget* owner = nullptr;
    float t = 0.0f;
    float speed = 1.0f;
    std::vector<Entry> entries;
    std::vector<float> last;
    bool transform = false;
};

struct OscillationTween {
    struct Entry {
        float* property;
        float weight;
    };

    // Adds wave(phase) x weight. The owner takes the previous contribution out with Undo
    // before every step.
    void Step(float s);
    void Undo();

    std::string name;
    double phase = 0.0;
    std::unique_ptr<OscillatingCurve> curve;
    DynamicWidget* owner = nullptr;
    float rate = 1.0f;
    std::vector<Entry> entries;
    std::vector<float> last;
    bool transform = false;
};

struct ClampTween {
    struct Entry {
        float* property;
        float minimum;
        float maximum;
    };

    // Remembers every property and bounds it; a minimum above the maximum gives the maximum.
    void Save();
    // Puts back what Save found.
    void Restore();

    std::string name;
    DynamicWidget* owner = nullptr;
    std::vector<Entry> entries;
    std::vector<float> saved;
    bool transform = false;
};

// A duration of 0 or less finishes in one step of 1.
std::unique_ptr<AbsoluteTween> MakeAbsoluteTween(std::unique_ptr<EasingCurve> curve, DynamicWidget* owner,
                                                 float duration, std::vector<AbsoluteTween::Entry> entries,
                                                 bool transform);

// The weights are divided by the speed, so with Linear a property grows by its given weight
// per step. A speed of 0 makes no record (null): the weights would become infinite.
std::unique_ptr<RelativeTween> MakeRelativeTween(DynamicWidget* owner, float speed, float startT,
                                                 std::unique_ptr<EasingCurve> curve,
                                                 std::vector<RelativeTween::Entry> entries, bool transform);

// An empty name becomes "oscillation-N", N counting the automatic names of the process from 0.
// A period of 0 makes no record (null): the rate would be infinite. Callers that have a
// default period use it in place of 0. A negative period runs the wave backwards.
std::unique_ptr<OscillationTween> MakeOscillationTween(DynamicWidget* owner, const std::string& name,
                                                       float period, double startPhase,
                                                       std::unique_ptr<OscillatingCurve> wave, bool transform,
                                                       std::vector<OscillationTween::Entry> entries);

// An empty name becomes "clamp-N", with a counter of its own.
std::unique_ptr<ClampTween> MakeClampTween(std::vector<ClampTween::Entry> entries, const std::string& name,
                                           DynamicWidget* owner, bool transform);

// Tests only: the automatic names start again from 0.
void ResetAutomaticTweenNames();
