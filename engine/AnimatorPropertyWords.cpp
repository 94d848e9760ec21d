// The words on a named object's float properties: set them, tween them along a curve, push
// them at a velocity, oscillate and clamp them, always through a comma-separated property
// list so that one command moves several properties together. A name outside the property
// vocabulary is skipped, and the value lists stay aligned with the names.

#include "base/MTRand.h"
#include "base/Utilities.h"
#include "engine/DebugLog.h"
#include "engine/DynamicWidget.h"
#include "engine/EasingCurve.h"
#include "engine/OscillatingCurve.h"
#include "engine/ScriptWords.h"
#include "engine/Tween.h"

#include <cmath>

namespace {

using R = WordResult;

constexpr float kPi = 3.14159265358979f;
constexpr float kDefaultTweenTime = 50.0f;
constexpr float kDefaultCurveSpeed = 0.01f;
constexpr float kDefaultOscillationPeriod = 200.0f;
constexpr float kUnbounded = 1e20f;
// Oscillations and clamps an object may hold: every direct change and every new one steps them
// all, so a script that keeps adding them without end would make each command cost more.
constexpr size_t kMaxEffects = 256;

struct Properties {
    std::vector<std::string> names;
    std::vector<float*> fields; // null where the name is not a property
    bool transform = false;
};

Properties ReadProperties(const Animator& a, DynamicWidget* widget) {
    Properties properties;
    properties.names = a.GetAttributeList("property", true);
    for (const std::string& name : properties.names) {
        bool transform = false;
        properties.fields.push_back(widget->FindProperty(name, &transform));
        properties.transform = properties.transform || transform;
    }
    return properties;
}

// The list's values as reals, the last one repeated up to count; empty for an empty list.
std::vector<float> Filled(const std::vector<std::string>& items, size_t count) {
    std::vector<float> values;
    if (items.empty()) return values;
    for (size_t i = 0; i < count; ++i)
        values.push_back(ReadScriptFloat(items[std::min(i, items.size() - 1)]));
    return values;
}

// "align" moves an x or y value so that its centre, right or bottom edge lands there.
void Align(const Animator& a, const Properties& properties, const DynamicWidget* widget,
           std::vector<float>& values) {
    if (!a.HasAttribute("align")) return;
    const std::vector<std::string> aligns = a.GetAttributeList("align", false);
    for (size_t i = 0; i < aligns.size() && i < values.size(); ++i) {
        const std::string& name = properties.names[i];
        const std::string& align = aligns[i];
        if (name == "x") {
            if (align == "center") values[i] -= static_cast<float>(widget->mWidth / 2);
            if (align == "right") values[i] -= static_cast<float>(widget->mWidth);
        } else if (name == "y") {
            if (align == "center") values[i] -= static_cast<float>(widget->mHeight / 2);
            if (align == "bottom") values[i] -= static_cast<float>(widget->mHeight);
        }
    }
}

// The curve the command names; a name that is no curve is Linear, with a log line.
std::unique_ptr<EasingCurve> Curve(const Animator& a) {
    const std::string name = a.GetAttribute("curve");
    std::unique_ptr<EasingCurve> curve = a.ParseEasingCurve(name);
    if (curve) return curve;
    DebugLogLine(FormatString("Script \"%s\": \"%s\" is not a curve; the change runs linear",
                              a.mScript != nullptr ? a.mScript->mName.c_str() : "", name.c_str()));
    return std::make_unique<Linear>();
}

// Whether the object may take one more oscillation or clamp under that name (one of the same
// name replaces it). A refusal is a log line, once while the same object keeps refusing.
template <class Records>
bool RoomFor(const Animator& a, const DynamicWidget* widget, const Records& records, const std::string& name,
             const char* word) {
    static const DynamicWidget* lastRefused = nullptr;
    if (records.size() < kMaxEffects || (!name.empty() && records.count(name) != 0)) return true;
    if (widget != lastRefused)
        DebugLogLine(FormatString("Script \"%s\": \"%s\" refused, the object holds %zu already",
                                  a.mScript != nullptr ? a.mScript->mName.c_str() : "", word, kMaxEffects));
    lastRefused = widget;
    return false;
}

// Two weights along a direction (the others 0) with "angle", else the list of the attribute.
std::vector<float> Weights(const Animator& a, const char* listName, size_t count) {
    if (!a.HasAttribute("angle")) return Filled(a.GetAttributeList(listName, false), count);
    const float angle = a.GetAttributeFloat("angle") * kPi / 180.0f;
    const float amplitude = a.GetAttributeFloat("amplitude");
    std::vector<float> weights(count, 0.0f);
    if (count > 0) weights[0] = amplitude * std::cos(angle);
    if (count > 1) weights[1] = amplitude * std::sin(angle);
    return weights;
}

DynamicWidget* AsDynamic(Widget* object) {
    return dynamic_cast<DynamicWidget*>(object);
}

R Set(Animator& a, const ScriptCommand&, Widget* object) {
    DynamicWidget* widget = AsDynamic(object);
    if (widget == nullptr) return R::kNext;
    const Properties properties = ReadProperties(a, widget);
    const size_t count = properties.fields.size();
    std::vector<float> values = Filled(a.GetAttributeList("value", false), count);
    widget->SuspendEffects();
    if (values.empty()) {
        const std::vector<float> offsets = Filled(a.GetAttributeList("offset", false), count);
        for (size_t i = 0; i < offsets.size(); ++i)
            if (properties.fields[i] != nullptr) *properties.fields[i] += offsets[i];
    } else {
        Align(a, properties, widget, values);
        for (size_t i = 0; i < count; ++i)
            if (properties.fields[i] != nullptr) *properties.fields[i] = values[i];
    }
    widget->ReapplyEffects(0.0f);
    if (properties.transform) widget->mTransformDirty = true;
    return R::kNext;
}

R Change(Animator& a, const ScriptCommand&, Widget* object) {
    DynamicWidget* widget = AsDynamic(object);
    if (widget == nullptr) return R::kNext;
    const Properties properties = ReadProperties(a, widget);
    const size_t count = properties.fields.size();

    // The tween runs under the effects, like every motion: from and to are the values beneath
    // the oscillations and clamps.
    widget->SuspendEffects();
    const std::vector<float> starts = Filled(a.GetAttributeList("start", false), count);
    for (size_t i = 0; i < starts.size(); ++i)
        if (properties.fields[i] != nullptr) *properties.fields[i] = starts[i];
    std::vector<float> ends = Filled(a.GetAttributeList("end", false), count);
    if (ends.empty()) {
        const std::vector<float> offsets = Filled(a.GetAttributeList("offset", false), count);
        for (size_t i = 0; i < count; ++i) {
            const float current = properties.fields[i] != nullptr ? *properties.fields[i] : 0.0f;
            ends.push_back(current + (offsets.empty() ? 0.0f : offsets[i]));
        }
    } else {
        Align(a, properties, widget, ends);
    }
    std::vector<AbsoluteTween::Entry> entries;
    for (size_t i = 0; i < count; ++i)
        if (properties.fields[i] != nullptr)
            entries.push_back({properties.fields[i], *properties.fields[i], ends[i]});
    widget->ReapplyEffects(0.0f);
    if (properties.transform) widget->mTransformDirty = true;
    if (entries.empty()) return R::kNext;

    widget->mAbsoluteTweens.push_back(MakeAbsoluteTween(Curve(a), widget,
                                                        a.GetAttributeFloatOr("time", kDefaultTweenTime),
                                                        std::move(entries), properties.transform));
    return R::kNext;
}

R Propel(Animator& a, const ScriptCommand&, Widget* object) {
    DynamicWidget* widget = AsDynamic(object);
    if (widget == nullptr) return R::kNext;
    const Properties properties = ReadProperties(a, widget);
    const std::vector<float> weights = Weights(a, "velocity", properties.fields.size());
    std::vector<RelativeTween::Entry> entries;
    for (size_t i = 0; i < weights.size(); ++i)
        if (properties.fields[i] != nullptr) entries.push_back({properties.fields[i], weights[i]});
    if (entries.empty()) return R::kNext;
    // A curve speed of 0 makes no tween.
    std::unique_ptr<RelativeTween> tween =
        MakeRelativeTween(widget, a.GetAttributeFloatOr("curve-speed", kDefaultCurveSpeed),
                          a.GetAttributeFloat("timer"), Curve(a), std::move(entries), properties.transform);
    if (tween) widget->mRelativeTweens.push_back(std::move(tween));
    return R::kNext;
}

R Oscillate(Animator& a, const ScriptCommand&, Widget* object) {
    DynamicWidget* widget = AsDynamic(object);
    if (widget == nullptr ||
        !RoomFor(a, widget, widget->mOscillations, a.GetAttribute("oscillation"), "oscillate"))
        return R::kNext;
    const Properties properties = ReadProperties(a, widget);
    const std::vector<float> weights = Weights(a, "amplitude", properties.fields.size());
    std::vector<OscillationTween::Entry> entries;
    for (size_t i = 0; i < weights.size(); ++i)
        if (properties.fields[i] != nullptr) entries.push_back({properties.fields[i], weights[i]});

    const bool timed = a.HasAttribute("timer");
    double phase = 0.0;
    if (timed) {
        phase = a.GetAttributeFloat("timer");
    } else {
        const std::string start = a.GetAttribute("start");
        if (start == "top") phase = 0.25;
        if (start == "bottom") phase = 0.75;
        if (start == "random") phase = RandomDouble(100.0);
    }
    std::unique_ptr<OscillatingCurve> wave;
    const std::string curve = a.GetAttribute("curve");
    if (curve == "zig-zag") {
        wave = std::make_unique<ZigZagWave>();
    } else if (curve == "noise") {
        wave = std::make_unique<NoiseWave>();
        if (!timed) phase = RandomInt(100);
    } else {
        wave = std::make_unique<SineWave>();
    }
    // A period of 0 would never move on: it takes the default.
    float period = a.GetAttributeFloatOr("rate", kDefaultOscillationPeriod);
    if (period == 0.0f) period = kDefaultOscillationPeriod;
    widget->AddOscillation(MakeOscillationTween(widget, a.GetAttribute("oscillation"), period, phase,
                                                std::move(wave), properties.transform, std::move(entries)));
    return R::kNext;
}

R StopOscillation(Animator& a, const ScriptCommand&, Widget* object) {
    if (DynamicWidget* widget = AsDynamic(object))
        widget->RemoveOscillation(a.GetAttribute("oscillation"), a.GetAttributeBoolOr("undo", true));
    return R::kNext;
}

R StopOscillations(Animator& a, const ScriptCommand&, Widget* object) {
    if (DynamicWidget* widget = AsDynamic(object))
        widget->RemoveAllOscillations(a.GetAttributeBoolOr("undo", true));
    return R::kNext;
}

R Clamp(Animator& a, const ScriptCommand&, Widget* object) {
    DynamicWidget* widget = AsDynamic(object);
    if (widget == nullptr || !RoomFor(a, widget, widget->mClamps, a.GetAttribute("clamp"), "clamp"))
        return R::kNext;
    const Properties properties = ReadProperties(a, widget);
    const size_t count = properties.fields.size();
    std::vector<float> minimums = Filled(a.GetAttributeList("min", false), count);
    std::vector<float> maximums = Filled(a.GetAttributeList("max", false), count);
    if (!a.HasAttribute("min") || minimums.empty()) minimums.assign(count, -kUnbounded);
    if (!a.HasAttribute("max") || maximums.empty()) maximums.assign(count, kUnbounded);
    std::vector<ClampTween::Entry> entries;
    for (size_t i = 0; i < count; ++i)
        if (properties.fields[i] != nullptr)
            entries.push_back({properties.fields[i], minimums[i], maximums[i]});
    widget->AddClamp(
        MakeClampTween(std::move(entries), a.GetAttribute("clamp"), widget, properties.transform));
    return R::kNext;
}

R StopClamp(Animator& a, const ScriptCommand&, Widget* object) {
    if (DynamicWidget* widget = AsDynamic(object))
        widget->RemoveClamp(a.GetAttribute("clamp"), a.GetAttributeBoolOr("undo", true));
    return R::kNext;
}

R StopClamps(Animator& a, const ScriptCommand&, Widget* object) {
    if (DynamicWidget* widget = AsDynamic(object))
        widget->RemoveAllClamps(a.GetAttributeBoolOr("undo", true));
    return R::kNext;
}

} // namespace

const ScriptWordTable kPropertyWords = {
    {"set", Set},
    {"change", Change},
    {"propel", Propel},
    {"oscillate", Oscillate},
    {"stop-oscillation", StopOscillation},
    {"stop-oscillations", StopOscillations},
    {"clamp", Clamp},
    {"stop-clamp", StopClamp},
    {"stop-clamps", StopClamps},
};
