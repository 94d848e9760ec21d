#pragma once

// The built-in words of the script language, one table per family. A family's words live in
// a file of their own and work on the running Animator's public state; the interpreter tries
// the families in the fixed order of Animator::RunBuiltInWord, so a new family is one table
// here and one line there.
//
// A handler gets the running Animator, the command (also the Animator's current command, which
// its attribute readers read) and the subject the family acts on: the object named by "id"
// for the object families, else null. It answers what the interpreter does next; kNotTaken
// hands the command on to the later families.

#include "engine/Animator.h"

#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <utility>

using WordHandler = WordResult (*)(Animator& animator, const ScriptCommand& command, Widget* subject);

class ScriptWordTable {
public:
    ScriptWordTable(std::initializer_list<std::pair<std::string_view, WordHandler>> words)
        : mWords(words.begin(), words.end()) {}

    // Null for a word the family does not have.
    WordHandler Find(std::string_view word) const {
        const auto found = mWords.find(word);
        return found == mWords.end() ? nullptr : found->second;
    }

private:
    std::unordered_map<std::string_view, WordHandler> mWords;
};

// Waits and ends: wait, wait-for-animations, pause, persist, click, notice-menu, stop.
extern const ScriptWordTable kFlowWords;
// call, load-after, define.
extern const ScriptWordTable kCallWords;
// On a named object: define-in, when-done, wait-for, wait-for-animation.
extern const ScriptWordTable kObjectFlowWords;
// On a named object: set, change, propel, oscillate, clamp and their stops.
extern const ScriptWordTable kPropertyWords;
// On a named object: moves, turns, fades, frames, effects, drawing.
extern const ScriptWordTable kMotionWords;
// push-layer, pop-layer.
extern const ScriptWordTable kLayerWords;
// Between two named objects "id1" and "id2": put-in-front, put-behind.
extern const ScriptWordTable kStackingWords;
// loop, break, continue, if, unless.
extern const ScriptWordTable kBlockWords;
// On a plain widget (RunObjectCommand): remove, show, hide, ordering, flags, layers, merge,
// get-point, pick.
extern const ScriptWordTable kWidgetWords;
// add (buttons, images, texts, counters), add-rect, play, overlay.
extern const ScriptWordTable kAddWords;
// On a named object: attach, replace, analyze.
extern const ScriptWordTable kStructureWords;
// On a button the script added ("button"): press, depress, move, attach, analyze.
extern const ScriptWordTable kButtonWords;
// do; analyze of an image or a font.
extern const ScriptWordTable kMeasureWords;
// Sound effects, voices, looping sounds, music; "wait-for" a sound or a voice.
extern const ScriptWordTable kSoundWords;
// Without a "name" and with a listener: signal.
extern const ScriptWordTable kSignalWords;
// With a "name": the words that compute the variable it names.
extern const ScriptWordTable kValueWords;

// The geometry "analyze" reports of an object or a button: x, y, right, bottom, center-x,
// center-y, width and height, each into the variable its attribute names.
void AnalyzeGeometry(Animator& animator, const Widget& widget);

// Every "[player]" in the text replaced by the player's name.
std::string ReplacePlayerName(const std::string& text);
