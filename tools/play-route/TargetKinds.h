#pragma once

// The kinds of target a route clicks and drags by name ("click button play"): one table,
// each kind finding its targets in the live widget tree at the moment the step runs and
// naming the ones there are, for the report of a step that found none. A kind the game has
// no class for yet is not in the table, and a route that names it does not read. Main thread.

#include "graphics/Rect.h"

#include <functional>
#include <string>
#include <vector>

class GameApp;
class Map;
class Widget;
class WidgetContainer;

// What of a target the layout check samples: the points of its box that its own hit test
// counts as its own, and whether what the widget manager's hit test finds at such a point is
// the target. Good for the update it was found in.
struct TargetArea {
    Widget* mWidget = nullptr; // not owned; null: nothing to sample (a point of the screen)
    Rect mBox;                 // in the widget's own coordinates
    std::function<bool(float x, float y)> mOwn;
    std::function<bool(const Widget* hit)> mReaches;
};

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
    TargetArea mArea;
};

struct TargetKind {
    const char* mName;
    const char* mPlural; // for reports
    TargetSpot (*mFind)(GameApp* app, const std::string& name);
    // The names of this kind's targets on the screen now, sorted, each once.
    std::vector<std::string> (*mList)(GameApp* app);
};

const std::vector<TargetKind>& TargetKinds();
// Where a click on that widget goes: its centre, else a point of its own a click reaches.
TargetSpot WidgetSpot(GameApp* app, Widget* widget);
const TargetKind* FindTargetKind(const std::string& name);
// The names, for messages: "button".
std::string TargetKindNames();
// A widget's class as reports name it: "ConstructPanel".
std::string ClassName(const Widget* widget);
// The map while it is up and not closing; null for none.
Map* OpenMap();
// Calls visit for every visible widget of the tree, the topmost first: the last child before
// the one below it, a widget's children before the widget itself (they lie on it).
void VisitFromTheTop(WidgetContainer* container, const std::function<void(Widget*)>& visit);
