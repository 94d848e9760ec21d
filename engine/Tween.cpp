/*
 * Builds and advances the records that change a widget's float properties over time. Absolute
 * tweens overwrite a property, while relative and oscillation tweens add to it and remember each
 * entry's contribution, so that other changes to the same property survive. Clamps save a value,
 * bound it and later put it back. The factories size the per-entry arrays that the steps index, so
 * entries must not be added to a finished record.
 */
#include "engine/Tween.h"

#include "base/Utilities.h"
#include "engine/DynamicWidget.h"

#include <algorithm>

namespace {

int gOscillationNameCount = 0;
int gClampNameCount = 0;

void MarkTransformDirty(bool transform, DynamicWidget* owner) {
    if (transform && owner != nullptr) owner->mTransformDirty = true;
}

} // namespace

bool AbsoluteTween::Step(float s) {
    // A duration of 4 gives a rate of 0.25, so four steps of 1 finish the tween; capping t makes
    // the last one land on the curve's end.
    t = rate * s + t;
    if (t > 1.0f) t = 1.0f;
    const float v = curve->Evaluate(t);
    const float keep = 1.0f - v;
    for (const Entry& entry : entries) {
        *entry.property = keep * entry.from + v * entry.to;
    }
    MarkTransformDirty(transform, owner);
    return t >= 1.0f;
}

void RelativeTween::Step(float s) {
    t = speed * s + t;
    const float v = curve->Evaluate(t);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The curve gives a running total, so only its growth is added: a total going from 6 to 9
        // adds 3.
        const float c = v * entries[i].weight;
        *entries[i].property += c - last[i];
        last[i] = c;
    }
    MarkTransformDirty(transform, owner);
}

void OscillationTween::Step(float s) {
    phase = static_cast<double>(s) * rate + phase;
    const float v = curve->Evaluate(phase);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const float c = v * entries[i].weight;
        // Kept so that Undo can subtract exactly this amount; a second Step without Undo would
        // lose the earlier contribution and leave it in the property.
        last[i] = c;
        *entries[i].property += c;
    }
    MarkTransformDirty(transform, owner);
}

// Leaves the stored contributions as they are, so calling it twice in a row would subtract them
// twice. It does not mark the transform; the following Step does.
void OscillationTween::Undo() {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        *entries[i].property -= last[i];
    }
}

// Must be paired with Restore: a second Save in between would store the bounded value over the
// real one.
void ClampTween::Save() {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        saved[i] = *entries[i].property;
        *entries[i].property =
            std::min(std::max(*entries[i].property, entries[i].minimum), entries[i].maximum);
    }
    MarkTransformDirty(transform, owner);
}

void ClampTween::Restore() {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        *entries[i].property = saved[i];
    }
}

std::unique_ptr<AbsoluteTween> MakeAbsoluteTween(std::unique_ptr<EasingCurve> curve, DynamicWidget* owner,
                                                 float duration, std::vector<AbsoluteTween::Entry> entries,
                                                 bool transform) {
    auto tween = std::make_unique<AbsoluteTween>();
    tween->curve = curve ? std::move(curve) : std::make_unique<Linear>();
    tween->owner = owner;
    tween->rate = duration <= 0.0f ? 1.0f : 1.0f / duration;
    tween->entries = std::move(entries);
    tween->transform = transform;
    return tween;
}

std::unique_ptr<RelativeTween> MakeRelativeTween(DynamicWidget* owner, float speed, float startT,
                                                 std::unique_ptr<EasingCurve> curve,
                                                 std::vector<RelativeTween::Entry> entries, bool transform) {
    // Tested before the weights are divided by the speed below.
    if (speed == 0.0f) return nullptr;
    auto tween = std::make_unique<RelativeTween>();
    tween->curve = curve ? std::move(curve) : std::make_unique<Linear>();
    tween->owner = owner;
    tween->t = startT;
    tween->speed = speed;
    tween->entries = std::move(entries);
    // With Linear, a speed of 0.5 turns a weight of 3 into 6; a step of 1 moves t by 0.5 and so
    // still adds 3.
    if (speed != 1.0f) {
        for (RelativeTween::Entry& entry : tween->entries)
            entry.weight /= speed;
    }
    tween->last.assign(tween->entries.size(), 0.0f);
    tween->transform = transform;
    return tween;
}

std::unique_ptr<OscillationTween> MakeOscillationTween(DynamicWidget* owner, const std::string& name,
                                                       float period, double startPhase,
                                                       std::unique_ptr<OscillatingCurve> wave, bool transform,
                                                       std::vector<OscillationTween::Entry> entries) {
    if (period == 0.0f) return nullptr;
    auto tween = std::make_unique<OscillationTween>();
    // The counter advances only for an empty name, so named oscillations leave no gaps in the
    // numbering.
    tween->name = name.empty() ? FormatString("oscillation-%d", gOscillationNameCount++) : name;
    tween->phase = startPhase;
    tween->curve = wave ? std::move(wave) : std::make_unique<SineWave>();
    tween->owner = owner;
    tween->rate = 1.0f / period;
    tween->entries = std::move(entries);
    tween->last.assign(tween->entries.size(), 0.0f);
    tween->transform = transform;
    return tween;
}

std::unique_ptr<ClampTween> MakeClampTween(std::vector<ClampTween::Entry> entries, const std::string& name,
                                           DynamicWidget* owner, bool transform) {
    auto tween = std::make_unique<ClampTween>();
    tween->name = name.empty() ? FormatString("clamp-%d", gClampNameCount++) : name;
    tween->owner = owner;
    tween->entries = std::move(entries);
    tween->saved.assign(tween->entries.size(), 0.0f);
    tween->transform = transform;
    return tween;
}

void ResetAutomaticTweenNames() {
    gOscillationNameCount = 0;
    gClampNameCount = 0;
}
