#pragma once

// The script host: the state of one running script (position, call and loop stacks, wait
// state, variables) with the widgets the script made and named, the buttons it added and
// the listener that hears how it goes. Every animated widget carries one (Animation), and
// menus, overlays, scenes and minigames derive from that.
//
// A script runs command by command (Run) until a command waits; the owner's smooth update
// (UpdateScript) and events (clicks, button presses, removals, animations done) resume it.
// Before a built-in word runs, the host sees the command (HandleScriptCommand) and may stop
// the script there, take the command itself or leave it to the built-in words. The words
// themselves are tables of their own (ScriptWords.h) and work on the public state below.
//
// A command list is a pointer into a script of the cache, which keeps every script it ever
// held, so positions stay valid while other scripts are read in.
//
// Main thread only.

#include "engine/Script.h"
#include "framework/ButtonListener.h"
#include "framework/ClickListener.h"
#include "framework/RemovalListener.h"
#include "graphics/Rect.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class AnimationListener;
class Animator;
class ButtonWidget;
class DynamicWidget;
class EasingCurve;
class Font;
class Image;
class Widget;
class WidgetContainer;

// A button a script added, with what its events do.
struct AnimatorEvent {
    enum Kind { kNone = 0, kRunScript = 1, kCallScript = 2, kAction = 3 };

    ButtonWidget* mButton = nullptr; // not owned; cleared when the button goes
    std::string mName;               // its name in the script ("button")
    std::string mHoverScript;        // called when the pointer enters
    std::string mLeaveScript;        // called when it leaves
    std::string mTarget;             // script or action name
    std::string mParameter;          // the action's parameter
    bool mOnDepress = false;         // the action runs on release rather than on press
    int mObject = 0;                 // the action's object number
    int mKind = kNone;
};

// A text an "add" drew, as the tools that check a screen's layout measure it again: where it
// was wrapped and what holds it, in the coordinates of the object that shows it.
struct AnimatorText {
    Widget* mWidget = nullptr; // not owned, compared only: its own object, or the one it went "to"
    int mWidgetId = 0;         // the widget's id then: a widget at the same address is another
    bool mOnOther = false;     // drawn "to" another object's picture
    std::string mText;
    Font* mFont = nullptr; // not owned: the font table's
    Rect mWrap;            // the rectangle it was wrapped in
    int mJustification = -1;
    int mAnchorX = 0; // the script's x and y
    int mAnchorY = 0;
};

// What comes into an Animator: removals of the widgets it watches, clicks anywhere while it
// listens for them, and the events of its buttons. Owned by its Animator.
class AnimatorDispatch : public RemovalListener, public ClickListener, public ButtonListener {
public:
    using ButtonListener::ButtonPress;

    explicit AnimatorDispatch(Animator* animator) : mAnimator(animator) {}

    void OnWidgetRemoved(int id) override;
    // A press anywhere, then its release counts as a click.
    void BeforeMouseDown(int clickCount) override;
    void AfterMouseDown(int clickCount) override;
    void ButtonPress(int id) override;
    void ButtonDepress(int id) override;
    void ButtonMouseEnter(int id) override;
    void ButtonMouseLeave(int id) override;

    Animator* mAnimator; // not owned
    bool mPressed = false;
};

// What a built-in word leaves the interpreter to do.
enum class WordResult {
    kNotTaken, // not this word's command: the later words are tried
    kNext,     // done: on to the next command (into this one's children first)
    kJumped,   // the word set the position itself: go on from there without stepping
    kWait,     // the script waits (or stops) on this command: Run answers true
    kEnded,    // Run answers false with the position where it is
};

class Animator {
public:
    // Wait states: 0 runs or is idle; these wait. Host classes use 12 and above and resume
    // those themselves.
    enum : int {
        kRunning = 0,
        kWaitTimer = 1,     // "pause", "persist" (timer 0: no time ends it)
        kWaitStill = 2,     // "wait": while any named object moves
        kWaitObject = 3,    // "wait-for" an object
        kWaitAnimation = 4, // "wait-for-animation"
        kWaitPlays = 5,     // "wait-for-animations"
        kWaitSound = 6,     // "wait-for" a sound
        kWaitVoice = 7,     // "wait-for" a voice
        kWaitClick = 8,     // "click"
        kWaitPress = 9,     // "press" on a button
        kWaitDepress = 10,  // "depress" on a button
        kWaitNotice = 11,   // "notice-menu"
        kFirstHostWaitState = 12,
    };

    // Commands one Run may execute itself before its script is taken for stuck in a loop
    // that never waits, and ended. The runs it starts at once ("play", "overlay") have
    // budgets of their own; together, a pass may execute kCascadeBudget commands, nested at
    // most kMaxNestedRuns deep, before every run still in it is ended.
    static constexpr int kCommandBudget = 10000;
    static constexpr int kCascadeBudget = 100000;
    static constexpr int kMaxNestedRuns = 64;
    static constexpr size_t kMaxListItems = 256;

    struct Position {
        const std::vector<ScriptCommand>* mCommands;
        int mPc;
    };
    struct LoopRecord {
        const std::vector<ScriptCommand>* mCommands;
        int mIndex;     // of the "loop" command
        int mRemaining; // passes left; 0 repeats until "break"
        int mDepth;     // call-stack size when the loop was entered
    };

    // How "notice-menu" shows its menu; the menu classes install these. Without them the word
    // shows nothing and the script goes on.
    struct NoticeMenuHooks {
        // Shows the notice for the localization key; the watcher hears when it is removed.
        Widget* (*mShow)(const std::string& textKey, RemovalListener* watcher) = nullptr;
        // Switches the pause owner's modal state; the state before.
        bool (*mSetEnabledModal)(WidgetContainer* pauseOwner, bool enabled) = nullptr;
    };
    static void SetNoticeMenuHooks(const NoticeMenuHooks& hooks);
    static const NoticeMenuHooks& GetNoticeMenuHooks();

    explicit Animator(WidgetContainer* layer);
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;
    // Leaves the listener; the widgets it registered are not deleted here.
    virtual ~Animator();

    // Starts the script from its beginning (variables stay); runs it now when the owner is in
    // a widget tree, else when it joins one. What Run answered, or false.
    virtual bool RunScript(Script* script);
    virtual bool RunScriptNamed(const std::string& name);
    // Queues the script after everything on the call stack; a finished Animator starts it now.
    virtual void CallScript(Script* script);
    virtual void CallScriptNamed(const std::string& name);
    // A persisting or finished Animator is first sent to its end.
    virtual void RestartAndCall(Script* script);
    virtual void RestartAndCallNamed(const std::string& name);
    virtual bool RestartIfRunning(const std::string& name);
    // Removes the script's objects and starts the script again.
    virtual void Restart();
    virtual void RemoveScriptObjects(bool clearVariables);
    // JumpToEnd, then OnScriptFinished.
    virtual void Finish();
    virtual void JumpToEnd();
    // The host's look at every command: 1 stops the script on it, 2 takes it, anything else
    // leaves it to the built-in words.
    virtual int HandleScriptCommand(const ScriptCommand& command);
    // Once per end of a script.
    virtual void OnScriptFinished() {}
    virtual void OnEmptyScript() {}
    virtual bool AnyObjectAnimating();
    // Supplied by the owner widget.
    virtual bool HasManager() = 0;
    virtual WidgetContainer* GetParent() = 0;
    virtual int GetOwnerId() = 0;
    virtual void SetListenClicks(bool on) = 0;
    virtual WidgetContainer* GetPauseOwner() = 0;
    virtual void OnButtonAdded(AnimatorEvent& record) { (void)record; }
    virtual void OnAnimatorEvent(AnimatorEvent& record);
    // Hands the action up to the nearest ancestor that hosts an Animator; hosts override it.
    virtual void HandleButtonAction(const std::string& action, const std::string& parameter, int object);

    // Runs until a command waits (true) or the script ends (false). With resume, the command
    // at the position is stepped past first (into its children, if it has any).
    bool Run(bool resume);
    // Once per smooth update of the owner, with the update steps that passed.
    void UpdateScript(float steps);
    // At the end of the commands with nothing to return to.
    bool IsFinished() const;

    // The current command's attributes. Substituted: an attribute whose whole text names a
    // variable reads as the variable's value.
    const ScriptCommand* CurrentCommand() const;
    bool HasAttribute(const std::string& name) const;
    const std::string& GetRawAttribute(const std::string& name) const;
    std::string GetAttribute(const std::string& name) const;
    std::string GetAttributeOr(const std::string& name, const std::string& defaultValue) const;
    // Decimal: an optional sign and the leading digits; 0 without any.
    int GetAttributeInt(const std::string& name) const;
    int AttributeToInt(const std::string& name) const { return GetAttributeInt(name); }
    int GetAttributeIntOr(const std::string& name, int defaultValue) const;
    // A decimal number, with an optional fraction and exponent; 0 for anything else.
    float GetAttributeFloat(const std::string& name) const;
    float GetAttributeFloatOr(const std::string& name, float defaultValue) const;
    // False when absent or empty, else the truth of the raw text (IsTrueValue).
    bool GetAttributeBool(const std::string& name) const;
    bool GetAttributeBoolOr(const std::string& name, bool defaultValue) const;
    Image* GetImageAttribute(const std::string& name) const;
    // The asset's id; 0 for a name the tables do not hold.
    int GetSoundAttribute(const std::string& name) const;
    int GetVoiceAttribute(const std::string& name) const;
    int GetMusicAttribute(const std::string& name) const;
    Font* GetFontAttribute(const std::string& name) const;
    // The registered widget of that name; null for an empty or unknown one.
    Widget* GetObjectAttribute(const std::string& name) const;
    // The raw text split at commas, each item stripped of spaces; an empty item counts except
    // after the last comma. Unless literal, items that name variables read as their values.
    // A list is cut after kMaxListItems items: no word has a use for more, and each item costs.
    std::vector<std::string> GetAttributeList(const std::string& name, bool literal) const;
    // The curve the name gives, with its parameters from the current command; null for a
    // name that is not a curve.
    std::unique_ptr<EasingCurve> ParseEasingCurve(const std::string& name) const;

    // Variables hold text; numbers are stored as "%d" or "%f".
    void SetVariable(const std::string& name, const std::string& text);
    void SetVariableInt(const std::string& name, int value);
    void SetVariableFloat(const std::string& name, float value);
    void SetVariableDouble(const std::string& name, double value);

    // Registers the widget under the name (an older widget of that name stays where it is,
    // unreachable by name), watches its removal and adds it to the current layer.
    void AddObject(const std::string& name, Widget* widget);

    // Takes another script's object table in place of its own ("play" on the same layer). The
    // entries taken are checked at every run and update: one whose widget has been deleted is
    // dropped, so the copy never reaches it.
    void BorrowObjects(const std::map<std::string, Widget*>& objects);
    void DropDeadBorrowedObjects();
    // A layer that leaves the tree (or is deleted) gives way to the script's own widget, in the
    // layer stack too, so nothing is ever added to a widget that is gone.
    void ForgetLayer(const WidgetContainer* gone);
    // The registered object or button of that id, or null.
    Widget* FindWatched(int id) const;

    // The words on plain widgets: buttons, objects no other word takes, the current layer.
    void RunObjectCommand(Widget* target);
    // Lets go of the looping sounds this script started.
    void StopSoundLoops();

    // Events, through the dispatch.
    void OnObjectRemoved(int id);
    void OnClick();
    void OnButtonEnter(int id);
    void OnButtonLeave(int id);
    void OnButtonPress(int id);
    void OnButtonDepress(int id);

    // The button that "button" names in the button table, when it still has its widget.
    ButtonWidget* FindButtonAttribute() const;

    // The script words change the position with these. Moves past the current command, so
    // its children do not run (the word then answers WordResult::kJumped).
    void SkipChildren() { ++mPc; }

    AnimationListener* mListener = nullptr;    // not owned; in step with its attached set
    WidgetContainer* mLayer;                   // not owned; where new widgets of the script go
    std::vector<WidgetContainer*> mLayerStack; // not owned
    std::map<std::string, Widget*> mObjects;   // not owned
    // Entries of mObjects taken from another script, with the ids their widgets had then.
    std::map<std::string, std::pair<Widget*, int>> mBorrowedObjects;
    std::map<int, std::pair<Widget*, std::string>> mObjectsById;
    std::map<std::string, AnimatorEvent> mButtonsByName;
    std::vector<AnimatorText> mTexts; // those drawn; an entry goes with the script's own object
    std::map<int, AnimatorEvent> mButtonsById;
    std::vector<LoopRecord> mLoopStack; // innermost last
    float mWaitTimer = 0.0f;            // in update steps
    int mLastButtonId = -1;
    int mWaitState = kRunning;
    Script* mScript = nullptr;
    const std::vector<ScriptCommand>* mCommands = nullptr;
    int mPc = 0;
    std::vector<Position> mCallStack;     // the top last
    std::map<int, Widget*> mRunningPlays; // not owned; played animations not done yet
    std::map<int, int> mSoundLoops;       // sound id -> starts not stopped
    AnimatorDispatch mDispatch{this};
    Widget* mNoticeMenu = nullptr; // not owned
    bool mUnpauseOnNotice = false;
    bool mSavedModalState = false;
    Widget* mWaitedObject = nullptr;      // not owned; cleared when it goes
    Animator* mWaitedAnimation = nullptr; // not owned; cleared when its widget goes
    int mWaitedId = 0;
    int mWaitedSound = -1;
    bool mSkipNextStart = false; // the owner was removed and kept: its next start is skipped
    ScriptVariables mVariables;
    bool mListensToClicks = false;
    bool mRemoveWhenFinished = false; // the owner removes itself when the script ends

private:
    // The built-in words, family by family, in their fixed order of trial.
    WordResult RunBuiltInWord(const ScriptCommand& command);
    void OnButtonEvent(int id, bool release);
};

// The number forms of scripts. Integers: an optional sign and the leading decimal digits (0
// without any), beyond the int range its nearest end. Reals: an optional sign, digits with
// an optional fraction and an optional exponent (0 for a text that does not begin so), beyond
// the float range its largest value.
int ReadScriptInt(const std::string& text);
float ReadScriptFloat(const std::string& text);
// The same in double precision, beyond the double range its largest value.
double ReadScriptDouble(const std::string& text);

// The truth of a text: with a variable of that name, true unless its value is empty, is
// "false", or begins with '0' and reads as the number 0; without one, true only for "true"
// and "1".
bool IsTrueValue(const std::string& text, const ScriptVariables& variables);
void SetAnimatorVariable(Animator* animator, const std::string& name, const std::string& text);
