// The words that make sound (effects, voices, looping sounds, music), that talk to the host
// (signal) and that work on the buttons a script added (press, depress, move, attach, analyze).

#include "engine/AnimationListener.h"
#include "engine/Assets.h"
#include "engine/ScriptServices.h"
#include "engine/ScriptWords.h"
#include "framework/ButtonWidget.h"
#include "framework/KivoAppBase.h"
#include "graphics/Image.h"
#include "sound/MusicInterface.h"
#include "sound/SoundManager.h"

namespace {

using R = WordResult;

// PlayMusic fades out the songs before a new one with this value, whatever the script asked for,
// and FadeSpeed returns it when a command has no "fade" attribute.
constexpr double kDefaultFade = 0.004;
constexpr int kDefaultFallback = 500;

// Null while there is no app object, so the callers test the result before they use it. Music
// works the same way.
SoundManager* Sounds() {
    return gKivoApp != nullptr ? gKivoApp->mSoundManager : nullptr;
}

MusicInterface* Music() {
    return gKivoApp != nullptr ? gKivoApp->mMusicInterface : nullptr;
}

// Stores what the script waits for and gives the result that holds it. Whatever the state depends
// on, mWaitTimer or mWaitedSound, has to be set by the caller beforehand.
R WaitIn(Animator& a, int state) {
    a.mWaitState = state;
    return R::kWait;
}

// Effects and voices ------------------------------------------------------------------------------

R Sound(Animator& a, const ScriptCommand&, Widget*) {
    const int id = a.GetSoundAttribute("name");
    ScriptServices* services = GetScriptServices();
    // 0 names no sound, a negative id one that failed to load.
    if (id > 0 && services != nullptr) services->PlaySoundById(id, a.GetAttributeInt("delay"));
    return R::kNext;
}

R StopSound(Animator& a, const ScriptCommand&, Widget*) {
    const int id = a.GetSoundAttribute("name");
    // Stopping goes straight to the sound manager, while playing goes through the script services,
    // so either one can be absent without affecting the other word.
    if (SoundManager* sounds = Sounds(); sounds != nullptr && id > 0) sounds->StopSound(id);
    return R::kNext;
}

R StopSounds(Animator&, const ScriptCommand&, Widget*) {
    if (SoundManager* sounds = Sounds()) sounds->StopAllSounds();
    return R::kNext;
}

R Voice(Animator& a, const ScriptCommand&, Widget*) {
    const int id = a.GetVoiceAttribute("name");
    ScriptServices* services = GetScriptServices();
    if (id > 0 && services != nullptr) services->PlayVoice(id);
    return R::kNext;
}

R StopVoice(Animator& a, const ScriptCommand&, Widget*) {
    const int id = a.GetVoiceAttribute("name");
    // Voices are stopped through the interface that Assets hands out, not through Music(), so this
    // word and "stop-music" each ask for their own interface.
    if (MusicInterface* voices = Assets::GetVoiceInterface(); voices != nullptr && id > 0)
        voices->StopMusic(id);
    return R::kNext;
}

R StopVoices(Animator&, const ScriptCommand&, Widget*) {
    if (MusicInterface* voices = Assets::GetVoiceInterface()) voices->StopAllMusic();
    return R::kNext;
}

R StartSoundLoop(Animator& a, const ScriptCommand&, Widget*) {
    const int id = a.GetSoundAttribute("name");
    ScriptServices* services = GetScriptServices();
    // Leaving here, before the count changes, keeps mSoundLoops to the starts that were really
    // passed on to the services.
    if (id <= 0 || services == nullptr) return R::kNext;
    services->StartSoundLoop(id);
    // A first start creates the entry at 0 and raises it to 1; a second start of the same sound
    // makes it 2. StopSoundLoop counts it down again.
    ++a.mSoundLoops[id];
    return R::kNext;
}

R StopSoundLoop(Animator& a, const ScriptCommand&, Widget*) {
    const int id = a.GetSoundAttribute("name");
    ScriptServices* services = GetScriptServices();
    if (id <= 0 || services == nullptr) return R::kNext;
    services->StopSoundLoop(id);
    // The lookup uses find so that stopping a loop this animator never started adds no entry,
    // though the services still get the stop. After two starts the first stop leaves a count of 1,
    // and the second brings it to 0 and erases the entry.
    const auto count = a.mSoundLoops.find(id);
    if (count != a.mSoundLoops.end() && --count->second < 1) a.mSoundLoops.erase(count);
    return R::kNext;
}

// "wait-for" a sound or a voice; the form with an object is a flow word.
R WaitFor(Animator& a, const ScriptCommand&, Widget*) {
    int state = 0;
    if (a.HasAttribute("sound")) {
        a.mWaitedSound = a.GetSoundAttribute("sound");
        state = Animator::kWaitSound;
    } else if (a.HasAttribute("voice")) {
        a.mWaitedSound = a.GetVoiceAttribute("voice");
        state = Animator::kWaitVoice;
    } else {
        // With neither attribute the word is not handled here, and nothing in the animator has
        // been changed yet.
        return R::kNotTaken;
    }
    const bool click = a.GetAttributeBool("click");
    // An id of 0 passes this test and waits on the sound or voice state, unlike in the play words,
    // which skip 0. Only a negative id takes the timed path below.
    if (a.mWaitedSound >= 0) {
        if (click) a.SetListenClicks(true);
        return WaitIn(a, state);
    }
    // The asset failed to load: a while instead, as long as it would have lasted.
    a.mWaitTimer = static_cast<float>(a.GetAttributeIntOr("fallback", kDefaultFallback));
    // A "fallback" of 0 or less means no wait at all, so the script goes on at once; without the
    // attribute the timer starts at 500.
    if (!(a.mWaitTimer > 0.0f)) return R::kNext;
    if (!click) return WaitIn(a, Animator::kWaitTimer);
    // The timer is already set, so the click state is entered with the same fallback time that the
    // plain timer state would have had.
    a.SetListenClicks(true);
    return WaitIn(a, Animator::kWaitClick);
}

// Music -------------------------------------------------------------------------------------------

double FadeSpeed(const Animator& a) {
    // Without the attribute the result is 0.004. A "fade" of 0.01 is used as given, while 0 or a
    // negative number becomes 1.0, so the music interface is never handed a speed that is not
    // above zero.
    const double fade =
        a.HasAttribute("fade") ? static_cast<double>(a.GetAttributeFloat("fade")) : kDefaultFade;
    return fade > 0.0 ? fade : 1.0;
}

R PlayMusic(Animator& a, const ScriptCommand&, Widget*) {
    MusicInterface* music = Music();
    if (music == nullptr) return R::kNext;
    // The other songs must be faded out before the new one starts, or this call would catch the
    // new one too. The script's own "fade" shapes only the song coming in.
    if (a.GetAttributeBoolOr("sole", true)) music->FadeOutAll(true, kDefaultFade);
    // The last argument is the opposite of "loop": a command without that attribute passes false.
    music->FadeIn(a.GetMusicAttribute("name"), -1, FadeSpeed(a), !a.GetAttributeBoolOr("loop", true));
    return R::kNext;
}

R StopMusic(Animator& a, const ScriptCommand&, Widget*) {
    MusicInterface* music = Music();
    if (music == nullptr) return R::kNext;
    // A name limits the stop to one song; without it all songs fade out, in both cases at the
    // speed the script chose.
    if (a.HasAttribute("name"))
        music->FadeOut(a.GetMusicAttribute("name"), true, FadeSpeed(a));
    else
        music->FadeOutAll(true, FadeSpeed(a));
    return R::kNext;
}

R PauseMusic(Animator&, const ScriptCommand&, Widget*) {
    if (ScriptServices* services = GetScriptServices()) services->PauseMusic();
    return R::kNext;
}

R ResumeMusic(Animator&, const ScriptCommand&, Widget*) {
    if (ScriptServices* services = GetScriptServices()) services->ResumeMusic();
    return R::kNext;
}

// The host ----------------------------------------------------------------------------------------

R Signal(Animator& a, const ScriptCommand&, Widget*) {
    AnimationListener* listener = a.mListener;
    if (listener == nullptr) return R::kNotTaken;
    // Both attributes are read before the listener runs, so nothing of the animator is touched
    // after the call, whatever the listener does in it.
    const std::string message = a.GetAttribute("message");
    const bool stop = a.GetAttributeBool("stop");
    // The message "complete" is reserved: it arrives as OnAnimationDone and its text is not passed
    // on. Any other text, even an empty one, arrives as OnAnimationSignal.
    if (message == "complete")
        listener->OnAnimationDone(a.GetOwnerId());
    else
        listener->OnAnimationSignal(a.GetOwnerId(), message);
    return stop ? R::kWait : R::kNext;
}

// Buttons -----------------------------------------------------------------------------------------

R Press(Animator& a, const ScriptCommand&, Widget*) {
    // Only the timer and the state are set here; the button itself is not touched by this
    // function, nor by Depress.
    a.mWaitTimer = a.GetAttributeFloat("time");
    return WaitIn(a, Animator::kWaitPress);
}

R Depress(Animator& a, const ScriptCommand&, Widget*) {
    a.mWaitTimer = a.GetAttributeFloat("time");
    return WaitIn(a, Animator::kWaitDepress);
}

R MoveButton(Animator& a, const ScriptCommand&, Widget* button) {
    // A missing coordinate keeps the present one, and the alignment is then taken off that as
    // well. With x 200 and a width of 51, "right" gives 149 and "center" gives 175, since the half
    // is a whole number, 25. The "dx" and "dy" shifts are added last.
    float x = a.GetAttributeFloatOr("x", button->mX);
    float y = a.GetAttributeFloatOr("y", button->mY);
    const std::string align = a.GetAttribute("align");
    if (align == "right")
        x -= static_cast<float>(button->mWidth);
    else if (align == "center")
        x -= static_cast<float>(button->mWidth / 2);
    const std::string valign = a.GetAttribute("valign");
    if (valign == "bottom")
        y -= static_cast<float>(button->mHeight);
    else if (valign == "center")
        y -= static_cast<float>(button->mHeight / 2);
    button->Move(x + static_cast<float>(a.GetAttributeInt("dx")),
                 y + static_cast<float>(a.GetAttributeInt("dy")));
    return R::kNext;
}

R AttachButton(Animator& a, const ScriptCommand&, Widget* widget) {
    auto* button = static_cast<ButtonWidget*>(widget);
    WidgetContainer* target = nullptr;
    if (a.HasAttribute("to")) {
        target = a.GetObjectAttribute("to");
    } else if (a.HasAttribute("to-button")) {
        const auto found = a.mButtonsByName.find(a.GetAttribute("to-button"));
        if (found != a.mButtonsByName.end()) target = found->second.mButton;
    }
    // A target that names nothing, or a layer that the button holds, leaves it where it is.
    if (target == nullptr || a.mLayer == nullptr) return R::kNext;
    // Adding the button to a layer below itself would close a loop in the widget tree, so the walk
    // goes from the layer up to the root first.
    for (const WidgetContainer* c = a.mLayer; c != nullptr; c = c->mParent)
        if (c == button) return R::kNext;
    // Only a button this animator has a record for can be moved. The iterator must not be used
    // after the removal below, which is why the record is copied.
    const auto byId = a.mButtonsById.find(button->mId);
    if (byId == a.mButtonsById.end()) return R::kNext;
    // Its records go with the removal notice; they come back unchanged.
    const AnimatorEvent record = byId->second;
    // The old parent's position has to be read while the button still has that parent.
    const WidgetPoint from =
        button->mParent != nullptr ? button->mParent->GetAbsolutePosition() : WidgetPoint{};
    const WidgetPoint to = target->GetAbsolutePosition();
    if (button->mParent != nullptr) {
        const bool deleteOnRemove = button->mDeleteOnRemove;
        // The flag is off only during the removal, so that the button survives to be added again,
        // and then gets its former value back.
        button->mDeleteOnRemove = false;
        button->mParent->RemoveWidget(button);
        button->mDeleteOnRemove = deleteOnRemove;
    }
    button->Move(button->mX + from.x - to.x, button->mY + from.y - to.y);
    a.mDispatch.Attach(button);
    a.mButtonsByName[record.mName] = record;
    a.mButtonsById[button->mId] = record;
    a.mLayer->AddWidget(button);
    return R::kNext;
}

R AnalyzeButton(Animator& a, const ScriptCommand&, Widget* widget) {
    auto* button = static_cast<ButtonWidget*>(widget);
    // The attribute's raw text is the name of the variable to fill. A button without that picture
    // leaves the variable as it was.
    const auto image = [&](const char* attribute, const Image* value) {
        if (a.HasAttribute(attribute) && value != nullptr)
            a.SetVariable(a.GetRawAttribute(attribute), value->mFileName);
    };
    AnalyzeGeometry(a, *button);
    image("up-image", button->mUpImage);
    image("down-image", button->mDownImage);
    image("over-image", button->mOverImage);
    image("disabled-image", button->mDisabledImage);
    return R::kNext;
}

} // namespace

// None of these functions uses its widget argument; they work from the attributes alone.
const ScriptWordTable kSoundWords = {
    {"sound", Sound},
    {"stop-sound", StopSound},
    {"stop-sounds", StopSounds},
    {"voice", Voice},
    {"stop-voice", StopVoice},
    {"stop-voices", StopVoices},
    {"start-soundloop", StartSoundLoop},
    {"stop-soundloop", StopSoundLoop},
    {"wait-for", WaitFor},
    {"play-music", PlayMusic},
    {"stop-music", StopMusic},
    {"pause-music", PauseMusic},
    {"resume-music", ResumeMusic},
};

const ScriptWordTable kSignalWords = {
    {"signal", Signal},
};

// "move", "attach" and "analyze" use the widget without a null test, and the last two cast it
// unchecked, so these words must be run with a real ButtonWidget.
const ScriptWordTable kButtonWords = {
    {"press", Press},         {"depress", Depress},       {"move", MoveButton},
    {"attach", AttachButton}, {"analyze", AnalyzeButton},
};
