#pragma once

// What --check-layout looks at on the live screen: whether a target a step clicks or drops on
// lies under something else, and whether a text on the screen leaves it or the box its script
// gave it. Each finding is one text for the report; none is a failure by itself. Main thread.

#include <set>
#include <string>
#include <vector>

class GameApp;
struct TargetSpot;

class LayoutCheck {
public:
    // A target is covered when more than a quarter of its own points on a 4-pixel grid resolve,
    // through the widget manager's hit test, to another widget. A panel of the HUD counts only
    // where its image is opaque; whatever the player holds is out of the way, as for the drop.
    // Empty when it is not covered (or has no widget to sample, as a point of the screen).
    static std::string Covered(GameApp* app, const TargetSpot& spot);

    // The texts on the screen whose measured extent (the widest wrapped line by the lines times
    // the line height) leaves the screen, or leaves by more than 2 pixels the picture that the
    // same script added and that holds the text's anchor. A text found before at the same place
    // with the same problem is not found again.
    std::vector<std::string> Texts(GameApp* app);

private:
    std::set<std::string> mReported;
};
