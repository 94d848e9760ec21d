#pragma once

// The route player's command line: the route, its own options (all "--"), and the switches
// it hands on to the game (those with one "-"), which the game checks as it always does.

#include <set>
#include <string>
#include <vector>

struct RouteOptions {
    std::string mRoute;
    std::string mGame; // the game folder: main.pak and what the game loads
    std::string mHome; // settings and saves; empty: a fresh temporary folder
    unsigned mSeed = 1;
    std::string mFrom;   // the chapter to start at
    std::string mTo;     // the last chapter to play
    std::string mTour;   // folder of the screenshot tour
    std::string mTimes;  // file of the frame times
    std::string mLog;    // file of the chapter starts as the saves hold them (ChapterLog)
    std::string mResume; // such a file: the run goes on from the home's save
    std::string mFailed; // the picture of a failed step: in the tour's folder, else the current one
    int mWaitUpdates = 6000;
    // 0: a wait is bounded by its updates alone, however slowly a busy machine plays them.
    int mWaitSeconds = 60;
    // The device's render threads: the frame times are measured on one unless asked otherwise.
    int mRenderThreads = 1;
    // At every step: targets under something else, texts off the screen or out of their boxes.
    bool mCheckLayout = false;
    // The layout check's rules left out (LayoutCheck::RuleNames).
    std::set<std::string> mSkippedLayoutRules;
    std::vector<std::string> mGameSwitches;

    // With --check-layout, unless that rule is left out.
    bool ChecksLayout(const std::string& rule) const;
};

// False with a message for the user (the usage when asked for, or what was wrong).
bool ReadRouteOptions(int argc, char** argv, RouteOptions* options, std::string* message);
std::string RouteUsage();
