// The words that change where objects sit in the widget tree (attach, replace, the widget
// words) and that tell the script about them (analyze, get-point, pick). The widget words take
// any widget: a named object, a button, or the current layer.

#include "base/MTRand.h"
#include "engine/AnimationWidget.h"
#include "engine/ScriptWords.h"
#include "engine/ValueReferences.h"
#include "framework/ButtonWidget.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetFlagsState.h"
#include "framework/WidgetManager.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

#include <algorithm>
#include <cstdlib>

namespace {

using R = WordResult;

// The random searches for a visible pixel give up after this many tries, however many a script
// asks for, so a search over a transparent picture always ends soon.
constexpr int kMaxTries = 10000;
// And "pick" makes at most this many animations at once.
constexpr int kMaxPickPoints = 1000;

// Gives null for a null widget as well as for one of another type, so a caller needs only one
// test.
DynamicWidget* AsDynamic(Widget* widget) {
    return dynamic_cast<DynamicWidget*>(widget);
}

// A widget without a parent is measured from a default point, which lets Attach treat a detached
// object like any other.
WidgetPoint AbsoluteOf(WidgetContainer* container) {
    return container != nullptr ? container->GetAbsolutePosition() : WidgetPoint{};
}

// True when the container is the widget or lies below it.
bool IsWithin(const WidgetContainer* container, const Widget* widget) {
    for (const WidgetContainer* c = container; c != nullptr; c = c->mParent)
        if (c == widget) return true;
    return false;
}

// Leaves the parent without being queued for deletion.
void Detach(Widget* widget) {
    // Without a parent there is nothing to leave. Otherwise the delete flag is cleared just for
    // the removal and then restored, so a later removal behaves as before.
    if (widget->mParent == nullptr) return;
    const bool deleteOnRemove = widget->mDeleteOnRemove;
    widget->mDeleteOnRemove = false;
    widget->mParent->RemoveWidget(widget);
    widget->mDeleteOnRemove = deleteOnRemove;
}

// Changes one flag and leaves the others: turning off 4 in a mask of 5 gives 1, and turning it on
// again gives 5.
void SetFlag(int& mask, int flag, bool on) {
    mask = on ? mask | flag : mask & ~flag;
}

// A random point of the widget's own rectangle that shows; false when the tries find none.
bool FindVisiblePoint(Widget* widget, int tries, int* x, int* y) {
    const Rect rect = widget->GetLocalRect();
    // With zero or negative tries the loop does not run and the search fails. The outputs are
    // written only on success, so callers keep their own starting values otherwise.
    for (int i = 0; i < std::min(tries, kMaxTries); ++i) {
        const int px = rect.x + RandomInt(rect.width);
        const int py = rect.y + RandomInt(rect.height);
        if (widget->IsPointVisible(static_cast<float>(px), static_cast<float>(py))) {
            *x = px;
            *y = py;
            return true;
        }
    }
    return false;
}

// Object words ----------------------------------------------------------------------------------

R Attach(Animator& a, const ScriptCommand&, Widget* object) {
    WidgetContainer* parent = nullptr;
    // "to" wins when both attributes are present; "to-button" is looked up only without it.
    if (a.HasAttribute("to")) {
        parent = a.GetObjectAttribute("to");
    } else {
        const auto button = a.mButtonsByName.find(a.GetAttribute("to-button"));
        if (button != a.mButtonsByName.end()) parent = button->second.mButton;
    }
    // A parent that is the object itself, or lies inside it, cannot take it.
    if (parent == nullptr || IsWithin(parent, object)) return R::kNext;
    // Both positions are read before the object leaves its parent, because the old one can't be
    // found from the object afterwards.
    const WidgetPoint from = AbsoluteOf(object->mParent);
    const WidgetPoint to = AbsoluteOf(parent);
    Detach(object);
    WidgetContainer* layer = a.mLayer;
    // AddObject is given no parent, so the new one is lent to it through mLayer. The script's own
    // layer is put back right after, or the following words would work inside the new parent.
    a.mLayer = parent;
    a.AddObject(a.GetAttribute("id"), object);
    a.mLayer = layer;
    // The shift keeps the object in place on screen. With the old parent at x 100 and the new one
    // at 30, dx is 70: an object at 10 stood at 110, and at 80 in the new parent it still does.
    const float dx = from.x - to.x;
    const float dy = from.y - to.y;
    if (DynamicWidget* dynamic = AsDynamic(object))
        dynamic->MoveTo(DynamicWidget::kKeep, DynamicWidget::kKeep, DynamicWidget::kKeep, dx, dy, 0.0f, false,
                        0.0f);
    else
        object->Move(object->mX + dx, object->mY + dy);
    return R::kNext;
}

R Replace(Animator& a, const ScriptCommand&, Widget* object) {
    // An object that is not a DynamicWidget has no picture to replace and is passed over quietly.
    if (DynamicWidget* dynamic = AsDynamic(object)) dynamic->SetImage(a.GetImageAttribute("image"));
    return R::kNext;
}

// Each attribute names the variable that receives a value, so the script pays only for what it
// asks. An object that is not a DynamicWidget sets nothing.
R Analyze(Animator& a, const ScriptCommand& command, Widget* object) {
    DynamicWidget* o = AsDynamic(object);
    if (o == nullptr) return R::kNext;
    // This form reads a single oscillation and ignores the other attributes. An unknown
    // oscillation leaves the variable unchanged.
    if (a.HasAttribute("oscillation")) {
        const OscillationTween* wave = o->FindOscillation(a.GetAttribute("oscillation"));
        if (wave != nullptr && a.HasAttribute("timer"))
            a.SetVariableDouble(a.GetRawAttribute("timer"), wave->phase);
        return R::kNext;
    }
    const auto real = [&](const char* attribute, float value) {
        if (a.HasAttribute(attribute)) a.SetVariableFloat(a.GetRawAttribute(attribute), value);
    };
    const auto integer = [&](const char* attribute, int value) {
        if (a.HasAttribute(attribute)) a.SetVariableInt(a.GetRawAttribute(attribute), value);
    };
    AnalyzeGeometry(a, *o);
    real("z", o->mZ);
    real("opacity", o->mOpacity);
    real("angle", o->mAngle);
    real("scale-x", o->mScaleX);
    real("scale-y", o->mScaleY);
    integer("frame", o->mImageStrip.frame);
    // The variable gets the strip's period as it is stored, not a number of frames per second
    // worked out from it.
    real("frame-rate", o->mImageStrip.period);
    real("frame-timer", o->mImageStrip.timer);
    if (a.HasAttribute("image"))
        a.SetVariable(a.GetRawAttribute("image"), o->mImage != nullptr ? o->mImage->mName : "");
    // Without a picture the columns and rows count as 0, which makes "frames" 0 too; a picture of
    // 4 columns and 3 rows gives 12.
    const int columns = o->mImage != nullptr ? o->mImage->mColumns : 0;
    const int rows = o->mImage != nullptr ? o->mImage->mRows : 0;
    integer("cols", columns);
    integer("rows", rows);
    integer("frames", columns * rows);
    // A flip is kept as the sign of the field, so a negative value is reported as 1 and anything
    // else as 0.
    integer("flip-x", o->mFlipX < 0 ? 1 : 0);
    integer("flip-y", o->mFlipY < 0 ? 1 : 0);
    real("abs-clip-x1", o->mAbsClip.x1);
    real("abs-clip-y1", o->mAbsClip.y1);
    real("abs-clip-x2", o->mAbsClip.x2);
    real("abs-clip-y2", o->mAbsClip.y2);
    real("rel-clip-x1", o->mRelClip.x1);
    real("rel-clip-y1", o->mRelClip.y1);
    real("rel-clip-x2", o->mRelClip.x2);
    real("rel-clip-y2", o->mRelClip.y2);
    integer("changing", o->IsMoving() ? 1 : 0);
    // The lambda tests the attribute too, but its argument would be evaluated first. This outer
    // test keeps ValueReference from being called when no reference is wanted.
    if (a.HasAttribute("x-ptr")) integer("x-ptr", o->ValueReference(&o->mX));
    if (a.HasAttribute("y-ptr")) integer("y-ptr", o->ValueReference(&o->mY));
    const WidgetPoint shake = o->GetShakeOffset();
    real("offset-x", shake.x);
    real("offset-y", shake.y);
    static const std::string kWavePrefix = "opacity-timer-";
    // The wave's number is part of the attribute name, so the attributes are walked instead of
    // looked up. "opacity-timer-2" fills its variable with the phase of the third wave.
    for (const auto& [name, text] : command.mAttributes) {
        if (!name.starts_with(kWavePrefix)) continue;
        const std::string number = name.substr(kWavePrefix.size());
        // Only plain digits go on, because strtoul would accept a sign and would turn letters into
        // 0, the first wave.
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
        const size_t index = std::strtoul(number.c_str(), nullptr, 10);
        // A number beyond the last wave is skipped and its variable stays unchanged.
        if (index < o->mOpacityWaves.size()) a.SetVariableFloat(text, o->mOpacityWaves[index].phase);
    }
    return R::kNext;
}

// Widget words ------------------------------------------------------------------------------------

R Remove(Animator&, const ScriptCommand&, Widget* w) {
    w->Remove();
    return R::kNext;
}

R Show(Animator&, const ScriptCommand&, Widget* w) {
    w->SetVisible(true);
    return R::kNext;
}

R Hide(Animator&, const ScriptCommand&, Widget* w) {
    w->SetVisible(false);
    return R::kNext;
}

R Enable(Animator&, const ScriptCommand&, Widget* w) {
    w->SetDisabled(false);
    return R::kNext;
}

R Disable(Animator&, const ScriptCommand&, Widget* w) {
    w->SetDisabled(true);
    return R::kNext;
}

R SetDepth(Animator& a, const ScriptCommand&, Widget* w) {
    // The new depth must be stored before the sort, which orders the children by it.
    w->mZOrder = a.GetAttributeInt("depth");
    if (w->mParent != nullptr) {
        // A stable sort keeps the order among equal depths; list nodes, and so the walks
        // standing on them, stay where they are.
        w->mParent->mChildren.sort(&WidgetContainer::ComparePriority);
        w->OrderChanged();
    }
    w->MarkDirty();
    return R::kNext;
}

R BringToFront(Animator&, const ScriptCommand&, Widget* w) {
    // Without a parent there are no siblings to pass, so the word does nothing. The stored depth
    // is not changed here.
    if (w->mParent != nullptr) w->mParent->BringToFront(w);
    return R::kNext;
}

R BringToBack(Animator&, const ScriptCommand&, Widget* w) {
    if (w->mParent != nullptr) w->mParent->SendToBack(w);
    return R::kNext;
}

R SetPriority(Animator& a, const ScriptCommand&, Widget* w) {
    // Unlike SetDepth, this does not sort the parent's children; it stores the value and asks for
    // a redraw.
    w->mPriority = a.GetAttributeInt("priority");
    w->MarkDirty();
    return R::kNext;
}

R Batch(Animator& a, const ScriptCommand&, Widget* w) {
    // "enable" counts as true when missing, and false only takes the bit out of the add mask.
    // Without "depth" the present step is kept.
    SetFlag(w->mFlagsAddMask, kWidgetFlagBatch, a.GetAttributeBoolOr("enable", true));
    w->mBatchDepthStep = a.GetAttributeIntOr("depth", w->mBatchDepthStep);
    w->MarkDirty();
    return R::kNext;
}

R Crossfade(Animator& a, const ScriptCommand&, Widget* w) {
    // "disable" works on the remove mask and makes "enable" ignored. So a "disable" of false only
    // clears the bit there and does not switch the flag on in the add mask.
    if (a.HasAttribute("disable"))
        SetFlag(w->mFlagsRemoveMask, kWidgetFlagOffscreen, a.GetAttributeBool("disable"));
    else
        SetFlag(w->mFlagsAddMask, kWidgetFlagOffscreen, a.GetAttributeBoolOr("enable", true));
    w->MarkDirty();
    return R::kNext;
}

R AllowMouse(Animator& a, const ScriptCommand&, Widget* w) {
    // Here the two attributes are independent: both can act in one command, and a command with
    // neither changes nothing.
    if (a.HasAttribute("disable"))
        SetFlag(w->mFlagsRemoveMask, kWidgetFlagMouse, a.GetAttributeBool("disable"));
    if (a.HasAttribute("enable")) SetFlag(w->mFlagsAddMask, kWidgetFlagMouse, a.GetAttributeBool("enable"));
    return R::kNext;
}

R MouseVisible(Animator& a, const ScriptCommand&, Widget* w) {
    w->mMouseVisible = a.GetAttributeBool("enable");
    return R::kNext;
}

R SetLayer(Animator& a, const ScriptCommand&, Widget* w) {
    // The change lasts beyond this command: words that use mLayer, such as attaching a button,
    // work on this widget from now on.
    a.mLayer = w;
    return R::kNext;
}

R Merge(Animator& a, const ScriptCommand&, Widget* w) {
    const auto found = a.mObjects.find(a.GetAttribute("with"));
    DynamicWidget* target = found != a.mObjects.end() ? AsDynamic(found->second) : nullptr;
    // Only a picture of another object can take the widget.
    if (target == nullptr || target == w || target->mImage == nullptr || gKivoApp == nullptr) return R::kNext;
    // The picture may be shared with other widgets, so the target gets a copy of its own before
    // anything is drawn on it. A second merge finds mOwnsImage set and adds to the same copy. If
    // the copy fails, the target is left untouched.
    if (!target->mOwnsImage) {
        Image* copy = gKivoApp->CopyImage(target->mImage);
        if (copy == nullptr) return R::kNext;
        target->mImage = copy;
        target->mOwnsImage = true;
    }
    // The target's own manager comes first, then the app's. Both can be null, and the widget is
    // then drawn with the flags state as constructed.
    WidgetManager* manager = target->mManager != nullptr ? target->mManager : gKivoApp->mWidgetManager;
    if (manager != nullptr) manager->MarkDirty();
    {
        // The inner block ends the Graphics object before the widget can be removed below.
        Graphics g(target->mImage);
        const WidgetPoint from = w->GetAbsolutePosition();
        const WidgetPoint to = target->GetAbsolutePosition();
        // Puts the widget where it stood over the target: with the widget at (120, 80) and the
        // target at (100, 50), drawing is shifted by (20, 30).
        g.Translate(from.x - to.x, from.y - to.y);
        WidgetFlagsState state;
        if (manager != nullptr) manager->InitWalkFlags(&state);
        w->DrawAll(&state, &g);
    }
    // Removal comes last, since the drawing above needs the widget and its position in the tree.
    if (a.GetAttributeBoolOr("remove", true)) w->Remove();
    return R::kNext;
}

R GetPoint(Animator& a, const ScriptCommand&, Widget* w) {
    int x = 0;
    int y = 0;
    const bool found = FindVisiblePoint(w, a.GetAttributeIntOr("tries", 100), &x, &y);
    // A failed search leaves the "x" and "y" variables alone, so a script should look at "found",
    // which is set to 1 or 0 either way. The point is in the widget's own coordinates.
    if (found) {
        if (a.HasAttribute("x")) a.SetVariableInt(a.GetRawAttribute("x"), x);
        if (a.HasAttribute("y")) a.SetVariableInt(a.GetRawAttribute("y"), y);
    }
    if (a.HasAttribute("found")) a.SetVariableInt(a.GetRawAttribute("found"), found ? 1 : 0);
    return R::kNext;
}

R Pick(Animator& a, const ScriptCommand&, Widget* w) {
    WidgetContainer* parent = w;
    WidgetPoint offset;
    if (a.HasAttribute("target")) {
        Widget* target = a.GetObjectAttribute("target");
        // A "target" that names nothing cancels the word instead of falling back to the widget
        // itself.
        if (target == nullptr) return R::kNext;
        parent = target;
        const WidgetPoint from = w->GetAbsolutePosition();
        const WidgetPoint to = target->GetAbsolutePosition();
        // Turns points of the widget into points of the target. With the widget at (50, 50) and
        // the target at (20, 10) the offset is (30, 40), so the point (5, 6) becomes (35, 46).
        offset = WidgetPoint{from.x - to.x, from.y - to.y};
    }
    const std::string script = a.GetAttribute("animation");
    const int points = std::min(a.GetAttributeIntOr("points", 1), kMaxPickPoints);
    const int tries = a.GetAttributeIntOr("tries", 100);
    for (int i = 0; i < points; ++i) {
        int x = 0;
        int y = 0;
        // A failed search uses up its turn, so fewer animations than "points" may appear, or none.
        if (!FindVisiblePoint(w, tries, &x, &y)) continue;
        auto* sparkle =
            new AnimationWidget(script, x + static_cast<int>(offset.x), y + static_cast<int>(offset.y), 0);
        // No pointer to the animation is kept here, so it is marked to go away by itself once it
        // has finished.
        sparkle->mRemoveWhenFinished = true;
        parent->AddWidget(sparkle);
    }
    return R::kNext;
}

} // namespace

// Serves both "analyze" words, for objects and for buttons. Positions are relative to the parent.
// At x 10 with a width of 25, "right" is 35 and "center-x" is 22.5, as the half is not rounded.
void AnalyzeGeometry(Animator& a, const Widget& widget) {
    const auto real = [&](const char* attribute, float value) {
        if (a.HasAttribute(attribute)) a.SetVariableFloat(a.GetRawAttribute(attribute), value);
    };
    const auto integer = [&](const char* attribute, int value) {
        if (a.HasAttribute(attribute)) a.SetVariableInt(a.GetRawAttribute(attribute), value);
    };
    const float width = static_cast<float>(widget.mWidth);
    const float height = static_cast<float>(widget.mHeight);
    real("x", widget.mX);
    real("y", widget.mY);
    real("right", widget.mX + width);
    real("bottom", widget.mY + height);
    real("center-x", widget.mX + width / 2.0f);
    real("center-y", widget.mY + height / 2.0f);
    integer("width", widget.mWidth);
    integer("height", widget.mHeight);
}

// "attach" reads the object's parent without a null test and so needs a real object; the other two
// do nothing when given null.
const ScriptWordTable kStructureWords = {
    {"attach", Attach},
    {"replace", Replace},
    {"analyze", Analyze},
};

// These functions rely on getting a widget and do not test for null. Since "set-layer" takes any
// widget, a script can make an object or a button its layer.
const ScriptWordTable kWidgetWords = {
    {"remove", Remove},
    {"show", Show},
    {"hide", Hide},
    {"enable", Enable},
    {"disable", Disable},
    {"set-depth", SetDepth},
    {"bring-to-front", BringToFront},
    {"bring-to-back", BringToBack},
    {"set-priority", SetPriority},
    {"batch", Batch},
    {"crossfade", Crossfade},
    {"allow-mouse", AllowMouse},
    {"mouse-visible", MouseVisible},
    {"set-layer", SetLayer},
    {"merge", Merge},
    {"get-point", GetPoint},
    {"pick", Pick},
};
