// The words that start one motion or change one look of a named object: each reads its
// attributes and calls one operation of the DynamicWidget, which owns the motion from then
// on. None of them waits.

#include "engine/DynamicWidget.h"
#include "engine/ScriptWords.h"
#include "engine/ValueReferences.h"
#include "framework/WidgetManager.h"
#include "graphics/ShaderProgram.h"

#include <cmath>

namespace {

using R = WordResult;

// Passed for an attribute the command leaves out, where 0 would be a real value: a missing "x"
// must differ from x = 0. It must reach the DynamicWidget unchanged, so no arithmetic is done on
// it here.
constexpr float kKeep = DynamicWidget::kKeep;
// The same marker for operations that take integers; only Clip uses it.
constexpr int kKeepInt = DynamicWidget::kKeepInt;
constexpr float kPi = 3.14159265358979f;

DynamicWidget* AsDynamic(Widget* object) {
    return dynamic_cast<DynamicWidget*>(object);
}

// Towards 0, defined for any value: beyond the int range its nearest end, NaN 0.
int TruncateToInt(float value) {
    // NaN fails every ordered comparison, so it would fall through both range checks to the cast,
    // whose result is undefined for it.
    if (std::isnan(value)) return 0;
    // 2147483520 is the largest float below 2 to the 31st; the next one up no longer fits an int,
    // and casting it would be undefined. This bound itself also becomes 2147483647.
    if (value >= 2147483520.0f) return 2147483647;
    // The lowest int is written as a subtraction because 2147483648 does not fit an int, so
    // negating that literal would not give an int constant.
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(value);
}

// A coordinate given with "align" or "valign" moves so that the object's right or bottom edge,
// or its centre, lands there; a coordinate not given keeps its value.
float AlignedX(const Animator& a, const DynamicWidget* widget, float x) {
    // Any other "align", or none, leaves x as the left edge. The half width is taken before the
    // conversion to float, so an odd width rounds down: x = 200 with "center" and a width of 101
    // gives 200 - 50 = 150.
    const std::string align = a.GetAttribute("align");
    if (align == "right") return x - static_cast<float>(widget->mWidth);
    if (align == "center") return x - static_cast<float>(widget->mWidth / 2);
    return x;
}

float AlignedY(const Animator& a, const DynamicWidget* widget, float y) {
    const std::string valign = a.GetAttribute("valign");
    if (valign == "bottom") return y - static_cast<float>(widget->mHeight);
    if (valign == "center") return y - static_cast<float>(widget->mHeight / 2);
    return y;
}

// The rotation axis, when the command gives any of its parts.
void OptionalAxis(const Animator& a, DynamicWidget* widget) {
    // One part is enough to replace the whole axis; the parts left out are still read and passed,
    // not taken from the present axis. With no part given the call is skipped, and an axis set by
    // an earlier command stays.
    if (a.HasAttribute("x") || a.HasAttribute("y") || a.HasAttribute("z"))
        widget->SetRotationAxis(a.GetAttributeFloat("x"), a.GetAttributeFloat("y"), a.GetAttributeFloat("z"));
}

// "start": top, bottom, random (-2 where the operation has it) or none.
int StartQuarter(const Animator& a, bool random) {
    // Anything unrecognised counts as none. "random" does too when the caller passes false, as
    // ScaleInOut does; FadeInOut passes true.
    const std::string start = a.GetAttribute("start");
    if (start == "top") return 1;
    if (start == "bottom") return -1;
    if (random && start == "random") return -2;
    return 0;
}

// Turns "dir" into the play mode shared by Cycle and CycleMask. A missing or unknown direction
// gives 1.
int StripMode(const Animator& a) {
    const std::string dir = a.GetAttribute("dir");
    if (dir == "back") return -1;
    if (dir == "both") return 0;
    if (dir == "random") return 2;
    return 1;
}

// The words act on the object as a DynamicWidget; on any other widget they do nothing.
template <void (*Word)(Animator&, DynamicWidget*)>
R OnDynamic(Animator& a, const ScriptCommand&, Widget* object) {
    if (DynamicWidget* w = AsDynamic(object)) Word(a, w);
    // The command counts as taken even when the object is no DynamicWidget, so RunBuiltInWord
    // tries neither the later word families nor RunObjectCommand for it.
    return R::kNext;
}

// Needs no attribute, but keeps the animator parameter because OnDynamic accepts only functions of
// this signature.
void Stop(Animator& a, DynamicWidget* w) {
    (void)a;
    w->StopAll();
}

void Move(Animator& a, DynamicWidget* w) {
    // Alignment applies only to a coordinate that was given: taking the width off kKeep could turn
    // the marker into an ordinary position.
    const float x = a.HasAttribute("x") ? AlignedX(a, w, a.GetAttributeFloat("x")) : kKeep;
    const float y = a.HasAttribute("y") ? AlignedY(a, w, a.GetAttributeFloat("y")) : kKeep;
    w->MoveTo(x, y, a.GetAttributeFloatOr("z", kKeep), a.GetAttributeFloat("dx"), a.GetAttributeFloat("dy"),
              a.GetAttributeFloat("dz"), false, a.GetAttributeFloatOr("speed", -1.0f));
}

void Arc(Animator& a, DynamicWidget* w) {
    // Unlike Move, a missing coordinate is filled from the object's present position, because "dx"
    // is added to it below and kKeep would not survive the sum. With x = 300, "align" right, a
    // width of 50 and dx = 10.5, the end is 260.5, passed as 260.
    const float x = a.HasAttribute("x") ? AlignedX(a, w, a.GetAttributeFloat("x")) : w->mX;
    const float y = a.HasAttribute("y") ? AlignedY(a, w, a.GetAttributeFloat("y")) : w->mY;
    w->MoveAlongCurve(a.GetAttributeInt("max-dy"), a.GetAttributeInt("min-dy"),
                      TruncateToInt(x + a.GetAttributeFloat("dx")),
                      TruncateToInt(y + a.GetAttributeFloat("dy")), a.GetAttributeInt("time"));
}

void Rotate(Animator& a, DynamicWidget* w) {
    // The axis is set before the turn is started, so a command that gives both starts turning
    // about its own axis.
    OptionalAxis(a, w);
    w->RotateBy(a.GetAttributeFloat("angle"), a.GetAttributeFloatOr("speed", -1.0f));
}

void Spin(Animator& a, DynamicWidget* w) {
    OptionalAxis(a, w);
    w->SetAngularVelocity(a.GetAttributeFloat("velocity"));
}

// Unlike OptionalAxis this sets the axis unconditionally, even when the command gives none of the
// parts.
void RotationAxis(Animator& a, DynamicWidget* w) {
    w->SetRotationAxis(a.GetAttributeFloat("x"), a.GetAttributeFloat("y"), a.GetAttributeFloat("z"));
}

void SetCenter(Animator& a, DynamicWidget* w) {
    // Each coordinate is independent: giving only "x" passes kKeep for the other two.
    w->SetPivot(a.GetAttributeFloatOr("x", kKeep), a.GetAttributeFloatOr("y", kKeep),
                a.GetAttributeFloatOr("z", kKeep));
}

void Flip(Animator& a, DynamicWidget* w) {
    // Only "vertical" passes true; a missing or different "dir" passes false.
    w->Flip(a.GetAttribute("dir") == "vertical");
}

void Fade(Animator& a, DynamicWidget* w) {
    w->FadeTo(a.GetAttributeFloat("opacity"), a.GetAttributeFloatOr("speed", -1.0f), false);
}

// Reads the same attributes as Fade, "opacity" included; the two differ only in the last argument
// of FadeTo.
void FadeOut(Animator& a, DynamicWidget* w) {
    w->FadeTo(a.GetAttributeFloat("opacity"), a.GetAttributeFloatOr("speed", -1.0f), true);
}

void FadeInOut(Animator& a, DynamicWidget* w) {
    // The range is set before the wave is added. "min" and "max" count only together with
    // "center", and one left out keeps the object's present limit.
    if (a.HasAttribute("center"))
        w->SetOpacityRange(a.GetAttributeFloat("center"), a.GetAttributeFloatOr("min", w->mOpacityMinimum),
                           a.GetAttributeFloatOr("max", w->mOpacityMaximum));
    // A "timer" left out is passed as kKeep, so timer = 0 remains a distinct, explicit value.
    w->AddOpacityWave(a.GetAttributeInt("index"), a.GetAttributeFloat("amplitude"),
                      a.GetAttributeFloat("speed"), StartQuarter(a, true),
                      a.GetAttributeFloatOr("timer", kKeep));
}

void Flicker(Animator& a, DynamicWidget* w) {
    w->Flicker(a.GetAttributeFloat("amplitude"), a.GetAttributeFloat("speed"));
}

void FadeAlpha(Animator& a, DynamicWidget* w) {
    w->AlphaTo(a.GetAttributeFloat("alpha"), a.GetAttributeFloatOr("speed", -1.0f));
}

void Blend(Animator& a, DynamicWidget* w) {
    static const std::pair<const char*, int> kModes[] = {{"additive", 1},  {"multiply", 2},    {"overlay", 3},
                                                         {"softlight", 4}, {"subtractive", 5}, {"none", 7}};
    const std::string mode = a.GetAttribute("mode");
    // Reset first, so a missing or unknown mode ends as 0. That is not the same as "none", which
    // the table maps to 7.
    w->mDrawMode = 0;
    for (const auto& [name, number] : kModes)
        if (mode == name) w->mDrawMode = number;
    // The draw mode is written straight into the field, so the word marks the object dirty itself.
    w->MarkDirty();
}

void Cull(Animator& a, DynamicWidget* w) {
    // A bare "cull" turns culling on; it takes an explicit false to turn it off.
    w->mCull = a.GetAttributeBoolOr("enable", true);
    w->MarkDirty();
}

void Tesselate(Animator& a, DynamicWidget* w) {
    w->SetTessellation(a.GetAttributeIntOr("rows", 1), a.GetAttributeIntOr("cols", 1));
}

// A device without shader programs gives none: the object draws as before.
void Shader(Animator& a, DynamicWidget* w) {
    w->SetShaderProgram(LoadShaderProgram(a.GetAttribute("name")));
}

void BindShaderConstant(Animator& a, DynamicWidget* w) {
    const std::string name = a.GetAttribute("name");
    // "float-ptr" wins over "float". It stores an integer reference under the constant's name,
    // replacing an earlier one of that name, and needs no shader program to be present.
    if (a.HasAttribute("float-ptr")) {
        w->mShaderConstantReferences[name] = a.GetAttributeInt("float-ptr");
        w->MarkDirty();
        return;
    }
    // A plain "float" is handed to the present program at once and not stored here, so "shader"
    // has to come before it; without a program nothing happens.
    if (a.HasAttribute("float") && w->mShaderProgram != nullptr)
        ::SetShaderConstant(a.GetAttributeFloat("float"), name, w->mShaderProgram);
}

void Circle(Animator& a, DynamicWidget* w) {
    w->Orbit(a.GetAttributeInt("x"), a.GetAttributeInt("y"), a.GetAttributeFloat("angle"),
             a.GetAttributeFloat("speed"));
}

void Flash(Animator& a, DynamicWidget* w) {
    w->Blink(a.GetAttributeInt("interval"), a.GetAttributeInt("cycles"),
             a.GetAttributeIntOr("timer-init", -20));
}

void Cycle(Animator& a, DynamicWidget* w) {
    // The starting frame is set before play begins; without "frame" the strip is played without
    // setting one first.
    if (a.HasAttribute("frame")) w->SetFrame(a.GetAttributeInt("frame"));
    w->PlayFrames(a.GetAttributeInt("cycles"), a.GetAttributeInt("min"), a.GetAttributeIntOr("max", -1),
                  StripMode(a), a.GetAttributeFloat("rate"), a.GetAttributeFloat("timer"));
}

void CycleMask(Animator& a, DynamicWidget* w) {
    // Same order as in Cycle, for the mask's strip; "timer" is not read here.
    if (a.HasAttribute("frame")) w->SetMaskFrame(a.GetAttributeInt("frame"));
    w->PlayMaskFrames(a.GetAttributeInt("cycles"), a.GetAttributeInt("min"), a.GetAttributeIntOr("max", -1),
                      StripMode(a), a.GetAttributeFloat("rate"));
}

void SetFrame(Animator& a, DynamicWidget* w) {
    w->SetFrame(a.GetAttributeInt("frame"));
}

void FadeToFrame(Animator& a, DynamicWidget* w) {
    w->CrossFadeToFrame(a.GetAttributeInt("frame"), a.GetAttributeFloatOr("time", 20.0f));
}

void SetMaskFrame(Animator& a, DynamicWidget* w) {
    w->SetMaskFrame(a.GetAttributeInt("frame"));
}

void SetMask(Animator& a, DynamicWidget* w) {
    // Without "image" the mask is removed.
    w->mMaskImage = a.HasAttribute("image") ? a.GetImageAttribute("image") : nullptr;
    w->MarkDirty();
}

void MaskRect(Animator& a, DynamicWidget* w) {
    w->mUseMaskRect = a.GetAttributeBoolOr("enable", true);
    // The rectangle is overwritten even when "enable" is false, so a command that switches it back
    // on must give the rectangle again.
    w->mMaskRect = FRect(
        static_cast<float>(a.GetAttributeInt("x")), static_cast<float>(a.GetAttributeInt("y")),
        static_cast<float>(a.GetAttributeInt("width")), static_cast<float>(a.GetAttributeInt("height")));
    w->MarkDirty();
}

void Bob(Animator& a, DynamicWidget* w) {
    float amplitudeX = a.GetAttributeFloat("width");
    float amplitudeY = a.GetAttributeFloat("height");
    // "amplitude" with "angle" in degrees replaces "width" and "height": amplitude 10 at 30
    // degrees gives about 8.66 across and 5 down.
    if (a.HasAttribute("amplitude")) {
        const float amplitude = a.GetAttributeFloat("amplitude");
        const float angle = a.GetAttributeFloat("angle") * kPi / 180.0f;
        amplitudeX = amplitude * std::cos(angle);
        amplitudeY = amplitude * std::sin(angle);
    }
    // A given "timer" decides the type even when "rand" is set as well.
    const int type = a.HasAttribute("timer") ? 2 : (a.GetAttributeBool("rand") ? 1 : 0);
    w->AddShake(a.GetAttributeInt("index"), amplitudeX, amplitudeY, a.GetAttributeFloat("speed"), type,
                a.GetAttributeFloat("timer"), a.GetAttributeBool("same-pos"));
}

void Sway(Animator& a, DynamicWidget* w) {
    w->Shake(a.GetAttributeFloat("width"), a.GetAttributeFloat("height"), a.GetAttributeFloat("speed"),
             a.GetAttributeBool("rand"), a.GetAttributeBool("same-pos"));
}

void Scale(Animator& a, DynamicWidget* w) {
    // "factor" scales both directions and overrides "horiz" and "vert". Without it, a direction
    // left out is multiplied by 1 and so stays as it is.
    if (a.HasAttribute("factor")) {
        const float factor = a.GetAttributeFloat("factor");
        w->ScaleBy(factor, factor);
    } else {
        w->ScaleBy(a.GetAttributeFloatOr("horiz", 1.0f), a.GetAttributeFloatOr("vert", 1.0f));
    }
}

void Expand(Animator& a, DynamicWidget* w) {
    w->ScaleTo(a.GetAttributeFloat("scale"), a.GetAttributeFloatOr("speed", 0.01f));
}

void Zoom(Animator& a, DynamicWidget* w) {
    w->ScaleOverTime(a.GetAttributeFloat("scale"), a.GetAttributeFloat("speed"));
}

void ScaleInOut(Animator& a, DynamicWidget* w) {
    w->Pulse(a.GetAttributeFloat("center"), a.GetAttributeFloat("amplitude"), a.GetAttributeFloat("speed"),
             StartQuarter(a, false));
}

void Recursive(Animator& a, DynamicWidget* w) {
    // All three switches default to true, so each command sets them all: transform = false alone
    // also turns the other two on.
    w->SetUseTransform(a.GetAttributeBoolOr("transform", true));
    w->SetGroupOpacity(a.GetAttributeBoolOr("color", true));
    w->SetUseClip(a.GetAttributeBoolOr("clipping", true));
    w->MarkDirty();
}

void Clip(Animator& a, DynamicWidget* w) {
    // Edges left out are passed as kKeepInt. The last argument is true unless "position" is
    // exactly "absolute", so a command without it is not absolute.
    w->SetClip(a.GetAttributeIntOr("x1", kKeepInt), a.GetAttributeIntOr("y1", kKeepInt),
               a.GetAttributeIntOr("x2", kKeepInt), a.GetAttributeIntOr("y2", kKeepInt),
               a.GetAttribute("position") != "absolute");
}

void Shear(Animator& a, DynamicWidget* w) {
    // The shear origin is measured from the object's centre, while "x-offset" and "y-offset" count
    // from its left and top edges, hence the subtraction. With a width of 100, x-offset = 20 gives
    // -30, "align" left gives -50 and neither gives 0, the centre. An offset overrides the
    // alignment of its own axis only.
    const float halfWidth = static_cast<float>(w->mWidth / 2);
    const float halfHeight = static_cast<float>(w->mHeight / 2);
    float originX = 0.0f;
    if (a.HasAttribute("x-offset")) {
        originX = a.GetAttributeFloat("x-offset") - halfWidth;
    } else {
        const std::string align = a.GetAttribute("align");
        if (align == "left") originX = -halfWidth;
        if (align == "right") originX = halfWidth;
    }
    float originY = 0.0f;
    if (a.HasAttribute("y-offset")) {
        originY = a.GetAttributeFloat("y-offset") - halfHeight;
    } else {
        const std::string valign = a.GetAttribute("valign");
        if (valign == "top") originY = -halfHeight;
        if (valign == "bottom") originY = halfHeight;
    }
    w->SkewTo(a.GetAttributeFloatOr("x", kKeep), a.GetAttributeFloatOr("y", kKeep), originX, originY,
              a.GetAttributeFloatOr("speed", -1.0f), a.GetAttributeFloat("accel"),
              a.GetAttributeFloatOr("decay", 1.0f));
}

void Time(Animator& a, DynamicWidget* w) {
    w->SetTimeScale(a.GetAttributeFloat("rate"), a.GetAttributeFloatOr("speed", -1.0f));
}

} // namespace

// RunBuiltInWord reaches this table only when "id" names an object, and after the flow, add, call
// and property words, so a word one of those takes never arrives here. A new word needs a function
// of the signature OnDynamic expects and an entry here.
const ScriptWordTable kMotionWords = {
    {"stop", OnDynamic<Stop>},
    {"move", OnDynamic<Move>},
    {"arc", OnDynamic<Arc>},
    {"rotate", OnDynamic<Rotate>},
    {"spin", OnDynamic<Spin>},
    {"rotation-axis", OnDynamic<RotationAxis>},
    {"set-center", OnDynamic<SetCenter>},
    {"flip", OnDynamic<Flip>},
    {"fade", OnDynamic<Fade>},
    {"fade-out", OnDynamic<FadeOut>},
    {"fade-in-out", OnDynamic<FadeInOut>},
    {"flicker", OnDynamic<Flicker>},
    {"fade-alpha", OnDynamic<FadeAlpha>},
    {"blend", OnDynamic<Blend>},
    {"cull", OnDynamic<Cull>},
    {"tesselate", OnDynamic<Tesselate>},
    {"shader", OnDynamic<Shader>},
    {"set-shader-constant", OnDynamic<BindShaderConstant>},
    {"circle", OnDynamic<Circle>},
    {"flash", OnDynamic<Flash>},
    {"cycle", OnDynamic<Cycle>},
    {"cycle-mask", OnDynamic<CycleMask>},
    {"set-frame", OnDynamic<SetFrame>},
    {"fade-to-frame", OnDynamic<FadeToFrame>},
    {"set-mask-frame", OnDynamic<SetMaskFrame>},
    {"set-mask", OnDynamic<SetMask>},
    {"mask-rect", OnDynamic<MaskRect>},
    {"bob", OnDynamic<Bob>},
    {"sway", OnDynamic<Sway>},
    {"scale", OnDynamic<Scale>},
    {"expand", OnDynamic<Expand>},
    {"zoom", OnDynamic<Zoom>},
    {"scale-in-out", OnDynamic<ScaleInOut>},
    {"recursive", OnDynamic<Recursive>},
    {"clip", OnDynamic<Clip>},
    {"shear", OnDynamic<Shear>},
    {"time", OnDynamic<Time>},
};
