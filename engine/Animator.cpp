/*
 * Holds a script's position, variables, objects and buttons, and decides what an event does to the
 * run. RunScript replaces the run, CallScript queues a script behind it, and a button event can
 * interrupt it. Mouse, button and removal notices come in through AnimatorDispatch; one that
 * matches mWaitState goes on with Run(true). The attribute readers look at the command at mPc,
 * which stays on the waiting command, so a handler must read what it needs before it resumes.
 * Objects and buttons are kept both by id and by name, and the two tables have to be changed
 * together.
 */
#include "engine/Animator.h"

#include "base/Utilities.h"
#include "engine/AnimationListener.h"
#include "engine/Assets.h"
#include "engine/DynamicWidget.h"
#include "engine/EasingCurve.h"
#include "engine/Fonts.h"
#include "engine/ScriptServices.h"
#include "framework/ButtonWidget.h"
#include "framework/Widget.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cstdint>
#include <string_view>

namespace {

// Shared by the Animators of the whole program; a hook may be null and is checked before it is
// called.
Animator::NoticeMenuHooks gNoticeMenuHooks;

// A wrapped curve name ("out-in-out-...") deeper than this is not a curve: nothing sensible
// nests so far, and the curve is evaluated through every layer at every step.
constexpr int kMaxCurveLayers = 16;

// Gives the text's size when it is all spaces. The cast matters: isspace is undefined for negative
// char values.
size_t SkipSpaces(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}

// Gives back i itself when no digit stands there, which is how callers tell that digits are
// missing.
size_t SkipDigits(const std::string& text, size_t i) {
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}

// Reads the number at the start and ignores what follows: " -12px" gives -12, while "abc" and an
// empty text give 0. Values beyond the int range are held at its ends.
int ReadDecimalInt(const std::string& text) {
    size_t i = SkipSpaces(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Stopping here keeps a long row of digits from overflowing the 64-bit value. The limit is
        // one above INT_MAX so that "-2147483648" is still read exactly.
        if (value > static_cast<std::int64_t>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Measures the number by hand, then lets from_chars convert that stretch, which does not depend on
// the locale's decimal sign. "1.5e3x" gives 1500, ".5" gives 0.5, and a text with no digits gives
// 0.
double ReadDecimalDouble(const std::string& text) {
    const size_t start = SkipSpaces(text);
    size_t i = start;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const size_t digits = i;
    i = SkipDigits(text, i);
    bool any = i > digits;
    if (i < text.size() && text[i] == '.') {
        const size_t fraction = i + 1;
        const size_t end = SkipDigits(text, fraction);
        // A point needs digits on at least one side: "5." is 5, but "." alone is no number.
        if (end > fraction || any) i = end;
        any = any || end > fraction;
    }
    if (!any) return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t e = i + 1;
        if (e < text.size() && (text[e] == '-' || text[e] == '+')) ++e;
        const size_t end = SkipDigits(text, e);
        // An exponent counts when digits follow it, so "2em" reads as 2.
        if (end > e) i = end;
    }
    const bool negative = text[start] == '-';
    // from_chars accepts no leading plus, so the sign is left out here and put back at the end.
    const size_t from = text[start] == '-' || text[start] == '+' ? start + 1 : start;
    double value = 0.0;
    const auto [ptr, error] = std::from_chars(text.data() + from, text.data() + i, value);
    (void)ptr;
    if (error == std::errc::result_out_of_range) {
        // Too small to hold is 0, too large the largest float.
        const std::string_view number(text.data() + from, i - from);
        const size_t exponent = number.find_first_of("eE");
        const bool tiny =
            exponent != std::string_view::npos && exponent + 1 < number.size() && number[exponent + 1] == '-';
        value = tiny ? 0.0 : DBL_MAX;
    } else if (error != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

// Clamped while still a double, since converting a value outside the float range is undefined:
// "1e300" gives FLT_MAX.
float ReadDecimalFloat(const std::string& text) {
    const double value = ReadDecimalDouble(text);
    return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// Lets GetRawAttribute return a reference even when there is no such attribute; the static
// outlives its callers.
const std::string& EmptyText() {
    static const std::string kEmpty;
    return kEmpty;
}

DynamicWidget* AsDynamic(Widget* widget) {
    return dynamic_cast<DynamicWidget*>(widget);
}

} // namespace

int ReadScriptInt(const std::string& text) {
    return ReadDecimalInt(text);
}

float ReadScriptFloat(const std::string& text) {
    return ReadDecimalFloat(text);
}

double ReadScriptDouble(const std::string& text) {
    return ReadDecimalDouble(text);
}

// A text that names a variable is judged by the variable's value, and more loosely than a literal.
// The literal "2" is false, but a variable holding "2" is true; a variable is false when it is
// empty, "false" or a zero such as "0.00".
bool IsTrueValue(const std::string& text, const ScriptVariables& variables) {
    const auto found = variables.find(text);
    if (found == variables.end()) return text == "true" || text == "1";
    const std::string& value = found->second;
    if (value.empty() || value == "false") return false;
    // The first character is tested because ReadDecimalFloat also gives 0 for words: without the
    // test a variable holding "yes" would be false.
    return !(value[0] == '0' && ReadDecimalFloat(value) == 0.0f);
}

void SetAnimatorVariable(Animator* animator, const std::string& name, const std::string& text) {
    if (animator != nullptr) animator->SetVariable(name, text);
}

// The listener side of keeping an Animator and its listener in step.

AnimationListener::~AnimationListener() {
    for (Animator* animator : mAttached)
        animator->mListener = nullptr;
}

void AnimationListener::Attach(Animator* animator) {
    if (animator == nullptr || animator->mListener == this) return;
    // The old listener has to forget the Animator, or its destructor would later clear the link
    // made here.
    if (animator->mListener != nullptr) animator->mListener->mAttached.erase(animator);
    animator->mListener = this;
    mAttached.insert(animator);
}

// Dispatch ------------------------------------------------------------------------------

void AnimatorDispatch::OnWidgetRemoved(int id) {
    mAnimator->OnObjectRemoved(id);
}

void AnimatorDispatch::BeforeMouseDown(int) {
    mPressed = true;
}

void AnimatorDispatch::AfterMouseDown(int) {
    // Listening starts with mPressed cleared, so a dispatch registered halfway through a press
    // does not take the rest of that press for a click.
    if (mPressed) mAnimator->OnClick();
}

void AnimatorDispatch::ButtonPress(int id) {
    mAnimator->OnButtonPress(id);
}

void AnimatorDispatch::ButtonDepress(int id) {
    mAnimator->OnButtonDepress(id);
}

void AnimatorDispatch::ButtonMouseEnter(int id) {
    mAnimator->OnButtonEnter(id);
}

void AnimatorDispatch::ButtonMouseLeave(int id) {
    mAnimator->OnButtonLeave(id);
}

// Life and scripts -----------------------------------------------------------------------

void Animator::SetNoticeMenuHooks(const NoticeMenuHooks& hooks) {
    gNoticeMenuHooks = hooks;
}

const Animator::NoticeMenuHooks& Animator::GetNoticeMenuHooks() {
    return gNoticeMenuHooks;
}

Animator::Animator(WidgetContainer* layer) : mLayer(layer) {}

Animator::~Animator() {
    // Otherwise the listener's destructor would write to an Animator that is gone.
    if (mListener != nullptr) mListener->mAttached.erase(this);
    mListener = nullptr;
}

// Being past the last command is not enough: a position left on the call stack still has to run.
// With no script the count is 0, so the host counts as finished.
bool Animator::IsFinished() const {
    const int count = mCommands != nullptr ? static_cast<int>(mCommands->size()) : 0;
    return mPc >= count && mCallStack.empty();
}

// Drops the current run with its calls and loops, but keeps objects and variables. Without a
// manager the script just stands at its first command, and false is returned. mCommands points
// into the script, so the script must stay in place while it runs.
bool Animator::RunScript(Script* script) {
    mWaitState = kRunning;
    mCallStack.clear();
    mLoopStack.clear();
    mScript = script;
    mCommands = script != nullptr ? &script->mCommands : nullptr;
    mPc = 0;
    if (script == nullptr || script->mCommands.empty()) {
        OnEmptyScript();
        return false;
    }
    return HasManager() ? Run(false) : false;
}

bool Animator::RunScriptNamed(const std::string& name) {
    return RunScript(&GetScript(name));
}

// Queues a script behind what is running. The end of the stack is resumed first, so inserting at
// the front makes this script the last: with A on the stack, calling B gives B, A, and A goes on
// before B. A finished host starts it at once, or on joining a manager if it has none.
void Animator::CallScript(Script* script) {
    if (script == nullptr) return;
    // Read before the insertion, which by itself makes IsFinished false.
    const bool wasFinished = IsFinished();
    mCallStack.insert(mCallStack.begin(), Position{&script->mCommands, 0});
    // The new entry at the front moves the others up by one, so the depths recorded for open loops
    // move with them.
    for (LoopRecord& loop : mLoopStack)
        ++loop.mDepth;
    if (!wasFinished) return;
    mWaitState = kRunning;
    if (script->mCommands.empty()) {
        // Undoes the insertion and the depth change, so the host is finished again before it hears
        // of the empty script.
        mCallStack.erase(mCallStack.begin());
        for (LoopRecord& loop : mLoopStack)
            --loop.mDepth;
        OnEmptyScript();
    } else if (HasManager()) {
        Run(false);
    }
}

void Animator::CallScriptNamed(const std::string& name) {
    CallScript(&GetScript(name));
}

// A timer wait with no time on it holds the script where it is, so a script queued behind it would
// not get its turn. Jumping to the end first makes CallScript see a finished host and start at
// once. A script that is otherwise still running is left alone, and the new one queues.
void Animator::RestartAndCall(Script* script) {
    const bool persisting = mWaitState == kWaitTimer && mWaitTimer == 0.0f;
    if (persisting || IsFinished()) JumpToEnd();
    CallScript(script);
}

void Animator::RestartAndCallNamed(const std::string& name) {
    RestartAndCall(&GetScript(name));
}

// Compares with the script last given to RunScript, even if that one has ended. A script reached
// through a call does not match.
bool Animator::RestartIfRunning(const std::string& name) {
    if (mScript == nullptr || mScript->mName != name) return false;
    Restart();
    return true;
}

void Animator::Restart() {
    // The script starts again: an object it waited for going now must not resume the old run.
    mWaitState = kRunning;
    // Variables stay, so the new run sees the values the old one left.
    RemoveScriptObjects(false);
    RunScript(mScript);
}

// Empties both tables and takes their widgets out of the tree. Borrowed objects are not in
// mObjectsById, so they are left where they are.
void Animator::RemoveScriptObjects(bool clearVariables) {
    // Each entry is erased here, not only by the removal notice, so a registered widget that
    // has already left the tree cannot keep the loop going.
    while (!mObjectsById.empty() || !mButtonsById.empty()) {
        Widget* widget = nullptr;
        if (!mObjectsById.empty()) {
            const auto entry = mObjectsById.begin();
            widget = entry->second.first;
            const auto named = mObjects.find(entry->second.second);
            // A newer widget may have taken over the name; its entry must stay.
            if (named != mObjects.end() && named->second == widget) mObjects.erase(named);
            mObjectsById.erase(entry);
        } else {
            const auto entry = mButtonsById.begin();
            widget = entry->second.mButton;
            const auto named = mButtonsByName.find(entry->second.mName);
            if (named != mButtonsByName.end() && named->second.mButton == entry->second.mButton)
                mButtonsByName.erase(named);
            mButtonsById.erase(entry);
        }
        // Removal can call back into OnObjectRemoved and change these tables. The entry is already
        // gone by then, and the loop takes a fresh begin() each time instead of holding an
        // iterator.
        if (widget != nullptr) widget->Remove();
    }
    mTexts.clear();
    if (clearVariables) mVariables.clear();
}

// JumpToEnd alone tells nobody; this also lets the host act on the end, for example by removing
// itself.
void Animator::Finish() {
    JumpToEnd();
    OnScriptFinished();
}

// Returns to the main script's commands even from inside a called one, so that mPc and the empty
// stack make IsFinished true. Objects and variables are not touched.
void Animator::JumpToEnd() {
    mWaitState = kRunning;
    mCommands = mScript != nullptr ? &mScript->mCommands : nullptr;
    mPc = mCommands != nullptr ? static_cast<int>(mCommands->size()) : 0;
    mCallStack.clear();
    mLoopStack.clear();
}

int Animator::HandleScriptCommand(const ScriptCommand&) {
    return 0;
}

bool Animator::AnyObjectAnimating() {
    // Objects that are not DynamicWidgets count as still. A host entered as "self" is checked like
    // the others.
    for (const auto& [name, widget] : mObjects) {
        const DynamicWidget* dynamic = AsDynamic(widget);
        if (dynamic != nullptr && dynamic->IsMoving()) return true;
    }
    return false;
}

// Running replaces the whole run, calling interrupts it, and an action goes to the hosts. The call
// is pushed at the back of the stack, unlike in CallScript, which is why it does not wait for its
// turn.
void Animator::OnAnimatorEvent(AnimatorEvent& record) {
    switch (record.mKind) {
    case AnimatorEvent::kRunScript:
        RunScriptNamed(record.mTarget);
        break;
    case AnimatorEvent::kCallScript:
        // The target runs now; when it ends, the command it interrupted runs again.
        mCallStack.push_back(Position{mCommands, mPc});
        mCommands = &GetScript(record.mTarget).mCommands;
        mPc = 0;
        Run(false);
        break;
    case AnimatorEvent::kAction:
        HandleButtonAction(record.mTarget, record.mParameter, record.mObject);
        break;
    default:
        break;
    }
}

// Passes the action up from host to host. It is dropped at the first parent that is not an
// Animator, even if one stands higher up.
void Animator::HandleButtonAction(const std::string& action, const std::string& parameter, int object) {
    if (auto* host = dynamic_cast<Animator*>(GetParent()))
        host->HandleButtonAction(action, parameter, object);
}

// Attributes ------------------------------------------------------------------------------

const ScriptCommand* Animator::CurrentCommand() const {
    // At the end mPc equals the size, so a finished script has no current command and the readers
    // give empty values or their defaults.
    if (mCommands == nullptr || mPc < 0 || mPc >= static_cast<int>(mCommands->size())) return nullptr;
    return &(*mCommands)[static_cast<size_t>(mPc)];
}

bool Animator::HasAttribute(const std::string& name) const {
    const ScriptCommand* command = CurrentCommand();
    return command != nullptr && command->mAttributes.count(name) != 0;
}

// The text as the script has it, with no variable put in. Needed where the attribute is itself the
// name of a variable to set.
const std::string& Animator::GetRawAttribute(const std::string& name) const {
    const ScriptCommand* command = CurrentCommand();
    if (command == nullptr) return EmptyText();
    const auto found = command->mAttributes.find(name);
    return found == command->mAttributes.end() ? EmptyText() : found->second;
}

// Replaces the whole text when it names a variable: with speed set to "3", the attribute text
// "speed" gives "3". The result is not looked up again, so a variable holding another's name gives
// that name.
std::string Animator::GetAttribute(const std::string& name) const {
    const std::string& raw = GetRawAttribute(name);
    if (raw.empty()) return raw;
    const auto variable = mVariables.find(raw);
    return variable == mVariables.end() ? raw : variable->second;
}

std::string Animator::GetAttributeOr(const std::string& name, const std::string& defaultValue) const {
    return HasAttribute(name) ? GetAttribute(name) : defaultValue;
}

int Animator::GetAttributeInt(const std::string& name) const {
    return ReadDecimalInt(GetAttribute(name));
}

// The default stands in for a missing attribute, not for a bad one: "abc" gives 0.
int Animator::GetAttributeIntOr(const std::string& name, int defaultValue) const {
    return HasAttribute(name) ? GetAttributeInt(name) : defaultValue;
}

float Animator::GetAttributeFloat(const std::string& name) const {
    return ReadDecimalFloat(GetAttribute(name));
}

float Animator::GetAttributeFloatOr(const std::string& name, float defaultValue) const {
    return HasAttribute(name) ? GetAttributeFloat(name) : defaultValue;
}

bool Animator::GetAttributeBool(const std::string& name) const {
    const std::string& raw = GetRawAttribute(name);
    // The raw text goes in because IsTrueValue does the lookup itself. Putting the value in first
    // would subject it to the stricter test for literals.
    return !raw.empty() && IsTrueValue(raw, mVariables);
}

bool Animator::GetAttributeBoolOr(const std::string& name, bool defaultValue) const {
    return HasAttribute(name) ? GetAttributeBool(name) : defaultValue;
}

Image* Animator::GetImageAttribute(const std::string& name) const {
    return Assets::FindImage(GetAttribute(name)).value_or(nullptr);
}

int Animator::GetSoundAttribute(const std::string& name) const {
    return GetSoundId(GetAttribute(name));
}

int Animator::GetVoiceAttribute(const std::string& name) const {
    return GetVoiceId(GetAttribute(name));
}

int Animator::GetMusicAttribute(const std::string& name) const {
    return GetMusicId(GetAttribute(name));
}

Font* Animator::GetFontAttribute(const std::string& name) const {
    return FindFont(GetAttribute(name));
}

Widget* Animator::GetObjectAttribute(const std::string& name) const {
    const std::string text = GetAttribute(name);
    if (text.empty()) return nullptr;
    const auto found = mObjects.find(text);
    return found == mObjects.end() ? nullptr : found->second;
}

// Splits at commas and trims spaces. "a, b,,c," gives "a", "b", an empty item and "c": an empty
// item between commas is kept, while nothing after the last comma adds no item. Items past
// kMaxListItems are ignored.
std::vector<std::string> Animator::GetAttributeList(const std::string& name, bool literal) const {
    std::vector<std::string> items;
    if (!HasAttribute(name)) return items;
    const std::string& raw = GetRawAttribute(name);
    size_t start = 0;
    while (items.size() < kMaxListItems) {
        const size_t comma = raw.find(',', start);
        const size_t end = comma == std::string::npos ? raw.size() : comma;
        size_t first = start;
        size_t last = end;
        while (first < last && raw[first] == ' ')
            ++first;
        while (last > first && raw[last - 1] == ' ')
            --last;
        std::string item = raw.substr(first, last - first);
        if (comma != std::string::npos || !item.empty()) items.push_back(std::move(item));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Variables are put in after the split, so a value that contains commas stays one item.
    if (!literal) {
        for (std::string& item : items) {
            const auto variable = mVariables.find(item);
            if (variable != mVariables.end()) item = variable->second;
        }
    }
    return items;
}

// Strips prefixes from the outside in, then wraps the base curve from the inside out. "out-quad"
// notes kOut and becomes "in-quad", which gives OutCurve around InQuad. An empty name is linear
// and an unknown one gives null. Settings such as "base" come from the current command, so one
// name can give different curves.
std::unique_ptr<EasingCurve> Animator::ParseEasingCurve(const std::string& name) const {
    enum class Layer { kOutIn, kOut, kInOut };
    std::vector<Layer> layers;
    std::string rest = name;
    std::unique_ptr<EasingCurve> curve;
    while (!curve) {
        // The order of the tests matters: if "out-" came before "out-in-", the name "out-in-quad"
        // would turn into "in-in-quad", which matches nothing.
        if (rest.empty() || rest == "linear") {
            curve = std::make_unique<Linear>();
        } else if (static_cast<int>(layers.size()) >= kMaxCurveLayers) {
            return nullptr;
        } else if (rest.starts_with("out-in-")) {
            layers.push_back(Layer::kOutIn);
            rest = "in-" + rest.substr(7);
        } else if (rest.starts_with("out-")) {
            layers.push_back(Layer::kOut);
            rest = "in-" + rest.substr(4);
        } else if (rest.starts_with("in-out-")) {
            layers.push_back(Layer::kInOut);
            rest = "in-" + rest.substr(7);
        } else if (rest == "in-quad") {
            curve = std::make_unique<InQuad>();
        } else if (rest == "in-cubic") {
            curve = std::make_unique<InCubic>();
        } else if (rest == "in-quart") {
            curve = std::make_unique<InQuart>();
        } else if (rest == "in-quint") {
            curve = std::make_unique<InQuint>();
        } else if (rest == "in-sine") {
            curve = std::make_unique<InSine>();
        } else if (rest == "in-circ") {
            curve = std::make_unique<InCirc>();
        } else if (rest == "in-bounce") {
            curve = std::make_unique<InBounce>();
        } else if (rest == "in-expo") {
            curve = std::make_unique<InExpo>(GetAttributeFloatOr("base", 10.0f));
        } else if (rest == "in-elastic") {
            // The attribute is a whole number, scaled below: the default 5 becomes 5 * 2.25 *
            // 3.1415925, about 35.34.
            const float period = static_cast<float>(GetAttributeIntOr("period", 5));
            curve = std::make_unique<InElastic>(GetAttributeFloatOr("base", InElastic::kDefaultBase),
                                                period * 2.25f * 3.1415925f,
                                                GetAttributeFloatOr("fraction", InElastic::kDefaultFraction));
        } else if (rest == "in-back") {
            curve = std::make_unique<InBack>(GetAttributeFloatOr("accel", 2.0f));
        } else {
            return nullptr;
        }
    }
    // The prefix stripped last is the innermost, so it is wrapped first.
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
        switch (*layer) {
        case Layer::kOutIn:
            curve = std::make_unique<OutInCurve>(std::move(curve));
            break;
        case Layer::kOut:
            curve = std::make_unique<OutCurve>(std::move(curve));
            break;
        case Layer::kInOut:
            curve = std::make_unique<InOutCurve>(std::move(curve));
            break;
        }
    }
    return curve;
}

// Variables and objects --------------------------------------------------------------------

void Animator::SetVariable(const std::string& name, const std::string& text) {
    mVariables[name] = text;
}

void Animator::SetVariableInt(const std::string& name, int value) {
    mVariables[name] = FormatString("%d", value);
}

void Animator::SetVariableFloat(const std::string& name, float value) {
    // Six decimals are kept: 0.5 is stored as "0.500000", and 0.0000004 reads back as 0.
    mVariables[name] = FormatString("%f", static_cast<double>(value));
}

void Animator::SetVariableDouble(const std::string& name, double value) {
    mVariables[name] = FormatString("%f", value);
}

// Watches the widget before it joins the layer, so a removal is heard from the start. If the name
// is taken, the new widget gets it, while the old one stays in mObjectsById and is still cleaned
// up with the script.
void Animator::AddObject(const std::string& name, Widget* widget) {
    if (widget == nullptr) return;
    // Only a widget that reports its removal can be watched; every script object does.
    if (auto* watched = dynamic_cast<RemovalWidget*>(widget)) mDispatch.Attach(watched);
    mObjects[name] = widget;
    mObjectsById[widget->mId] = {widget, name};
    if (mLayer != nullptr) mLayer->AddWidget(widget);
}

// Replaces the whole name table, the script's own names included, with objects that belong to
// someone else. They get no entry by id and no removal notice from here, so their pointers have to
// be checked before use.
void Animator::BorrowObjects(const std::map<std::string, Widget*>& objects) {
    mObjects.clear();
    mBorrowedObjects.clear();
    for (const auto& [name, widget] : objects) {
        // Only widgets whose life can be checked later are taken.
        if (dynamic_cast<DynamicWidget*>(widget) == nullptr) continue;
        mObjects[name] = widget;
        // The id is kept with the pointer, because a new widget may later stand at the same
        // address.
        mBorrowedObjects[name] = {widget, widget->mId};
    }
}

// Forgets borrowed objects that are gone, and borrow records whose name now means another widget.
// The pointer of a dead widget is compared but not followed.
void Animator::DropDeadBorrowedObjects() {
    for (auto it = mBorrowedObjects.begin(); it != mBorrowedObjects.end();) {
        const auto [widget, id] = it->second;
        const auto entry = mObjects.find(it->first);
        const bool stillHere = entry != mObjects.end() && entry->second == widget;
        const bool live = DynamicWidget::IsLive(widget, id);
        if (!live) ForgetLayer(widget);
        if (stillHere && live) {
            ++it;
            continue;
        }
        // If the name was taken over, the newer widget keeps it and just the borrow record goes.
        if (stillHere) mObjects.erase(entry);
        it = mBorrowedObjects.erase(it);
    }
}

// The scan by name finds borrowed objects and "self", which have no entry by id. It reads each
// widget's id, so dead borrowed entries must be dropped beforehand.
Widget* Animator::FindWatched(int id) const {
    if (const auto object = mObjectsById.find(id); object != mObjectsById.end()) return object->second.first;
    if (const auto button = mButtonsById.find(id); button != mButtonsById.end())
        return button->second.mButton;
    for (const auto& [name, widget] : mObjects)
        if (widget->mId == id) return widget;
    return nullptr;
}

void Animator::ForgetLayer(const WidgetContainer* gone) {
    if (gone == nullptr) return;
    // New objects go to the script's own widget instead.
    auto* own = dynamic_cast<WidgetContainer*>(this);
    // Entries are replaced rather than erased, so the stack keeps its depth for the layers still
    // to be popped.
    for (WidgetContainer*& layer : mLayerStack)
        if (layer == gone) layer = own;
    if (mLayer == gone) mLayer = own;
}

// A loop started several times is stopped as many times. Without services the counts are simply
// dropped.
void Animator::StopSoundLoops() {
    ScriptServices* services = GetScriptServices();
    for (const auto& [id, count] : mSoundLoops)
        for (int i = 0; i < count && services != nullptr; ++i)
            services->StopSoundLoop(id);
    mSoundLoops.clear();
}

// Events -----------------------------------------------------------------------------------

void Animator::OnObjectRemoved(int id) {
    if (mNoticeMenu != nullptr && mNoticeMenu->mId == id) {
        // Cleared before the script resumes, so that the run does not see a menu that is gone.
        mNoticeMenu = nullptr;
        if (mWaitState == kWaitNotice) {
            // The modal state saved earlier is put back before the next command runs.
            if (mUnpauseOnNotice && gNoticeMenuHooks.mSetEnabledModal != nullptr)
                gNoticeMenuHooks.mSetEnabledModal(GetPauseOwner(), mSavedModalState);
            Run(true);
        }
        return;
    }

    // Borrowed entries whose widgets are gone must not be looked at below.
    DropDeadBorrowedObjects();
    std::erase_if(mTexts, [id](const AnimatorText& text) { return text.mWidgetId == id; });
    // Must come before the entries are erased, since FindWatched gets the pointer from them.
    ForgetLayer(FindWatched(id));
    bool object = false;
    const auto byId = mObjectsById.find(id);
    if (byId != mObjectsById.end()) {
        object = true;
        const auto named = mObjects.find(byId->second.second);
        if (named != mObjects.end() && named->second == byId->second.first) mObjects.erase(named);
        mObjectsById.erase(byId);
    } else {
        // Reached for objects known by name alone, such as borrowed ones.
        for (auto it = mObjects.begin(); it != mObjects.end(); ++it) {
            if (it->second->mId != id) continue;
            object = true;
            mObjects.erase(it);
            break;
        }
    }

    if (id == mWaitedId && (mWaitedObject != nullptr || mWaitedAnimation != nullptr)) {
        // What is gone counts as stopped and finished; nothing may point at it any more.
        mWaitedObject = nullptr;
        mWaitedAnimation = nullptr;
        // The removed object has left the tables by now, so the resumed script cannot find it by
        // name. Without a manager the script is not resumed.
        if ((mWaitState == kWaitObject || mWaitState == kWaitAnimation) && HasManager()) Run(true);
    }
    if (object) return;

    const auto button = mButtonsById.find(id);
    if (button != mButtonsById.end()) {
        const auto named = mButtonsByName.find(button->second.mName);
        if (named != mButtonsByName.end() && named->second.mButton == button->second.mButton)
            mButtonsByName.erase(named);
        mButtonsById.erase(button);
        return;
    }
    // Catches a button that has a name entry but none by id.
    for (auto it = mButtonsByName.begin(); it != mButtonsByName.end(); ++it) {
        if (it->second.mButton == nullptr || it->second.mButton->mId != id) continue;
        mButtonsByName.erase(it);
        break;
    }
}

void Animator::OnClick() {
    // Switched off before Run, because the resumed script may reach another wait and switch it on
    // again.
    SetListenClicks(false);
    // A sound or voice wait can be cut short by a click if its command has a true "click".
    const bool byClick =
        mWaitState == kWaitClick ||
        ((mWaitState == kWaitSound || mWaitState == kWaitVoice) && GetAttributeBool("click"));
    if (!byClick) return;
    // The attribute holds the name of the variable to set. It is read now, while mPc still stands
    // on the waiting command.
    if (HasAttribute("clicked")) SetVariableInt(GetRawAttribute("clicked"), 1);
    Run(true);
}

void Animator::OnButtonEnter(int id) {
    mLastButtonId = id;
    const auto found = mButtonsById.find(id);
    if (found == mButtonsById.end() || found->second.mHoverScript.empty()) return;
    // The scripts may change the button tables.
    const AnimatorEvent record = found->second;
    // The leave script goes ahead of the hover script: on an idle host it starts at once, and the
    // hover script queues behind it if it is still running.
    RestartAndCallNamed(record.mLeaveScript);
    mVariables["button-id"] = record.mName;
    RestartAndCallNamed(record.mHoverScript);
}

void Animator::OnButtonLeave(int id) {
    const auto found = mButtonsById.find(id);
    if (found == mButtonsById.end() || found->second.mLeaveScript.empty()) return;
    const std::string script = found->second.mLeaveScript;
    RestartAndCallNamed(script);
}

void Animator::OnButtonPress(int id) {
    OnButtonEvent(id, false);
}

void Animator::OnButtonDepress(int id) {
    OnButtonEvent(id, true);
}

// A press (or release) that a "press" ("depress") waits for resumes the script instead of
// running the button's own action.
void Animator::OnButtonEvent(int id, bool release) {
    mLastButtonId = id;
    const auto found = mButtonsById.find(id);
    if (found == mButtonsById.end()) return;
    // A copy, because the script or action may remove the button and its table entry.
    AnimatorEvent record = found->second;
    // "button" is read from the waiting command. An event from another button does not end the
    // wait, but can still run that button's own action.
    if (mWaitState == (release ? kWaitDepress : kWaitPress) && record.mName == GetAttribute("button")) {
        Run(true);
    } else if (record.mOnDepress == release) {
        // mOnDepress picks the half of the click that acts: when it is true the press does nothing
        // here and the release runs the action.
        OnAnimatorEvent(record);
    }
}
