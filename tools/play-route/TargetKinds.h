#pragma once

// The kinds of target a route clicks and drags by name ("click button play"): one table,
// each kind finding its targets in the live widget tree at the moment the step runs and
// naming the ones there are, for the report of a step that found none. A kind the game has
// no class for yet is not in the table, and a route that names it does not read. Main thread.

#include <string>
#include <vector>

class GameApp;

// Where a click on a target goes.
struct TargetSpot {
    bool mFound = false;     // a target of that name is on the screen
    bool mClickable = false; // and a click at its spot reaches it
    float mX = 0;            // the spot, in game coordinates
    float mY = 0;
    std::string mCovered; // what a click there reaches instead, when it is not clickable
    // Where the spot lies from the target's centre: a drag that takes a target elsewhere than
    // at its centre brings its centre, not that point, onto where it goes.
    float mFromCentreX = 0;
    float mFromCentreY = 0;
};

struct TargetKind {
    const char* mName;
    const char* mPlural; // for reports
    TargetSpot (*mFind)(GameApp* app, const std::string& name);
    // The names of this kind's targets on the screen now, sorted, each once.
    std::vector<std::string> (*mList)(GameApp* app);
};

const std::vector<TargetKind>& TargetKinds();
const TargetKind* FindTargetKind(const std::string& name);
// The names, for messages: "button".
std::string TargetKindNames();
