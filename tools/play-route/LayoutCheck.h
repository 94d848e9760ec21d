#pragma once

// What --check-layout looks at on the live screen: whether a target a step clicks or drops on
// lies under something else, and whether a text on the screen leaves it or the box its script
// gave it, or lies over what the player must click. Each finding is one text for the report;
// none is a failure by itself. Main thread.
//
// The checks that came later are rules of their own, by name, which a run may leave out
// (--skip-layout-rule): "opaque-covers", "text-boxes", "passing-texts".

#include "graphics/Rect.h"

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

class Font;
class GameApp;
struct TargetSpot;

class LayoutCheck {
public:
    // Every rule a run may leave out, in the order the usage names them.
    static const std::vector<std::string>& RuleNames();

    explicit LayoutCheck(std::set<std::string> skipped = {});

    // A target is covered when more than a quarter of its own points on a 4-pixel grid resolve,
    // through the widget manager's hit test, to another widget. A panel of the HUD counts only
    // where its image is opaque; whatever the player holds is out of the way, as for the drop.
    // With "opaque-covers", a point also counts where the topmost widget drawn there with an
    // alpha of at least one half is another, whether or not it takes clicks.
    // Empty when it is not covered (or has no widget to sample, as a point of the screen).
    std::string Covered(GameApp* app, const TargetSpot& spot);

    // The texts on the screen whose measured extent (the widest wrapped line by the lines times
    // the line height) leaves the screen, or leaves by more than 2 pixels the picture that the
    // same script added and that holds the text's anchor. With "text-boxes", a text that stands
    // in no such picture (its box grows with it) is also found where it lies over what takes
    // clicks. A text found before at the same place with the same problem is not found again.
    std::vector<std::string> Texts(GameApp* app);

    // After every update: with "passing-texts", the texts as Texts reads them, so that one
    // that shows only between two steps is read too. A text already read at its place is
    // not measured again.
    std::vector<std::string> Updated(GameApp* app);

    bool Runs(const std::string& rule) const { return !mSkipped.count(rule); }

private:
    // Texts, or with steadyOnly the texts that have stood at their places for a few updates.
    std::vector<std::string> Read(GameApp* app, bool steadyOnly);
    // The measured extent of a wrapped text, in its widget's coordinates; kept, since the same
    // texts are read again at every update.
    Rect Extent(Font* font, const std::string& text, const Rect& wrap, int justification);

    std::set<std::string> mSkipped;
    std::set<std::string> mReported;
    std::set<std::string> mRead;          // texts read standing, by widget, words and place
    std::map<std::string, int> mStanding; // texts not read yet: the updates they have stood
    std::map<std::tuple<const Font*, std::string, int, int, int, int, int>, Rect> mExtents;
};
