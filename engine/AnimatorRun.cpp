// The interpreter: how Run walks a script's command tree, and how the wait states resume.

#include "base/Utilities.h"
#include "engine/AnimationListener.h"
#include "engine/Animator.h"
#include "engine/Assets.h"
#include "engine/DebugLog.h"
#include "engine/DynamicWidget.h"
#include "engine/ScriptWords.h"
#include "framework/ButtonWidget.h"
#include "framework/KivoAppBase.h"
#include "framework/Widget.h"
#include "sound/MusicInterface.h"
#include "sound/SoundManager.h"

#include <string>

namespace {

// A script that plays or overlays another starts it at once, inside its own run; one that
// starts itself so would nest without end, and one that starts itself twice would branch
// out to two to the depth's power runs. The runs nested in one outermost run are one pass.
thread_local int gNestedRuns = 0;
thread_local int gPassCommands = 0;     // executed by every run of the pass
thread_local bool gPassEnded = false;   // the pass ran out of commands: its runs end
thread_local bool gPassTooDeep = false; // a run of the pass was started too deep
thread_local std::string gPassScript;   // the outermost run's script, for the log

class NestedRun {
public:
    NestedRun() { ++gNestedRuns; }
    ~NestedRun() { --gNestedRuns; }
    NestedRun(const NestedRun&) = delete;
    NestedRun& operator=(const NestedRun&) = delete;
};

const char* ScriptName(const Script* script) {
    return script != nullptr ? script->mName.c_str() : "";
}

int CountOf(const std::vector<ScriptCommand>* commands) {
    return commands != nullptr ? static_cast<int>(commands->size()) : 0;
}

bool IsSoundPlaying(int id) {
    SoundManager* manager = gKivoApp != nullptr ? gKivoApp->mSoundManager : nullptr;
    return manager != nullptr && manager->FindPlayingInstance(id) != nullptr;
}

bool IsVoicePlaying(int id) {
    MusicInterface* voices = Assets::GetVoiceInterface();
    return voices != nullptr && voices->IsPlaying(id);
}

// The family's handler for the command, when it has one and takes the command.
bool TryFamily(const ScriptWordTable& family, Animator& animator, const ScriptCommand& command,
               Widget* subject, WordResult* result) {
    const WordHandler handler = family.Find(command.mWord);
    if (handler == nullptr) return false;
    *result = handler(animator, command, subject);
    return *result != WordResult::kNotTaken;
}

} // namespace

bool Animator::Run(bool resume) {
    if (gNestedRuns >= kMaxNestedRuns) {
        // Once a pass: a script that starts itself twice meets the depth again and again.
        if (!gPassTooDeep)
            DebugLogLine(FormatString("Script \"%s\" was started inside %d running scripts and was ended",
                                      ScriptName(mScript), kMaxNestedRuns));
        gPassTooDeep = true;
        Finish();
        return false;
    }
    if (gNestedRuns == 0) {
        gPassCommands = 0;
        gPassEnded = false;
        gPassTooDeep = false;
        gPassScript = ScriptName(mScript);
    }
    const NestedRun nested;
    DropDeadBorrowedObjects();
    mWaitState = kRunning;
    // Only this run's own commands: those of the runs it starts count against their own.
    int budget = kCommandBudget;
    for (;;) {
        // Step past the current command, into its children when it has some.
        if (resume && mPc >= 0 && mPc < CountOf(mCommands)) {
            const ScriptCommand& current = (*mCommands)[static_cast<size_t>(mPc)];
            if (!current.mChildren.empty()) {
                mCallStack.push_back(Position{mCommands, mPc + 1});
                mCommands = &current.mChildren;
                mPc = 0;
            } else {
                ++mPc;
            }
        }

        // Return from finished command lists; a loop whose body ended runs it again.
        bool repeat = false;
        while (!mCallStack.empty() && mPc >= CountOf(mCommands)) {
            mCommands = mCallStack.back().mCommands;
            mPc = mCallStack.back().mPc;
            mCallStack.pop_back();
            if (mLoopStack.empty() || mLoopStack.back().mDepth != static_cast<int>(mCallStack.size()))
                continue;
            LoopRecord& loop = mLoopStack.back();
            if (loop.mRemaining == 1) {
                mLoopStack.pop_back();
                continue;
            }
            if (loop.mRemaining >= 2) --loop.mRemaining;
            mCommands = loop.mCommands;
            mPc = loop.mIndex;
            repeat = true;
            break;
        }
        if (repeat) {
            resume = true;
            continue;
        }

        if (IsFinished()) {
            mWaitState = kRunning;
            OnScriptFinished();
            return false;
        }
        resume = true;

        if (--budget < 0) {
            DebugLogLine(FormatString("Script \"%s\" ran %d commands without waiting and was ended",
                                      ScriptName(mScript), kCommandBudget));
            Finish();
            return false;
        }
        if (!gPassEnded && ++gPassCommands > kCascadeBudget) {
            // Logged once: every run still in the pass ends at its next command.
            gPassEnded = true;
            DebugLogLine(FormatString("The scripts started by \"%s\" ran %d commands in one pass without "
                                      "waiting and were ended, \"%s\" the first",
                                      gPassScript.c_str(), kCascadeBudget, ScriptName(mScript)));
        }
        if (gPassEnded) {
            Finish();
            return false;
        }

        const ScriptCommand& command = (*mCommands)[static_cast<size_t>(mPc)];
        // A condition skips the command itself; its children still run.
        if (!command.mIfText.empty() && !IsTrueValue(command.mIfText, mVariables)) continue;
        if (!command.mUnlessText.empty() && IsTrueValue(command.mUnlessText, mVariables)) continue;

        const int hook = HandleScriptCommand(command);
        if (hook == 1) return true;
        if (hook == 2) continue;

        switch (RunBuiltInWord(command)) {
        case WordResult::kWait:
            return true;
        case WordResult::kEnded:
            return false;
        case WordResult::kJumped:
            resume = false;
            break;
        case WordResult::kNotTaken:
        case WordResult::kNext:
            break;
        }
    }
}

WordResult Animator::RunBuiltInWord(const ScriptCommand& command) {
    WordResult result = WordResult::kNotTaken;
    if (TryFamily(kFlowWords, *this, command, nullptr, &result)) return result;
    if (TryFamily(kAddWords, *this, command, nullptr, &result)) return result;
    if (TryFamily(kCallWords, *this, command, nullptr, &result)) return result;

    if (Widget* object = GetObjectAttribute("id")) {
        for (const ScriptWordTable* family :
             {&kPropertyWords, &kMotionWords, &kStructureWords, &kObjectFlowWords})
            if (TryFamily(*family, *this, command, object, &result)) return result;
        RunObjectCommand(object);
        return WordResult::kNext;
    }

    if (ButtonWidget* button = FindButtonAttribute()) {
        if (TryFamily(kButtonWords, *this, command, button, &result)) return result;
        RunObjectCommand(button);
        return WordResult::kNext;
    }

    if (TryFamily(kMeasureWords, *this, command, nullptr, &result)) return result;
    if (TryFamily(kLayerWords, *this, command, nullptr, &result)) return result;

    if (GetObjectAttribute("id1") != nullptr && GetObjectAttribute("id2") != nullptr) {
        TryFamily(kStackingWords, *this, command, nullptr, &result);
        return WordResult::kNext;
    }

    if (TryFamily(kBlockWords, *this, command, nullptr, &result)) return result;
    if (TryFamily(kSoundWords, *this, command, nullptr, &result)) return result;

    if (!HasAttribute("name")) {
        if (mListener != nullptr && TryFamily(kSignalWords, *this, command, nullptr, &result)) return result;
        if (!HasAttribute("id") && !HasAttribute("button")) RunObjectCommand(dynamic_cast<Widget*>(mLayer));
        return WordResult::kNext;
    }
    TryFamily(kValueWords, *this, command, nullptr, &result);
    return WordResult::kNext;
}

ButtonWidget* Animator::FindButtonAttribute() const {
    if (!HasAttribute("button")) return nullptr;
    const auto found = mButtonsByName.find(GetAttribute("button"));
    return found != mButtonsByName.end() ? found->second.mButton : nullptr;
}

void Animator::RunObjectCommand(Widget* target) {
    const ScriptCommand* command = CurrentCommand();
    if (target == nullptr || command == nullptr) return;
    if (const WordHandler handler = kWidgetWords.Find(command->mWord)) handler(*this, *command, target);
}

void Animator::UpdateScript(float steps) {
    DropDeadBorrowedObjects();
    switch (mWaitState) {
    case kWaitTimer:
    case kWaitPress:
    case kWaitDepress:
        if (mWaitTimer > 0.0f) {
            mWaitTimer -= steps;
            if (mWaitTimer <= 0.0f) Run(true);
        }
        break;
    case kWaitStill:
        if (!AnyObjectAnimating()) Run(true);
        break;
    case kWaitObject: {
        const auto* object = dynamic_cast<DynamicWidget*>(mWaitedObject);
        if (object == nullptr || !object->IsMoving()) Run(true);
        break;
    }
    case kWaitAnimation:
        if (mWaitedAnimation == nullptr || mWaitedAnimation->IsFinished()) Run(true);
        break;
    case kWaitPlays:
        if (mRunningPlays.empty()) Run(true);
        break;
    case kWaitSound:
    case kWaitVoice: {
        const bool playing =
            mWaitState == kWaitSound ? IsSoundPlaying(mWaitedSound) : IsVoicePlaying(mWaitedSound);
        if (playing) break;
        if (HasAttribute("clicked")) SetVariableInt(GetRawAttribute("clicked"), 0);
        SetListenClicks(false);
        Run(true);
        break;
    }
    case kWaitClick:
        if (mWaitTimer > 0.0f) {
            mWaitTimer -= steps;
            if (mWaitTimer <= 0.0f) {
                if (HasAttribute("clicked")) SetVariableInt(GetRawAttribute("clicked"), 0);
                SetListenClicks(false);
                Run(true);
            }
        }
        break;
    default:
        break;
    }
}
