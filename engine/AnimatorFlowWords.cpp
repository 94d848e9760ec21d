// The words that control the course of a script: waits and ends, calls and bulk variables,
// the words on a named object's motion and script, layers and stacking, blocks and loops.

#include "engine/AnimationListener.h"
#include "engine/AnimationWidget.h"
#include "engine/DynamicWidget.h"
#include "engine/ScriptWords.h"
#include "framework/Widget.h"

namespace {

using R = WordResult;

// Sets the state and gives the matching result together, so a handler cannot ask for a wait
// without saying what it waits for.
R WaitIn(Animator& a, int state) {
    a.mWaitState = state;
    return R::kWait;
}

// A null exception passes every attribute on. The values are read through the animator, not taken
// from the raw text of the command.
void DefineAll(Animator& a, const ScriptCommand& command, const char* except) {
    for (const auto& [name, text] : command.mAttributes)
        if (except == nullptr || name != except) a.SetVariable(name, a.GetAttribute(name));
}

// Waits and ends ------------------------------------------------------------------------

R Wait(Animator& a, const ScriptCommand&, Widget*) {
    // With nothing moving there is no wait at all, and the script goes on at once.
    return a.AnyObjectAnimating() ? WaitIn(a, Animator::kWaitStill) : R::kNext;
}

R WaitForAnimations(Animator& a, const ScriptCommand&, Widget*) {
    return WaitIn(a, Animator::kWaitPlays);
}

R Pause(Animator& a, const ScriptCommand&, Widget*) {
    // A time of zero or less does not wait. The timer wait is thus entered from here with a
    // positive time alone.
    a.mWaitTimer = a.GetAttributeFloat("time");
    return a.mWaitTimer > 0.0f ? WaitIn(a, Animator::kWaitTimer) : R::kNext;
}

R Persist(Animator& a, const ScriptCommand&, Widget*) {
    // This uses the timer state with a timer of zero, a pair that Pause does not produce. The
    // listener is told, so that the owner knows the script is staying.
    a.mWaitTimer = 0.0f;
    a.mWaitState = Animator::kWaitTimer;
    if (a.mListener != nullptr) a.mListener->OnAnimationPersist(a.GetOwnerId());
    return R::kWait;
}

R Click(Animator& a, const ScriptCommand&, Widget*) {
    a.mWaitTimer = a.GetAttributeFloat("time");
    // Clicks must be listened for before the wait begins, since a click is what this state waits
    // for.
    a.SetListenClicks(true);
    return WaitIn(a, Animator::kWaitClick);
}

R NoticeMenu(Animator& a, const ScriptCommand&, Widget*) {
    const Animator::NoticeMenuHooks& hooks = Animator::GetNoticeMenuHooks();
    // Without a way to show the menu, or when none comes back, the script goes on rather than wait
    // for an answer that cannot arrive.
    if (hooks.mShow == nullptr) return R::kNext;
    // One menu is kept at a time, so an earlier one is removed before its pointer is overwritten.
    if (a.mNoticeMenu != nullptr) a.mNoticeMenu->Remove();
    a.mNoticeMenu = hooks.mShow(a.GetAttribute("text"), &a.mDispatch);
    if (a.mNoticeMenu == nullptr) return R::kNext;
    // The host starts another script when it wants one; this one stays here.
    if (a.GetAttributeBool("continue")) return R::kEnded;
    a.mUnpauseOnNotice = a.GetAttributeBoolOr("unpause", true);
    // The earlier modal state is saved here as it is switched off; this happens just when the
    // notice is meant to unpause.
    if (a.mUnpauseOnNotice && hooks.mSetEnabledModal != nullptr)
        a.mSavedModalState = hooks.mSetEnabledModal(a.GetPauseOwner(), false);
    return WaitIn(a, Animator::kWaitNotice);
}

R Stop(Animator& a, const ScriptCommand&, Widget*) {
    // With an id the word is about a named object, not this script, so it is declined here.
    if (a.HasAttribute("id")) return R::kNotTaken;
    a.Finish();
    // The script has just finished, so this must not be kNext, which would go on to the command
    // after it.
    return R::kWait;
}

// Calls and bulk variables ------------------------------------------------------------------

R Call(Animator& a, const ScriptCommand& command, Widget*) {
    // The variables first: the name may be one of them, as the asset walk reads it.
    DefineAll(a, command, "animation");
    Script& script = GetScript(a.GetAttribute("animation"));
    // The position saved is the one after the call, so that a return does not call again: a call
    // at 4 comes back to 5.
    a.mCallStack.push_back(Animator::Position{a.mCommands, a.mPc + 1});
    a.mCommands = &script.mCommands;
    a.mPc = 0;
    // The position is already set to the start of the called script, and kJumped leaves it there.
    return R::kJumped;
}

R LoadAfter(Animator& a, const ScriptCommand&, Widget*) {
    // Unlike "call", this passes no variables and goes on with the next command of the present
    // list.
    a.CallScriptNamed(a.GetAttribute("animation"));
    return R::kNext;
}

R Define(Animator& a, const ScriptCommand& command, Widget*) {
    DefineAll(a, command, nullptr);
    return R::kNext;
}

// On a named object --------------------------------------------------------------------------

R DefineIn(Animator& a, const ScriptCommand& command, Widget* object) {
    // An object that is missing or is not an AnimationWidget is passed over quietly. The values
    // are read by this script and set in the other one.
    if (auto* target = dynamic_cast<AnimationWidget*>(object)) {
        for (const auto& [name, text] : command.mAttributes)
            if (name != "id") target->SetVariable(name, a.GetAttribute(name));
    }
    return R::kNext;
}

R WhenDone(Animator& a, const ScriptCommand&, Widget* object) {
    auto* widget = dynamic_cast<DynamicWidget*>(object);
    if (widget == nullptr) return R::kNext;
    // Each setting is touched only if the command names it, so "remove" set to false takes back an
    // earlier request while leaving it out changes nothing.
    if (a.HasAttribute("remove")) widget->RemoveWhenDone(a.GetAttributeBool("remove"));
    if (a.HasAttribute("hide")) widget->HideWhenDone(a.GetAttributeBool("hide"));
    if (a.HasAttribute("stop-crossfading"))
        widget->ClearDrawFlagWhenDone(a.GetAttributeBool("stop-crossfading"));
    if (a.HasAttribute("stop-recursion")) widget->ResetWhenDone(a.GetAttributeBool("stop-recursion"));
    return R::kNext;
}

R WaitFor(Animator& a, const ScriptCommand&, Widget* object) {
    const auto* widget = dynamic_cast<DynamicWidget*>(object);
    // An object at rest, or one that is not a DynamicWidget, gives nothing to wait for.
    if (widget == nullptr || !widget->IsMoving()) return R::kNext;
    a.mWaitedObject = object;
    a.mWaitedId = object->mId;
    return WaitIn(a, Animator::kWaitObject);
}

R WaitForAnimation(Animator& a, const ScriptCommand&, Widget* object) {
    a.mWaitedAnimation = dynamic_cast<Animator*>(object);
    // A script that has already finished must not be waited for. Past this test the cast has
    // succeeded, so object is not null when its id is read.
    if (a.mWaitedAnimation == nullptr || a.mWaitedAnimation->IsFinished()) return R::kNext;
    a.mWaitedId = object->mId;
    return WaitIn(a, Animator::kWaitAnimation);
}

// Layers and stacking -----------------------------------------------------------------------

R PushLayer(Animator& a, const ScriptCommand&, Widget*) {
    a.mLayerStack.push_back(a.mLayer);
    return R::kNext;
}

R PopLayer(Animator& a, const ScriptCommand&, Widget*) {
    // A pop without a matching push leaves the current layer as it is.
    if (!a.mLayerStack.empty()) {
        a.mLayer = a.mLayerStack.back();
        a.mLayerStack.pop_back();
    }
    return R::kNext;
}

R PutInFront(Animator& a, const ScriptCommand&, Widget*) {
    // The ids go in the opposite order from "put-behind" below: id2 comes first here and id1
    // there.
    if (a.mLayer != nullptr) a.mLayer->PutInFront(a.GetObjectAttribute("id2"), a.GetObjectAttribute("id1"));
    return R::kNext;
}

R PutBehind(Animator& a, const ScriptCommand&, Widget*) {
    if (a.mLayer != nullptr) a.mLayer->PutBehind(a.GetObjectAttribute("id1"), a.GetObjectAttribute("id2"));
    return R::kNext;
}

// Blocks and loops ----------------------------------------------------------------------------

R Loop(Animator& a, const ScriptCommand& command, Widget*) {
    // A count of 0 skips the body. A missing or negative count is stored as 0 in the record, which
    // there means no set number of passes, while 3 is stored as 3.
    const bool counted = a.HasAttribute("count");
    const int count = a.GetAttributeInt("count");
    if (counted && count == 0) {
        a.SkipChildren();
        return R::kJumped;
    }
    // A loop without a body has nothing to repeat, and nothing would ever end its record.
    if (command.mChildren.empty()) return R::kNext;
    // The depth of the call stack is kept so that EndPass can tell the loop's own body from
    // whatever the body has called.
    a.mLoopStack.push_back(Animator::LoopRecord{a.mCommands, a.mPc, counted && count > 0 ? count : 0,
                                                static_cast<int>(a.mCallStack.size())});
    return R::kNext;
}

// Ends the innermost loop's current pass, leaving whatever it called; "break" also makes it
// the last pass.
R EndPass(Animator& a, bool lastPass) {
    if (a.mLoopStack.empty()) return R::kNext;
    Animator::LoopRecord& loop = a.mLoopStack.back();
    // The body itself takes one level above the loop's depth, hence the 1. For a loop at depth 2
    // whose body at 3 has called something at 4, one entry is popped, which brings back the body's
    // own list.
    while (static_cast<int>(a.mCallStack.size()) > loop.mDepth + 1) {
        a.mCommands = a.mCallStack.back().mCommands;
        a.mPc = a.mCallStack.back().mPc;
        a.mCallStack.pop_back();
    }
    // The position is put at the end of the body, as if its last command had run, so the usual end
    // of a pass takes over from there.
    a.mPc = a.mCommands != nullptr ? static_cast<int>(a.mCommands->size()) : 0;
    // One pass remaining means that the pass now ending is the last, whatever the count was.
    if (lastPass) loop.mRemaining = 1;
    return R::kJumped;
}

R Break(Animator& a, const ScriptCommand&, Widget*) {
    return EndPass(a, true);
}

R Continue(Animator& a, const ScriptCommand&, Widget*) {
    return EndPass(a, false);
}

R If(Animator& a, const ScriptCommand&, Widget*) {
    // A true condition goes on into the children; a false one skips them, and kJumped keeps the
    // position SkipChildren has set.
    if (a.GetAttributeBool("cond")) return R::kNext;
    a.SkipChildren();
    return R::kJumped;
}

R Unless(Animator& a, const ScriptCommand&, Widget*) {
    if (!a.GetAttributeBool("cond")) return R::kNext;
    a.SkipChildren();
    return R::kJumped;
}

} // namespace

const ScriptWordTable kFlowWords = {
    {"wait", Wait},   {"wait-for-animations", WaitForAnimations},
    {"pause", Pause}, {"persist", Persist},
    {"click", Click}, {"notice-menu", NoticeMenu},
    {"stop", Stop},
};

const ScriptWordTable kCallWords = {
    {"call", Call},
    {"load-after", LoadAfter},
    {"define", Define},
};

// These handlers work on the object passed as their third argument, and each copes with one that
// is missing or of another type.
const ScriptWordTable kObjectFlowWords = {
    {"define-in", DefineIn},
    {"when-done", WhenDone},
    {"wait-for", WaitFor},
    {"wait-for-animation", WaitForAnimation},
};

const ScriptWordTable kLayerWords = {
    {"push-layer", PushLayer},
    {"pop-layer", PopLayer},
};

const ScriptWordTable kStackingWords = {
    {"put-in-front", PutInFront},
    {"put-behind", PutBehind},
};

const ScriptWordTable kBlockWords = {
    {"loop", Loop}, {"break", Break}, {"continue", Continue}, {"if", If}, {"unless", Unless},
};
